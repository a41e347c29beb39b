#include "platform/hardcopy.h"

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/paths.h"

extern char** environ;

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

std::optional<bool> parse_yes_no(const std::string& word) {
    if (word == "yes" || word == "on" || word == "true") return true;
    if (word == "no" || word == "off" || word == "false") return false;
    return std::nullopt;
}

ProfileError line_error(int line, const std::string& what) {
    return {line, std::string(hardcopy_profile_name) + " line " + std::to_string(line) + ": " + what};
}

bool read_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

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

// --- PNG into memory -------------------------------------------------------------

struct PngMemory {
    std::vector<std::uint8_t> bytes;
};

void png_append(png_structp png, png_bytep data, png_size_t length) {
    auto* memory = static_cast<PngMemory*>(png_get_io_ptr(png));
    memory->bytes.insert(memory->bytes.end(), data, data + length);
}
void png_flush_nothing(png_structp) {}
[[noreturn]] void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}

bool encode_png(png_structp png, png_infop info, PngMemory* memory, std::vector<png_color>& palette,
                std::vector<png_bytep>& rows, int width, int height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, memory, png_append, png_flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

// --- Devices -------------------------------------------------------------------

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// A file written under a temporary name in the destination's directory and
// given its final name only when complete: a failed or halted printout
// leaves nothing behind.
class FileSink : public OutputSink {
public:
    FileSink(std::string pattern, bool numbered) : pattern_(std::move(pattern)), numbered_(numbered) {}
    ~FileSink() override { abort(); }

    bool open() {
        std::string final_example = numbered_ ? numbered_name(pattern_, 1) : pattern_;
        std::string directory = ".";
        if (auto slash = final_example.rfind('/'); slash != std::string::npos)
            directory = slash == 0 ? "/" : final_example.substr(0, slash);
        temp_path_ = directory + "/.endplate-print-XXXXXX";
        fd_ = ::mkstemp(temp_path_.data());
        if (fd_ < 0) {
            temp_path_.clear();
            return false;
        }
        ::fchmod(fd_, 0644);
        return true;
    }

    bool write(std::span<const std::uint8_t> bytes) override { return fd_ >= 0 && write_all(fd_, bytes); }

    bool restart() override {
        if (fd_ < 0) return false;
        return ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0;
    }

    // On failure the page stays in the temporary file, open, so that a retry
    // can write it again and a halt can remove it.
    bool commit() override {
        if (fd_ < 0 || ::fsync(fd_) != 0) return false;
        if (!numbered_) {
            if (::rename(temp_path_.c_str(), pattern_.c_str()) != 0) return false;
            return finished();
        }
        // Neither link() nor a non-replacing rename takes a name that is in
        // use, so a printout never replaces another. Where the file system has
        // no hard links, the rename does the work.
        for (int n = 1; n < 1000000; ++n) {
            const std::string name = numbered_name(pattern_, n);
            if (::link(temp_path_.c_str(), name.c_str()) == 0) {
                ::unlink(temp_path_.c_str());
                return finished();
            }
            if (errno == EEXIST) continue;
            if (::renameat2(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
                return finished();
            if (errno != EEXIST) return false;
        }
        return false;
    }

    void abort() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
        temp_path_.clear();
    }

private:
    std::string pattern_;
    bool numbered_;
    std::string temp_path_;
    int fd_ = -1;

    // The page has its final name; the temporary one is gone.
    bool finished() {
        temp_path_.clear();
        ::close(fd_);
        fd_ = -1;
        return true;
    }
};

// The page is collected and handed to the spooler's standard input at
// commit, so that a retry or a halt sends nothing.
class SpoolerSink : public OutputSink {
public:
    explicit SpoolerSink(std::vector<std::string> argv) : argv_(std::move(argv)) {}

    bool write(std::span<const std::uint8_t> bytes) override {
        page_.insert(page_.end(), bytes.begin(), bytes.end());
        return true;
    }
    bool restart() override {
        page_.clear();
        return true;
    }
    bool commit() override {
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
        std::vector<char*> args;
        for (auto& a : argv_) args.push_back(a.data());
        args.push_back(nullptr);
        pid_t pid = 0;
        int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_fds[0]);
        if (spawned != 0) {
            ::close(pipe_fds[1]);
            return false;
        }
        // A spooler that exits early must not end the program with SIGPIPE.
        auto previous = std::signal(SIGPIPE, SIG_IGN);
        bool ok = write_all(pipe_fds[1], page_);
        std::signal(SIGPIPE, previous);
        ::close(pipe_fds[1]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    void abort() override { page_.clear(); }

private:
    std::vector<std::string> argv_;
    std::vector<std::uint8_t> page_;
};

}  // namespace

std::variant<HardcopyProfile, ProfileError> parse_profile(std::string_view text) {
    HardcopyProfile profile;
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
            else return line_error(line_number, "unknown printer '" + args[0] + "'");
        } else if (key == "device") {
            if (args.size() < 2) return line_error(line_number, "device: file, numbered or spooler and a name");
            if (args[0] == "file" || args[0] == "numbered") {
                if (args.size() != 2) return line_error(line_number, "a file name may not contain blanks");
                profile.device_kind = args[0] == "file" ? DeviceKind::File : DeviceKind::Numbered;
                profile.device = args[1];
            } else if (args[0] == "spooler") {
                profile.device_kind = DeviceKind::Spooler;
                profile.spooler.assign(args.begin() + 1, args.end());
                profile.device = args[1];
            } else {
                return line_error(line_number, "unknown device kind '" + args[0] + "'");
            }
        } else if (key == "orientation") {
            if (args.size() != 1 || (args[0] != "portrait" && args[0] != "landscape"))
                return line_error(line_number, "orientation is portrait or landscape");
            profile.landscape = args[0] == "landscape";
        } else if (key == "page") {
            if (args.size() == 1 && (args[0] == "letter" || args[0] == "a4")) {
                profile.page_width = args[0] == "letter" ? 8.5 : 8.27;
                profile.page_length = args[0] == "letter" ? 11.0 : 11.69;
            } else {
                std::optional<double> w = args.size() == 2 ? parse_number(args[0]) : std::nullopt;
                std::optional<double> l = args.size() == 2 ? parse_number(args[1]) : std::nullopt;
                if (!w || !l || !(*w >= 1.0 && *w <= 30.0) || !(*l >= 1.0 && *l <= 30.0))
                    return line_error(line_number, "page: letter, a4, or width length in inches");
                profile.page_width = *w;
                profile.page_length = *l;
            }
        } else if (key == "margin") {
            std::optional<double> m = args.size() == 1 ? parse_number(args[0]) : std::nullopt;
            if (!m || !(*m >= 0.0 && *m <= 5.0)) return line_error(line_number, "margin is from 0 to 5 inches");
            profile.margin = *m;
        } else if (key == "eject") {
            std::optional<bool> yes = args.size() == 1 ? parse_yes_no(args[0]) : std::nullopt;
            if (!yes) return line_error(line_number, "eject is yes or no");
            profile.eject = *yes;
        } else {
            return line_error(line_number, "unknown setting '" + key + "'");
        }
    }
    if (profile.printer != PrinterKind::None && profile.device.empty())
        return line_error(line_number, "no device given for the printer");
    if (2 * profile.margin >= std::min(profile.page_width, profile.page_length))
        return line_error(line_number, "the margins leave no room on the page");
    return profile;
}

std::variant<HardcopyProfile, ProfileError> load_profile(const std::vector<std::string>& places) {
    std::string text;
    if (auto path = first_readable(places); path && read_file(*path, text)) return parse_profile(text);
    return HardcopyProfile{};
}

std::variant<HardcopyProfile, ProfileError> load_profile() {
    return load_profile(profile_places(hardcopy_profile_name, data_folders()));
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
    Rect area = clipped_area(image);
    const int w = area.width(), h = area.height();
    if (w <= 0 || h <= 0) return {};
    std::vector<png_color> palette(16);
    for (int i = 0; i < 16; ++i) {
        std::uint32_t rgb = palette_rgb(i, image.display);
        palette[static_cast<std::size_t>(i)] = {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                                                static_cast<png_byte>(rgb)};
    }
    std::vector<png_byte> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        png_bytep row = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)];
        for (int x = 0; x < w; ++x) row[x] = image.surface.pixel(area.left + x, area.top + y) & 15;
        rows[static_cast<std::size_t>(y)] = row;
    }
    PngMemory memory;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    if (png == nullptr) return {};
    png_infop info = png_create_info_struct(png);
    bool ok = info != nullptr && encode_png(png, info, &memory, palette, rows, w, h);
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return ok ? std::move(memory.bytes) : std::vector<std::uint8_t>{};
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

std::unique_ptr<OutputSink> open_device(const HardcopyProfile& profile) {
    switch (profile.device_kind) {
        case DeviceKind::Spooler:
            if (profile.spooler.empty()) return nullptr;
            return std::make_unique<SpoolerSink>(profile.spooler);
        case DeviceKind::File:
        case DeviceKind::Numbered: {
            if (profile.device.empty()) return nullptr;
            const bool numbered = profile.device_kind == DeviceKind::Numbered;
            // Numbered printouts go into the current directory, or where the
            // student can find them when that takes no files.
            std::string path = profile.device;
            if (numbered && path.front() != '/') {
                std::string folder = output_folder();
                if (folder.back() != '/') folder += '/';
                path = folder + path;
            }
            auto sink = std::make_unique<FileSink>(path, numbered);
            if (!sink->open()) return nullptr;
            return sink;
        }
    }
    return nullptr;
}

PrintOutcome write_page(OutputSink& sink, std::span<const std::uint8_t> page, const PrintDialog& dialog) {
    constexpr std::size_t chunk = 16384;
    for (;;) {
        bool failed = false;
        for (std::size_t done = 0; done < page.size() && !failed;) {
            if (dialog.key_pressed()) {
                int percent = static_cast<int>(done * 100 / page.size());
                if (dialog.confirm_halt(percent)) {
                    sink.abort();
                    return PrintOutcome::Halted;
                }
            }
            std::size_t n = std::min(chunk, page.size() - done);
            if (!sink.write(page.subspan(done, n))) failed = true;
            done += n;
        }
        if (!failed && sink.commit()) return PrintOutcome::Printed;
        // A retry writes the page again from its start.
        if (!dialog.retry_write() || !sink.restart()) {
            sink.abort();
            return PrintOutcome::WriteFailed;
        }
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
