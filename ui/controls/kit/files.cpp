#include "ui/controls/kit/files.h"

#include <filesystem>
#include <system_error>
#include <variant>

#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/printing/hardcopy.h"

namespace endplate::ui {

std::optional<std::string> find_data_file(std::string_view name, std::string* not_found) {
    const auto places = platform::data_file_places(name, platform::data_folders());
    auto found = platform::first_readable(places);
    if (!found && not_found != nullptr) *not_found = platform::not_found_message(name, places);
    return found;
}

std::string results_folder() {
    const auto profile = platform::load_profile();
    if (const auto* p = std::get_if<platform::HardcopyProfile>(&profile)) return platform::printout_folder(*p);
    return platform::output_folder();
}

namespace {

// A relative pattern in the folder the printouts go to.
std::string placed_pattern(std::string_view pattern) {
    std::string placed(pattern);
    if (!placed.starts_with('/')) {
        const std::string folder = results_folder();
        placed = (folder.ends_with('/') ? folder : folder + "/") + placed;
    }
    return placed;
}

}  // namespace

std::optional<std::string> write_numbered_file(std::string_view pattern, std::span<const std::uint8_t> bytes,
                                               std::string* reason) {
    return platform::write_numbered_file(placed_pattern(pattern), bytes, reason);
}

bool is_readable_file(const std::string& path) { return platform::first_readable({path}).has_value(); }

std::optional<std::string> read_text_file(const std::string& path, std::size_t limit, std::string& error) {
    auto read = platform::read_regular_file(path, limit);
    if (const auto* problem = std::get_if<platform::FileError>(&read)) {
        error = path + ": cannot be read: " + problem->reason;
        return std::nullopt;
    }
    return std::move(std::get<std::string>(read));
}

namespace {

bool exists(const std::string& path) {
    // A name that cannot be looked at counts as taken.
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::optional<std::vector<std::string>> write_numbered_files(std::span<const NumberedFile> files, std::string* reason) {
    std::string why = "no number from 001 to 999 is free";
    // The folder comes from the profile: read it once, not once a number.
    std::vector<std::string> patterns;
    for (const NumberedFile& f : files) patterns.push_back(placed_pattern(f.pattern));
    for (int n = 1; n < 1000; ++n) {
        std::vector<std::string> names;
        bool taken = false;
        for (const std::string& pattern : patterns) {
            names.push_back(platform::numbered_name(pattern, n));
            taken = taken || exists(names.back());
        }
        if (taken) continue;
        // Each under its name; a name taken meanwhile tries the next number,
        // any other failure takes back what was written and stops.
        std::vector<std::string> placed;
        bool taken_meanwhile = false;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!platform::write_new_file(names[i], files[i].bytes, &why, &taken_meanwhile)) break;
            placed.push_back(names[i]);
        }
        if (placed.size() == files.size()) return names;
        for (const std::string& name : placed) {
            std::error_code ignored;
            std::filesystem::remove(name, ignored);
        }
        if (!taken_meanwhile) break;
    }
    if (reason != nullptr) *reason = why;
    return std::nullopt;
}

ProfileSeed profile_seed() {
    const auto profile = platform::load_profile();
    if (const auto* error = std::get_if<platform::ProfileError>(&profile))
        return {std::nullopt, error->describe(), error->file, {}};
    const auto& loaded = std::get<platform::HardcopyProfile>(profile);
    ProfileSeed result{loaded.seed, {}, {}, {}};
    for (const auto& refused : loaded.refused)
        if (refused.setting == "seed") result.refused = refused.message;
    return result;
}

}  // namespace endplate::ui
