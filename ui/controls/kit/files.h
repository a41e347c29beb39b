#pragma once

// The files a program built on the kit reads and writes besides its
// resource file: finding its data files, writing numbered files, and the
// seed of the hardcopy profile.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace endplate::ui {

// The first readable of the places the data file `name` is looked for: the
// working folder, beside the program, the installed data folder. Nothing
// when none holds it, with the one line that names the places tried in
// `not_found`.
std::optional<std::string> find_data_file(std::string_view name, std::string* not_found);

// Whether `path` names a file (not a folder) that can be read.
bool is_readable_file(const std::string& path);

// A whole regular file of at most `limit` bytes, or nothing with one line
// naming it and why ("lesson.endplate: cannot be read: a FIFO, not a
// regular file").
std::optional<std::string> read_text_file(const std::string& path, std::size_t limit, std::string& error);

// The folder the printouts go to, where saved results go too: that of the
// hardcopy profile's `numbered` or `file` device, else (a spooler, no
// device, a profile that cannot be read) the output folder. Absolute.
std::string results_folder();

// Writes `bytes` under the first free name of the numbered pattern
// ("endplate-sweeps-###.csv"), as the printouts' `numbered` device does: a
// relative pattern goes into results_folder(), and a failure leaves nothing
// behind. The path written, or nothing with the reason.
std::optional<std::string> write_numbered_file(std::string_view pattern, std::span<const std::uint8_t> bytes,
                                               std::string* reason);

// Files written together under one number, the first that none of their
// patterns' names holds ("endplate-quantal-###.json", "...-###-curve.svg"),
// relative patterns in results_folder(), none replacing a file: the paths
// written, or nothing (and nothing left behind) with the reason.
struct NumberedFile {
    std::string pattern;
    std::span<const std::uint8_t> bytes;
};
std::optional<std::vector<std::string>> write_numbered_files(std::span<const NumberedFile> files, std::string* reason);

// The seed of the hardcopy profile, if it names one. A profile that cannot
// be read gives no seed and its one-line message in `error`; a seed the
// working folder's profile may not give is named in `refused`.
struct ProfileSeed {
    std::optional<std::uint64_t> seed;
    std::string error;    // empty when the profile was read (or there is none)
    std::string error_file;  // the profile the error names, for shortening in a message
    std::string refused;  // empty unless a seed was refused
};
ProfileSeed profile_seed();

}  // namespace endplate::ui
