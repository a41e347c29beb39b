#pragma once

// Where the programs find their data files (the resource file, the hardcopy
// profile) and where they put the files they write (printouts, saved sweeps
// and sessions). Everything that knows about the current directory, the
// program's own folder, the installed data folder and the desktop's folders
// for the user lives here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace endplate::platform {

// The folders that data files are looked for in. Paths have no trailing "/";
// an empty one is not looked in.
struct DataFolders {
    std::string current;    // the current directory
    std::string program;    // the folder that holds the running program
    std::string installed;  // the installed data folder, e.g. /usr/share/endplate
    std::string config;     // the user's own settings: $XDG_CONFIG_HOME/endplate, ~/.config/endplate
};

// The installed data folder compiled into the programs
// (the install prefix's share/endplate).
std::string_view installed_data_folder();

// The folders of this process: the current directory, the folder of
// /proc/self/exe, the installed data folder and the user's settings folder.
DataFolders data_folders();

// Where a data file such as "zel.uir" is looked for, in order: the current
// directory, beside the program, the installed data folder. A folder that
// appears twice is looked in once.
std::vector<std::string> data_file_places(std::string_view name, const DataFolders& folders);

// Where the hardcopy profile is looked for, in order: the current directory,
// the user's settings folder, beside the program, the installed data folder.
std::vector<std::string> profile_places(std::string_view name, const DataFolders& folders);

// The first of `places` that is a file (not a folder) this process may read.
std::optional<std::string> first_readable(const std::vector<std::string>& places);

// One line for a file found nowhere:
// "cannot find zel.uir (looked for /home/ann/zel.uir, /usr/bin/zel.uir, /usr/share/endplate/zel.uir)",
// or, where something of the name is there but cannot be read, with why:
// "cannot read zel.uir: /home/ann/zel.uir: Permission denied (looked for ...)".
std::string not_found_message(std::string_view name, const std::vector<std::string>& places);

// The folder that numbered output files (printouts, saved sweeps and
// sessions) go into: the current directory when a file can be made there
// and it was chosen; otherwise (a program started from a desktop menu has
// the home folder or "/" as its current directory, which count as not
// chosen) the user's documents folder
// ($XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line of
// $XDG_CONFIG_HOME/user-dirs.dirs) when a file can be made there, else the
// home folder ($HOME). When no folder takes a file the current directory is
// returned, and writing there fails as it would have.
std::string output_folder();
// The same for a given current directory (tests; the environment is read).
std::string output_folder(const std::string& current_directory);

// A path as the student finds it, for messages: from the home folder as
// "~/..." when it lies in it, else absolute (a relative path is taken from
// the current directory). Bytes as the file system has them (UTF-8).
std::string shown_path(std::string_view path);

// True when a new file can be made in `folder`: tried by making one and
// removing it again, since permission bits do not bind every user.
bool folder_takes_files(const std::string& folder);

}  // namespace endplate::platform
