#include "platform/printing/hardcopy.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <tuple>
#include <utility>

#include "platform/drawing/png.h"

#include "platform/files/paths.h"

namespace endplate::platform {

namespace {

// --- The profile -------------------------------------------------------------

std::vector<std::string> split_words(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

std::optional<double> parse_number(const std::string& word) {
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0') return std::nullopt;
    return v;
}

// A whole number from 0 to 2^64 - 1, written with digits only.
std::optional<std::uint64_t> parse_seed(const std::string& word) {
    if (word.empty() || word.front() < '0' || word.front() > '9') return std::nullopt;
    std::uint64_t v = 0;
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, v);
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return v;
}

std::optional<bool> parse_yes_no(const std::string& word) {
    if (word == "yes" || word == "on" || word == "true") return true;
    if (word == "no" || word == "off" || word == "false") return false;
    return std::nullopt;
}

ProfileError line_error(int line, const std::string& what) {
    return {std::string(hardcopy_profile_name), line, 0, {}, what};
}

// A profile holds a dozen settings; a file beyond this is not one.
constexpr std::size_t profile_size_limit = 64 * 1024;

// --- PostScript ----------------------------------------------------------------

constexpr double points_per_inch = 72.0;

void append_hex_byte(std::string& out, unsigned v) {
    static const char digits[] = "0123456789abcdef";
    out += digits[(v >> 4) & 15];
    out += digits[v & 15];
}

// The palette as the Indexed colour space's lookup string: RGB on colour
// displays, grey levels on the monochrome one.
std::string palette_lookup(const DisplayMode& display) {
    std::string hex;
    for (int i = 0; i < 16; ++i) {
        std::uint32_t rgb = palette_rgb(i, display);
        unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        if (display.monochrome) {
            append_hex_byte(hex, (r * 299 + g * 587 + b * 114) / 1000);
        } else {
            append_hex_byte(hex, r);
            append_hex_byte(hex, g);
            append_hex_byte(hex, b);
        }
    }
    return hex;
}

std::string format_points(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

Rect clipped_area(const PrintImage& image) { return intersect(image.area, image.surface.bounds()); }

}  // namespace

std::variant<ProfileSettings, ProfileError> parse_settings(std::string_view text) {
    ProfileSettings profile;
    int line_number = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_number;
        // A comment starts with "#" at the start of a word; inside a word it
        // is part of a numbered file name.
        for (std::size_t hash = line.find('#'); hash != std::string_view::npos; hash = line.find('#', hash + 1)) {
            if (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t') {
                line = line.substr(0, hash);
                break;
            }
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto words = split_words(line);
        if (words.empty()) continue;
        const std::string& key = words[0];
        auto args = std::span(words).subspan(1);
        if (key == "printer") {
            if (args.size() != 1) return line_error(line_number, "printer is postscript, bitmap or none");
            if (args[0] == "postscript") profile.printer = PrinterKind::PostScript;
            else if (args[0] == "bitmap") profile.printer = PrinterKind::Bitmap;
            else if (args[0] == "none") profile.printer = PrinterKind::None;
            else return line_error(line_number, "unknown printer " + quote(args[0]));
        } else if (key == "device") {
            if (args.size() < 2) return line_error(line_number, "device: file, numbered or spooler and a name");
            if (args[0] == "file" || args[0] == "numbered") {
                if (args.size() != 2) return line_error(line_number, "a file name may not contain blanks");
                profile.device = ProfileSettings::Device{args[0] == "file" ? DeviceKind::File : DeviceKind::Numbered,
                                                         args[1], {}};
            } else if (args[0] == "spooler") {
                profile.device = ProfileSettings::Device{DeviceKind::Spooler, args[1], {args.begin() + 1, args.end()}};
            } else {
                return line_error(line_number, "unknown device kind " + quote(args[0]));
            }
        } else if (key == "orientation") {
            if (args.size() != 1 || (args[0] != "portrait" && args[0] != "landscape"))
                return line_error(line_number, "orientation is portrait or landscape");
            profile.landscape = args[0] == "landscape";
        } else if (key == "page") {
            if (args.size() == 1 && (args[0] == "letter" || args[0] == "a4")) {
                profile.page = args[0] == "letter" ? std::pair{8.5, 11.0} : std::pair{8.27, 11.69};
            } else {
                std::optional<double> w = args.size() == 2 ? parse_number(args[0]) : std::nullopt;
                std::optional<double> l = args.size() == 2 ? parse_number(args[1]) : std::nullopt;
                if (!w || !l || !(*w >= 1.0 && *w <= 30.0) || !(*l >= 1.0 && *l <= 30.0))
                    return line_error(line_number, "page: letter, a4, or width length in inches");
                profile.page = std::pair{*w, *l};
            }
        } else if (key == "margin") {
            std::optional<double> m = args.size() == 1 ? parse_number(args[0]) : std::nullopt;
            if (!m || !(*m >= 0.0 && *m <= 5.0)) return line_error(line_number, "margin is from 0 to 5 inches");
            profile.margin = *m;
        } else if (key == "eject") {
            std::optional<bool> yes = args.size() == 1 ? parse_yes_no(args[0]) : std::nullopt;
            if (!yes) return line_error(line_number, "eject is yes or no");
            profile.eject = *yes;
        } else if (key == "seed") {
            std::optional<std::uint64_t> seed = args.size() == 1 ? parse_seed(args[0]) : std::nullopt;
            if (!seed) return line_error(line_number, "seed is a whole number below 2^64");
            profile.seed = *seed;
        } else if (key == trust_setting) {
            std::optional<bool> yes = args.size() == 1 ? parse_yes_no(args[0]) : std::nullopt;
            if (!yes) return line_error(line_number, std::string(trust_setting) + " is yes or no");
            profile.trust_working_folder = *yes;
        } else {
            return line_error(line_number, "unknown setting " + quote(key));
        }
    }
    profile.lines = line_number;
    return profile;
}

namespace {

// The checks of a whole profile; `file` names it in the message.
std::optional<ProfileError> check_profile(const HardcopyProfile& profile, int line, const std::string& file) {
    const auto error = [&](const std::string& what) { return ProfileError{file, line, 0, {}, what}; };
    if (profile.printer != PrinterKind::None && profile.device.empty())
        return error("no device given for the printer");
    if (2 * profile.margin >= std::min(profile.page_width, profile.page_length))
        return error("the margins leave no room on the page");
    return std::nullopt;
}

bool has_parent_step(std::string_view path) {
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        if (path.substr(at, slash - at) == "..") return true;
        at = slash + 1;
    }
    return false;
}

// Whether the working folder's profile may name `device` without being
// trusted: a numbered file, or a file inside that folder (not through a
// link, not up out of it).
bool stays_in_working_folder(const ProfileSettings::Device& device, const std::string& folder) {
    if (device.kind == DeviceKind::Spooler) return false;
    if (device.device.empty() || device.device.front() == '/' || has_parent_step(device.device)) return false;
    if (device.kind == DeviceKind::Numbered) return true;
    const std::string path = folder + "/" + device.device;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
    // The deepest folder on the way that exists (one that does not cannot
    // be a link) must resolve to the working folder or one inside it.
    std::string parent = folder_of(path);
    char* real_parent = nullptr;
    while ((real_parent = ::realpath(parent.c_str(), nullptr)) == nullptr && parent.size() > folder.size())
        parent = folder_of(parent);
    char* real_folder = ::realpath(folder.c_str(), nullptr);
    const bool inside = real_folder != nullptr && real_parent != nullptr &&
                        (std::string_view(real_parent) == real_folder ||
                         std::string_view(real_parent).starts_with(std::string(real_folder) + "/"));
    std::free(real_folder);
    std::free(real_parent);
    return inside;
}

std::string device_words(const ProfileSettings::Device& device) {
    std::string words = "device ";
    words += device.kind == DeviceKind::Spooler ? "spooler" : device.kind == DeviceKind::File ? "file" : "numbered";
    if (device.kind == DeviceKind::Spooler)
        for (const std::string& word : device.spooler) words += " " + word;
    else
        words += " " + device.device;
    return words;
}

}  // namespace

std::variant<HardcopyProfile, ProfileError> parse_profile(std::string_view text) {
    auto parsed = parse_settings(text);
    if (auto* error = std::get_if<ProfileError>(&parsed)) return *error;
    const ProfileSettings& s = std::get<ProfileSettings>(parsed);
    HardcopyProfile profile;
    apply_settings(profile, s);
    if (auto error = check_profile(profile, s.lines, std::string(hardcopy_profile_name))) return *error;
    return profile;
}

void apply_settings(HardcopyProfile& profile, const ProfileSettings& s) {
    if (s.printer) profile.printer = *s.printer;
    if (s.device) {
        profile.device_kind = s.device->kind;
        profile.device = s.device->device;
        profile.spooler = s.device->spooler;
    }
    if (s.landscape) profile.landscape = *s.landscape;
    if (s.page) std::tie(profile.page_width, profile.page_length) = *s.page;
    if (s.margin) profile.margin = *s.margin;
    if (s.eject) profile.eject = *s.eject;
    if (s.seed) profile.seed = *s.seed;
}

std::variant<HardcopyProfile, ProfileError> load_profile(const std::vector<ProfilePlace>& places,
                                                         const std::string& user_profile) {
    // Each place read once, when it is needed: nothing, or its settings.
    std::vector<std::optional<std::optional<ProfileSettings>>> read(places.size());
    std::optional<std::size_t> first;
    const auto settings_at = [&](std::size_t i) -> std::variant<std::optional<ProfileSettings>, ProfileError> {
        if (read[i]) return *read[i];
        auto text = read_regular_file(places[i].path, profile_size_limit);
        if (auto* error = std::get_if<FileError>(&text)) {
            if (error->fault != FileFault::Missing) return ProfileError{places[i].path, 0, 0, {}, error->reason};
            read[i].emplace();
            return std::nullopt;
        }
        auto parsed = parse_settings(std::get<std::string>(text));
        if (auto* error = std::get_if<ProfileError>(&parsed)) {
            // Every fault is named by the profile's path: a message popup
            // shortens the path from its front and keeps the reason whole.
            error->file = places[i].path;
            return *error;
        }
        read[i].emplace(std::get<ProfileSettings>(std::move(parsed)));
        return *read[i];
    };

    // The printer and the page come from the first profile found.
    for (std::size_t i = 0; i < places.size() && !first; ++i) {
        auto s = settings_at(i);
        if (auto* error = std::get_if<ProfileError>(&s)) return *error;
        if (std::get<std::optional<ProfileSettings>>(s)) first = i;
    }
    if (!first) return HardcopyProfile{};
    const ProfileSettings first_settings = **read[*first];
    HardcopyProfile profile;
    apply_settings(profile, ProfileSettings{first_settings.printer, std::nullopt, first_settings.landscape,
                                            first_settings.page, first_settings.margin, first_settings.eject,
                                            std::nullopt, std::nullopt, 0});

    // Only the user's profile says whether the working folder is trusted.
    bool trusted = false;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i].source != ProfileSource::User) continue;
        auto s = settings_at(i);
        if (auto* error = std::get_if<ProfileError>(&s)) return *error;
        if (const auto& user = std::get<std::optional<ProfileSettings>>(s))
            trusted = user->trust_working_folder.value_or(false);
    }

    // The device and the seed come from the first profile that gives them
    // and may.
    const auto refuse = [&](const ProfilePlace& place, std::string_view setting, const std::string& what) {
        const bool trust = setting == trust_setting;
        profile.refused.push_back(
            {std::string(setting),
             place.path + ": \"" + what + "\" is not taken from " +
                 (place.source == ProfileSource::WorkingFolder ? "the working folder's profile" : "this profile") +
                 "; put it in " + user_profile +
                 (trust || place.source != ProfileSource::WorkingFolder
                      ? std::string()
                      : " (or " + std::string(trust_setting) + " yes there)")});
    };
    bool device_taken = false, seed_taken = false;
    for (std::size_t i = *first; i < places.size(); ++i) {
        auto read_place = settings_at(i);
        if (auto* error = std::get_if<ProfileError>(&read_place)) return *error;
        const auto& s = std::get<std::optional<ProfileSettings>>(read_place);
        if (!s) continue;
        const ProfilePlace& place = places[i];
        const bool untrusted = place.source == ProfileSource::WorkingFolder && !trusted;
        if (s->device && !device_taken) {
            if (untrusted && !stays_in_working_folder(*s->device, folder_of(place.path))) {
                refuse(place, "device", device_words(*s->device));
            } else {
                device_taken = true;
                profile.device_kind = s->device->kind;
                profile.device = s->device->device;
                profile.spooler = s->device->spooler;
            }
        }
        if (s->seed && !seed_taken) {
            if (untrusted) {
                refuse(place, "seed", "seed " + std::to_string(*s->seed));
            } else {
                seed_taken = true;
                profile.seed = *s->seed;
            }
        }
        if (s->trust_working_folder && place.source != ProfileSource::User)
            refuse(place, trust_setting, std::string(trust_setting) + (*s->trust_working_folder ? " yes" : " no"));
    }
    if (auto error = check_profile(profile, first_settings.lines, places[*first].path)) return *error;
    return profile;
}

std::variant<HardcopyProfile, ProfileError> load_profile(const std::vector<std::string>& places) {
    std::vector<ProfilePlace> trusted;
    for (const std::string& path : places) trusted.push_back({path, ProfileSource::Installed});
    return load_profile(trusted, "");
}

std::vector<ProfilePlace> profile_sources(const DataFolders& folders) {
    const std::pair<const std::string*, ProfileSource> order[] = {
        {&folders.current, ProfileSource::WorkingFolder},
        {&folders.config, ProfileSource::User},
        {&folders.program, ProfileSource::BesideProgram},
        {&folders.installed, ProfileSource::Installed},
    };
    std::vector<ProfilePlace> places;
    for (const auto& [folder, source] : order) {
        if (folder->empty()) continue;
        std::string path = *folder + (folder->back() == '/' ? "" : "/") + std::string(hardcopy_profile_name);
        // A working folder that is also a folder of the user's or of the
        // program (the page's one folder, a start beside the program) holds
        // the profile of that place, and is trusted as that place is.
        bool seen = false;
        for (auto& p : places) {
            if (p.path != path) continue;
            seen = true;
            if (p.source == ProfileSource::WorkingFolder) p.source = source;
        }
        if (!seen) places.push_back({std::move(path), source});
    }
    return places;
}

std::string user_profile_path(const DataFolders& folders) {
    if (folders.config.empty()) return "$XDG_CONFIG_HOME/endplate/" + std::string(hardcopy_profile_name);
    return folders.config + "/" + std::string(hardcopy_profile_name);
}

std::variant<HardcopyProfile, ProfileError> load_profile() {
    const DataFolders folders = data_folders();
    return load_profile(profile_sources(folders), user_profile_path(folders));
}

std::string render_postscript(const PrintImage& image, const HardcopyProfile& profile) {
    Rect area = clipped_area(image);
    const int w = std::max(area.width(), 1);
    const int h = std::max(area.height(), 1);
    // The picture keeps the screen's proportions: a pixel is `aspect` times
    // as wide as it is high.
    const double picture_w = w * image.display.aspect;
    const double picture_h = h;
    double page_w = profile.page_width * points_per_inch;
    double page_h = profile.page_length * points_per_inch;
    double margin = profile.margin * points_per_inch;
    double room_w = (profile.landscape ? page_h : page_w) - 2 * margin;
    double room_h = (profile.landscape ? page_w : page_h) - 2 * margin;
    double scale = std::min(room_w / picture_w, room_h / picture_h);
    double box_w = picture_w * scale, box_h = picture_h * scale;

    std::string ps;
    ps += "%!PS-Adobe-3.0\n%%Creator: Endplate\n%%Title: Endplate screen\n%%LanguageLevel: 2\n";
    ps += "%%DocumentMedia: page " + format_points(page_w) + " " + format_points(page_h) + " 0 () ()\n";
    ps += "%%BoundingBox: 0 0 " + std::to_string(static_cast<int>(page_w + 0.5)) + " " +
          std::to_string(static_cast<int>(page_h + 0.5)) + "\n";
    ps += "%%Pages: 1\n%%EndComments\n%%Page: 1 1\n";
    ps += "<< /PageSize [" + format_points(page_w) + " " + format_points(page_h) + "] >> setpagedevice\n";
    ps += "gsave\n";
    if (profile.landscape) {
        // Rotate so that the screen's top lies along the page's left edge.
        ps += format_points(page_w) + " 0 translate 90 rotate\n";
    }
    double x0 = margin + (room_w - box_w) / 2, y0 = margin + (room_h - box_h) / 2;
    ps += format_points(x0) + " " + format_points(y0) + " translate\n";
    ps += format_points(box_w) + " " + format_points(box_h) + " scale\n";
    ps += std::string("[/Indexed /") + (image.display.monochrome ? "DeviceGray" : "DeviceRGB") + " 15 <" +
          palette_lookup(image.display) + ">] setcolorspace\n";
    ps += "<< /ImageType 1 /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
          " /BitsPerComponent 4 /Decode [0 15] /ImageMatrix [" + std::to_string(w) + " 0 0 -" + std::to_string(h) +
          " 0 " + std::to_string(h) + "] /DataSource currentfile /ASCIIHexDecode filter >> image\n";
    const int bytes_per_row = (w + 1) / 2;
    ps.reserve(ps.size() + static_cast<std::size_t>(h) * (2 * bytes_per_row + 2) + 64);
    for (int y = area.top; y <= area.bottom; ++y) {
        int column = 0;
        for (int x = area.left; x <= area.right; x += 2) {
            unsigned hi = image.surface.pixel(x, y) & 15;
            unsigned lo = x + 1 <= area.right ? (image.surface.pixel(x + 1, y) & 15) : 0;
            append_hex_byte(ps, (hi << 4) | lo);
            if (++column == 39) {
                ps += '\n';
                column = 0;
            }
        }
        ps += '\n';
    }
    ps += ">\ngrestore\n";
    if (profile.eject) ps += "showpage\n";
    ps += "%%EOF\n";
    return ps;
}

std::vector<std::uint8_t> render_png(const PrintImage& image) {
    return encode_png(image.surface, clipped_area(image), image.display, nullptr);
}

std::string numbered_name(std::string_view pattern, int number) {
    std::size_t first = pattern.find('#');
    if (first == std::string_view::npos) {
        std::size_t slash = pattern.rfind('/');
        std::size_t dot = pattern.rfind('.');
        if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) || dot == slash + 1)
            dot = pattern.size();
        return std::string(pattern.substr(0, dot)) + "-" + std::to_string(number) + std::string(pattern.substr(dot));
    }
    std::size_t last = pattern.find_first_not_of('#', first);
    if (last == std::string_view::npos) last = pattern.size();
    std::string digits = std::to_string(number);
    if (digits.size() < last - first) digits.insert(0, last - first - digits.size(), '0');
    return std::string(pattern.substr(0, first)) + digits + std::string(pattern.substr(last));
}

std::string numbered_pattern_in_output_folder(std::string_view pattern) {
    std::string placed(pattern);
    if (!placed.empty() && placed.front() != '/') {
        std::string folder = output_folder();
        if (folder.back() != '/') folder += '/';
        placed = folder + placed;
    }
    return placed;
}

std::string printout_folder(const HardcopyProfile& profile) {
    std::string folder;
    if (profile.device.empty()) return output_folder();
    if (profile.device_kind == DeviceKind::Numbered) {
        folder = folder_of(numbered_name(numbered_pattern_in_output_folder(profile.device), 1));
    } else if (profile.device_kind == DeviceKind::File) {
        struct stat st {};
        if (::stat(profile.device.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return output_folder();
        folder = folder_of(profile.device);
    } else {
        return output_folder();
    }
    if (folder.front() != '/') {
        const std::string here = data_folders().current;
        folder = folder == "." ? here : (here.ends_with('/') ? here : here + "/") + folder;
    }
    return folder;
}

PrintOutcome write_page(OutputSink& sink, std::span<const std::uint8_t> page, const PrintDialog& dialog) {
    using Clock = std::chrono::steady_clock;
    constexpr std::size_t chunk = 16384;
    // While the device takes nothing, a key is looked for this often.
    constexpr std::chrono::milliseconds key_interval{50};
    const auto drop = [&](PrintOutcome outcome) {
        sink.abort();
        return outcome;
    };
    for (;;) {
        bool failed = false;
        bool waiting = false;  // the device took nothing at the last attempt
        std::size_t done = 0;
        auto last_progress = Clock::now();
        while (!failed) {
            if (dialog.quitting()) return drop(PrintOutcome::Halted);
            const bool writing = done < page.size();
            if ((writing || waiting) && dialog.key_pressed()) {
                if (dialog.quitting()) return drop(PrintOutcome::Halted);
                const int percent = static_cast<int>(done * 100 / std::max<std::size_t>(page.size(), 1));
                if (dialog.confirm_halt(percent) || dialog.quitting()) return drop(PrintOutcome::Halted);
                // The time the question was open is not the device's.
                last_progress = Clock::now();
            }
            if (writing) {
                const std::ptrdiff_t n = sink.write(page.subspan(done, std::min(chunk, page.size() - done)), key_interval);
                if (n < 0) {
                    failed = true;
                    break;
                }
                waiting = n == 0;
                if (n > 0) {
                    done += static_cast<std::size_t>(n);
                    last_progress = Clock::now();
                    continue;
                }
            } else {
                const OutputSink::Finish finished = sink.finish(key_interval);
                if (finished == OutputSink::Finish::Done) return PrintOutcome::Printed;
                if (finished == OutputSink::Finish::Failed) {
                    failed = true;
                    break;
                }
                waiting = true;
            }
            if (Clock::now() - last_progress >= dialog.stall_timeout) failed = true;
        }
        // A retry writes the page again from its start.
        if (dialog.quitting()) return drop(PrintOutcome::Halted);
        const bool retry = dialog.retry_write();
        if (dialog.quitting()) return drop(PrintOutcome::Halted);
        if (!retry || !sink.restart()) return drop(PrintOutcome::WriteFailed);
    }
}

PrintOutcome print_image(const PrintImage& image, const HardcopyProfile& profile, const PrintDialog& dialog,
                         OutputSink* sink_override) {
    if (profile.printer == PrinterKind::None) return PrintOutcome::NoPrinter;
    std::vector<std::uint8_t> page;
    if (profile.printer == PrinterKind::PostScript) {
        std::string ps = render_postscript(image, profile);
        page.assign(ps.begin(), ps.end());
    } else {
        page = render_png(image);
    }
    std::unique_ptr<OutputSink> owned;
    OutputSink* sink = sink_override;
    if (sink == nullptr) {
        owned = open_device(profile);
        sink = owned.get();
    }
    if (sink == nullptr) return PrintOutcome::OpenFailed;
    return write_page(*sink, page, dialog);
}

}  // namespace endplate::platform
