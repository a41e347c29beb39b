#include "ui/controls/kit/files.h"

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

std::optional<std::string> write_numbered_file(std::string_view pattern, std::span<const std::uint8_t> bytes,
                                               std::string* reason) {
    std::string placed(pattern);
    if (!placed.starts_with('/')) {
        const std::string folder = results_folder();
        placed = (folder.ends_with('/') ? folder : folder + "/") + placed;
    }
    return platform::write_numbered_file(placed, bytes, reason);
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
