#include "platform/files/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <variant>

#include "platform/files/files.h"

#ifndef ENDPLATE_INSTALLED_DATA_FOLDER
#define ENDPLATE_INSTALLED_DATA_FOLDER "/usr/local/share/endplate"
#endif

namespace endplate::platform {

namespace {

// An environment variable that holds an absolute path; empty otherwise
// (the XDG rules ignore relative ones).
std::string absolute_from_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return {};
    std::string path(value);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string home_folder() { return absolute_from_environment("HOME"); }

// $XDG_CONFIG_HOME, else ~/.config; empty without either.
std::string config_home() {
    std::string config = absolute_from_environment("XDG_CONFIG_HOME");
    if (!config.empty()) return config;
    const std::string home = home_folder();
    return home.empty() ? std::string() : home + "/.config";
}

std::string current_directory() {
    std::string buffer(4096, '\0');
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return ".";
    buffer.resize(buffer.find('\0'));
    return buffer;
}

std::string program_folder() {
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return {};
    buffer.resize(static_cast<std::size_t>(n));
    const auto slash = buffer.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : buffer.substr(0, slash);
}

std::string join(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path.append(name);
    return path;
}

std::vector<std::string> places_in(std::string_view name, std::initializer_list<const std::string*> folders) {
    std::vector<std::string> places;
    for (const std::string* folder : folders) {
        if (folder->empty()) continue;
        std::string path = join(*folder, name);
        bool seen = false;
        for (const auto& p : places) seen = seen || p == path;
        if (!seen) places.push_back(std::move(path));
    }
    return places;
}

// The file is a few hundred bytes; a larger one is not the user's folders.
constexpr std::size_t user_dirs_size_limit = 64 * 1024;

// The XDG_DOCUMENTS_DIR line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents"
// or an absolute path in quotes.
std::string documents_from_user_dirs() {
    const std::string config = config_home();
    if (config.empty()) return {};
    // Read as every file is: a FIFO or a device there is refused unread.
    const auto read = read_regular_file(config + "/user-dirs.dirs", user_dirs_size_limit);
    if (!std::holds_alternative<std::string>(read)) return {};
    std::istringstream in(std::get<std::string>(read));
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) != 0) continue;
        const auto end = line.find('"', key.size());
        if (end == std::string::npos) return {};
        std::string value = line.substr(key.size(), end - key.size());
        if (value.rfind("$HOME", 0) == 0) {
            const std::string home = home_folder();
            if (home.empty()) return {};
            value = home + value.substr(5);
        }
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        return value.empty() || value[0] != '/' ? std::string() : value;
    }
    return {};
}

}  // namespace

std::string_view installed_data_folder() { return ENDPLATE_INSTALLED_DATA_FOLDER; }

DataFolders data_folders() {
    DataFolders folders;
    folders.current = current_directory();
    folders.program = program_folder();
    folders.installed = std::string(installed_data_folder());
    const std::string config = config_home();
    if (!config.empty()) folders.config = config + "/endplate";
    return folders;
}

std::vector<std::string> data_file_places(std::string_view name, const DataFolders& folders) {
    return places_in(name, {&folders.current, &folders.program, &folders.installed});
}

std::vector<std::string> profile_places(std::string_view name, const DataFolders& folders) {
    return places_in(name, {&folders.current, &folders.config, &folders.program, &folders.installed});
}

std::optional<std::string> first_readable(const std::vector<std::string>& places) {
    for (const auto& path : places) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        if (::access(path.c_str(), R_OK) == 0) return path;
    }
    return std::nullopt;
}

std::string not_found_message(std::string_view name, const std::vector<std::string>& places) {
    // A place that holds something of the name that cannot be read says why.
    std::string reasons;
    for (const auto& path : places) {
        struct stat st {};
        std::string reason;
        if (::stat(path.c_str(), &st) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) reason = std::strerror(errno);
        } else if (S_ISDIR(st.st_mode)) {
            reason = "a folder";
        } else if (::access(path.c_str(), R_OK) != 0) {
            reason = std::strerror(errno);
        }
        if (!reason.empty()) reasons += (reasons.empty() ? "" : "; ") + path + ": " + reason;
    }
    std::string message = (reasons.empty() ? "cannot find " : "cannot read ") + std::string(name) +
                          (reasons.empty() ? "" : ": " + reasons) + " (looked for ";
    for (std::size_t i = 0; i < places.size(); ++i) message += (i > 0 ? ", " : "") + places[i];
    return message + ")";
}

bool folder_takes_files(const std::string& folder) {
    if (folder.empty()) return false;
    // Removed at once, and by the clean-up list if a signal comes first.
    return TemporaryFile::create(folder, ".endplate-probe-", nullptr).has_value();
}

namespace {

bool same_folder(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::string shown_path(std::string_view path) {
    std::string absolute(path);
    if (absolute.empty() || absolute.front() != '/') absolute = join(current_directory(), path);
    const std::string home = home_folder();
    if (home.size() > 1 && absolute.starts_with(home) &&
        (absolute.size() == home.size() || absolute[home.size()] == '/')) {
        return std::string("~").append(absolute, home.size());
    }
    return absolute;
}

std::string output_folder(const std::string& current_directory) {
    // The home folder and the root are where a desktop starts its programs,
    // not folders a student chose.
    const bool chosen = current_directory != "/" && !same_folder(current_directory, home_folder());
    if (chosen && folder_takes_files(current_directory)) return current_directory;
    std::string documents = absolute_from_environment("XDG_DOCUMENTS_DIR");
    if (documents.empty()) documents = documents_from_user_dirs();
    if (folder_takes_files(documents)) return documents;
    const std::string home = home_folder();
    if (folder_takes_files(home)) return home;
    return current_directory;
}

std::string output_folder() { return output_folder(current_directory()); }

}  // namespace endplate::platform
