#include "platform/hardcopy.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/exit_list.h"
#include "platform/png.h"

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

// The whole word has to be a number: "8.5in" stops strtod at the "i" and gives nothing. strtod
// also reads "inf" and "nan", so callers must check the range themselves.
std::optional<double> parse_number(const std::string& word) {
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0') return std::nullopt;
    return v;
}

// A whole number from 0 to 2^64 - 1, written with digits only.
std::optional<std::uint64_t> parse_seed(const std::string& word) {
    // This test comes first because front() needs a non-empty word, and it turns away signs before
    // from_chars sees them.
    if (word.empty() || word.front() < '0' || word.front() > '9') return std::nullopt;
    std::uint64_t v = 0;
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, v);
    // ec catches a value too large for 64 bits, and ptr catches trailing characters: "12x"
    // converts to 12 but stops before the "x".
    if (ec != std::errc{} || ptr != end) return std::nullopt;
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
    // Sixteen entries, to match the highest index 15 that render_postscript declares for the
    // colour space.
    for (int i = 0; i < 16; ++i) {
        std::uint32_t rgb = palette_rgb(i, display);
        unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        if (display.monochrome) {
            // The weights add up to 1000, so white (255, 255, 255) stays 255. A grey entry is one
            // byte where a colour entry is three, as DeviceGray and DeviceRGB expect.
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

// Both renderers take their pixels from this clipped area, so an image area that reaches past the
// surface is cut to what the surface holds.
Rect clipped_area(const PrintImage& image) { return intersect(image.area, image.surface.bounds()); }

// --- Devices -------------------------------------------------------------------

constexpr std::string_view print_temp_prefix = ".endplate-print-";
constexpr std::string_view save_temp_prefix = ".endplate-save-";

// The `file` device: the rule of platform/files.h.
class FileSink : public OutputSink {
public:
    explicit FileSink(OutputFile file) : file_(std::move(file)) {}

    std::ptrdiff_t write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds wait) override {
        return file_.write_some(bytes, wait);
    }
    bool restart() override { return file_.restart(); }
    Finish finish(std::chrono::milliseconds) override { return file_.commit() ? Finish::Done : Finish::Failed; }
    void abort() override { file_.abandon(); }

private:
    OutputFile file_;
};

// The `numbered` device: the page is written under a temporary name in the
// pattern's folder and takes the first number free when it is complete, so
// that a failed or halted printout leaves nothing behind and none replaces
// another.
class NumberedSink : public OutputSink {
public:
    NumberedSink(std::string pattern, TemporaryFile temp) : pattern_(std::move(pattern)), temp_(std::move(temp)) {}

    std::ptrdiff_t write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds wait) override {
        if (!temp_.open()) return failed(EBADF);
        const std::ptrdiff_t n = write_within(temp_.fd(), bytes, wait);
        return n < 0 ? failed(errno) : n;
    }
    bool restart() override { return temp_.truncate(); }

    // On failure the page stays in the temporary file, open, so that a retry
    // can write it again and a halt can remove it.
    Finish finish(std::chrono::milliseconds) override {
        if (!temp_.open()) return failed_finish(EBADF);
        if (::fsync(temp_.fd()) != 0) return failed_finish(errno);
        // Neither link() nor a non-replacing rename takes a name that is in
        // use. Where the file system has no hard links, the rename does the
        // work.
        for (int n = 1; n < 1000000; ++n) {
            const std::string name = numbered_name(pattern_, n);
            if (::link(temp_.path().c_str(), name.c_str()) == 0) {
                temp_.keep_under_other_name();
                name_ = name;
                return Finish::Done;
            }
            if (errno == EEXIST) continue;
            if (temp_.rename_to(name, /*replace=*/false)) {
                name_ = name;
                return Finish::Done;
            }
            if (errno != EEXIST) return failed_finish(errno);
        }
        return failed_finish(EEXIST);
    }
    void abort() override { temp_.remove(); }

    const std::string& pattern() const { return pattern_; }
    // The name the page took when it was finished.
    const std::string& name() const { return name_; }
    // Why the last write or finish failed.
    const std::string& reason() const { return reason_; }

private:
    std::ptrdiff_t failed(int error) {
        reason_ = std::strerror(error);
        return -1;
    }
    Finish failed_finish(int error) {
        failed(error);
        return Finish::Failed;
    }

    std::string pattern_;
    TemporaryFile temp_;
    std::string name_;
    std::string reason_;
};

// The folder that the files of a numbered pattern go into.
std::string folder_of_numbered(const std::string& pattern) {
    const std::string first = numbered_name(pattern, 1);
    const std::size_t slash = first.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : first.substr(0, slash);
}

// The sink of a numbered pattern: a relative pattern is placed into the
// output folder, where the student finds the files. Null with the reason
// when that folder takes no file.
std::unique_ptr<NumberedSink> open_numbered(const std::string& device, std::string_view temp_prefix,
                                            std::string* reason) {
    std::string pattern = device;
    if (pattern.front() != '/') {
        std::string folder = output_folder();
        if (folder.back() != '/') folder += '/';
        pattern = folder + pattern;
    }
    auto temp = TemporaryFile::create(folder_of_numbered(pattern), temp_prefix, reason);
    if (!temp) return nullptr;
    ::fchmod(temp->fd(), 0644);
    return std::make_unique<NumberedSink>(pattern, std::move(*temp));
}

void terminate_process(const pid_t& pid) { ::kill(pid, SIGTERM); }

// Spoolers still running when the program exits are stopped then, so that
// none prints a page cut short.
using RunningSpoolers = ExitList<pid_t, terminate_process>;

// Waits at most `wait` for the child to end; true with its status when it
// has. A child that another part of the program reaped (SIGCHLD ignored)
// counts as a success, as the status is lost.
bool wait_for_exit(pid_t pid, std::chrono::milliseconds wait, int* status) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + wait;
    for (;;) {
        const pid_t r = ::waitpid(pid, status, WNOHANG);
        if (r == pid) return true;
        if (r < 0 && errno != EINTR) {
            *status = 0;
            return true;
        }
        const auto now = Clock::now();
        if (now >= until) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, std::chrono::milliseconds(5)));
    }
}

// The `spooler` device: a program started for each page, the page written
// to its standard input through a pipe that never blocks the program. A page
// that is halted, dropped or retried stops the spooler before it sees the
// end of its input, so that it prints nothing.
class SpoolerSink : public OutputSink {
public:
    explicit SpoolerSink(std::vector<std::string> argv) : argv_(std::move(argv)) {}
    ~SpoolerSink() override { stop(); }

    bool start() {
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
        // The spooler starts with the signals as a program started from a
        // shell has them, whatever this program blocks or ignores.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::vector<char*> args;
        for (auto& a : argv_) args.push_back(a.data());
        args.push_back(nullptr);
        pid_t pid = 0;
        const int spawned = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
        if (spawned == 0) RunningSpoolers::add(pid);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_fds[0]);
        if (spawned != 0) {
            ::close(pipe_fds[1]);
            return false;
        }
        pid_ = pid;
        fd_ = pipe_fds[1];
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) {
            stop();
            return false;
        }
        return true;
    }

    std::ptrdiff_t write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds wait) override {
        return fd_ >= 0 ? write_within(fd_, bytes, wait) : -1;
    }

    bool restart() override {
        stop();
        return start();
    }

    Finish finish(std::chrono::milliseconds wait) override {
        if (pid_ <= 0) return Finish::Failed;
        // The end of its input tells the spooler that the page is complete.
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
        int status = 0;
        if (!wait_for_exit(pid_, wait, &status)) return Finish::Waiting;
        forget(std::exchange(pid_, -1));
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Finish::Done : Finish::Failed;
    }

    void abort() override { stop(); }

private:
    // Stops a running spooler before closing its input, asking first and
    // insisting when it does not end within a second.
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            if (!wait_for_exit(pid_, std::chrono::seconds(1), &status)) {
                ::kill(pid_, SIGKILL);
                while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
                }
            }
            forget(std::exchange(pid_, -1));
        }
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }

    static void forget(pid_t pid) { RunningSpoolers::remove(pid); }

    std::vector<std::string> argv_;
    pid_t pid_ = -1;
    int fd_ = -1;
};

}  // namespace

// Settings may come in any order, and a later line for the same setting replaces the earlier one.
// Checks that involve several settings therefore wait until all lines are read.
std::variant<HardcopyProfile, ProfileError> parse_profile(std::string_view text) {
    HardcopyProfile profile;
    int line_number = 0;
    std::size_t pos = 0;
    // With "<=" an empty text still makes one pass. A text that ends in a newline gives one last
    // empty line, which is counted but holds no words.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_number;
        // A comment starts with "#" at the start of a word; inside a word it
        // is part of a numbered file name.
        for (std::size_t hash = line.find('#'); hash != std::string_view::npos; hash = line.find('#', hash + 1)) {
            // In "page-###.ps" the first "#" follows "-" and the others follow "#", so none starts
            // a comment. A name that begins with "#" is cut off here.
            if (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t') {
                line = line.substr(0, hash);
                break;
            }
        }
        // Text with CR LF line ends leaves the CR on the last word, and "none" would then match no
        // printer.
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
                // The spooler's program name is stored in device too, so that the check for a
                // missing device after the loop holds for all three kinds.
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
                // The ranges are written as !(low <= x && x <= high) because every comparison with
                // NaN is false: "nan" is refused here, while x < low || x > high would let it
                // through.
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
        } else if (key == "seed") {
            std::optional<std::uint64_t> seed = args.size() == 1 ? parse_seed(args[0]) : std::nullopt;
            if (!seed) return line_error(line_number, "seed is a whole number below 2^64");
            profile.seed = seed;
        } else {
            return line_error(line_number, "unknown setting '" + key + "'");
        }
    }
    // Both checks below look at the finished profile, so the line they report is the last one
    // counted, not the line of a particular setting.
    if (profile.printer != PrinterKind::None && profile.device.empty())
        return line_error(line_number, "no device given for the printer");
    // Keeps the room for the picture above zero in render_postscript. The shorter side is tested,
    // so the result holds for both orientations: on A4, a margin of 4.2 takes 8.4 of 8.27 inches
    // and is refused.
    if (2 * profile.margin >= std::min(profile.page_width, profile.page_length))
        return line_error(line_number, "the margins leave no room on the page");
    return profile;
}

// Only a missing file leads on to the next place. Any other fault ends the search, and the first
// file read is the only one used: settings from several places are not merged.
std::variant<HardcopyProfile, ProfileError> load_profile(const std::vector<std::string>& places) {
    for (const std::string& path : places) {
        auto text = read_regular_file(path, profile_size_limit);
        if (auto* error = std::get_if<FileError>(&text)) {
            if (error->fault == FileFault::Missing) continue;
            return ProfileError{0, path + ": " + error->reason};
        }
        return parse_profile(std::get<std::string>(text));
    }
    return HardcopyProfile{};
}

std::variant<HardcopyProfile, ProfileError> load_profile() {
    return load_profile(profile_places(hardcopy_profile_name, data_folders()));
}

std::string render_postscript(const PrintImage& image, const HardcopyProfile& profile) {
    Rect area = clipped_area(image);
    // At least one pixel each way, so that the scale below never divides by zero when the clipped
    // area is empty.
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
    // The smaller ratio makes the picture fit both ways. For 640 by 480 pixels with aspect 1 on a
    // portrait letter page with half-inch margins, the room is 540 by 720 points, the ratios are
    // 0.84375 and 1.5, and the box becomes 540 by 405.
    double scale = std::min(room_w / picture_w, room_h / picture_h);
    double box_w = picture_w * scale, box_h = picture_h * scale;

    std::string ps;
    ps += "%!PS-Adobe-3.0\n%%Creator: Endplate\n%%Title: Endplate screen\n%%LanguageLevel: 2\n";
    ps += "%%DocumentMedia: page " + format_points(page_w) + " " + format_points(page_h) + " 0 () ()\n";
    // The bounding box takes whole numbers, so the sizes are rounded: A4 is 595.44 by 841.68
    // points and gives 595 by 842.
    ps += "%%BoundingBox: 0 0 " + std::to_string(static_cast<int>(page_w + 0.5)) + " " +
          std::to_string(static_cast<int>(page_h + 0.5)) + "\n";
    ps += "%%Pages: 1\n%%EndComments\n%%Page: 1 1\n";
    ps += "<< /PageSize [" + format_points(page_w) + " " + format_points(page_h) + "] >> setpagedevice\n";
    ps += "gsave\n";
    // After this turn x runs up the page and y towards its left edge: a point (x, y) lands at
    // (page_w - y, x). That is why room_w was taken from the page's length above.
    if (profile.landscape) {
        // Rotate so that the screen's top lies along the page's left edge.
        ps += format_points(page_w) + " 0 translate 90 rotate\n";
    }
    // Centres the box in the room inside the margins. In the example above x0 is 36 and y0 is 36 +
    // (720 - 405) / 2 = 193.5.
    double x0 = margin + (room_w - box_w) / 2, y0 = margin + (room_h - box_h) / 2;
    ps += format_points(x0) + " " + format_points(y0) + " translate\n";
    ps += format_points(box_w) + " " + format_points(box_h) + " scale\n";
    ps += std::string("[/Indexed /") + (image.display.monochrome ? "DeviceGray" : "DeviceRGB") + " 15 <" +
          palette_lookup(image.display) + ">] setcolorspace\n";
    // The image fills a unit square, which the scale above stretches to the box. The negative
    // height in the matrix puts the first row at the top, and Decode [0 15] makes each 4-bit
    // sample a palette index as it stands. The pixel data must follow this line directly, since it
    // is read from the program text itself.
    ps += "<< /ImageType 1 /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
          " /BitsPerComponent 4 /Decode [0 15] /ImageMatrix [" + std::to_string(w) + " 0 0 -" + std::to_string(h) +
          " 0 " + std::to_string(h) + "] /DataSource currentfile /ASCIIHexDecode filter >> image\n";
    // Two pixels share a byte and each row starts on a new byte: 5 pixels take 3 bytes.
    const int bytes_per_row = (w + 1) / 2;
    ps.reserve(ps.size() + static_cast<std::size_t>(h) * (2 * bytes_per_row + 2) + 64);
    for (int y = area.top; y <= area.bottom; ++y) {
        int column = 0;
        for (int x = area.left; x <= area.right; x += 2) {
            unsigned hi = image.surface.pixel(x, y) & 15;
            // In a row of odd width the last low half is only padding, so it is 0 and no pixel
            // past the right edge is read.
            unsigned lo = x + 1 <= area.right ? (image.surface.pixel(x + 1, y) & 15) : 0;
            append_hex_byte(ps, (hi << 4) | lo);
            // 39 bytes make lines of 78 digits. The hex filter skips line breaks, so they may fall
            // anywhere in the data.
            if (++column == 39) {
                ps += '\n';
                column = 0;
            }
        }
        ps += '\n';
    }
    // The ">" ends the hex data. Without it the filter would go on reading the commands that
    // follow as digits.
    ps += ">\ngrestore\n";
    if (profile.eject) ps += "showpage\n";
    ps += "%%EOF\n";
    return ps;
}

std::vector<std::uint8_t> render_png(const PrintImage& image) {
    return encode_png(image.surface, clipped_area(image), image.display, nullptr);
}

// Only builds the name for the number it is given and does not look at the disk; finding a free
// number is up to the caller.
std::string numbered_name(std::string_view pattern, int number) {
    std::size_t first = pattern.find('#');
    if (first == std::string_view::npos) {
        std::size_t slash = pattern.rfind('/');
        std::size_t dot = pattern.rfind('.');
        // A dot in a folder's name or at the start of the file name begins no extension:
        // "out.d/page" gives "out.d/page-3" and ".page" gives ".page-3". Without a slash, slash +
        // 1 wraps round to 0, so the last test covers bare names too.
        if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) || dot == slash + 1)
            dot = pattern.size();
        return std::string(pattern.substr(0, dot)) + "-" + std::to_string(number) + std::string(pattern.substr(dot));
    }
    std::size_t last = pattern.find_first_not_of('#', first);
    if (last == std::string_view::npos) last = pattern.size();
    std::string digits = std::to_string(number);
    // Zeros fill the run but never shorten a number: "page-###.ps" gives page-007.ps for 7 and
    // page-1234.ps for 1234.
    if (digits.size() < last - first) digits.insert(0, last - first - digits.size(), '0');
    return std::string(pattern.substr(0, first)) + digits + std::string(pattern.substr(last));
}

std::unique_ptr<OutputSink> open_device(const HardcopyProfile& profile) {
    switch (profile.device_kind) {
        case DeviceKind::Spooler: {
            if (profile.spooler.empty()) return nullptr;
            auto sink = std::make_unique<SpoolerSink>(profile.spooler);
            if (!sink->start()) return nullptr;
            return sink;
        }
        case DeviceKind::File: {
            if (profile.device.empty()) return nullptr;
            auto opened = OutputFile::open(profile.device, print_temp_prefix);
            if (!std::holds_alternative<OutputFile>(opened)) return nullptr;
            return std::make_unique<FileSink>(std::get<OutputFile>(std::move(opened)));
        }
        case DeviceKind::Numbered:
            if (profile.device.empty()) return nullptr;
            return open_numbered(profile.device, print_temp_prefix, nullptr);
    }
    return nullptr;
}

std::optional<std::string> write_numbered_file(std::string_view pattern, std::span<const std::uint8_t> bytes,
                                               std::string* reason) {
    if (pattern.empty()) {
        if (reason != nullptr) *reason = "no file name";
        return std::nullopt;
    }
    auto sink = open_numbered(std::string(pattern), save_temp_prefix, reason);
    if (!sink) return std::nullopt;
    if (write_page(*sink, bytes, PrintDialog{}) != PrintOutcome::Printed) {
        if (reason != nullptr) {
            *reason = "cannot write a file in " + folder_of_numbered(sink->pattern()) + ": " +
                      (sink->reason().empty() ? std::string("timed out") : sink->reason());
        }
        return std::nullopt;
    }
    return sink->name();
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
    // Each pass of the outer loop is one attempt at the whole page. Progress and clock are
    // declared inside it, so a retry starts with both reset.
    for (;;) {
        bool failed = false;
        bool waiting = false;  // the device took nothing at the last attempt
        std::size_t done = 0;
        auto last_progress = Clock::now();
        while (!failed) {
            if (dialog.quitting()) return drop(PrintOutcome::Halted);
            const bool writing = done < page.size();
            // After the last byte `waiting` is false, so finish() gets one try before a key can
            // raise the question: a page that completes at once is not interrupted.
            if ((writing || waiting) && dialog.key_pressed()) {
                if (dialog.quitting()) return drop(PrintOutcome::Halted);
                // The divisor is at least 1 because an empty page can still wait in finish().
                const int percent = static_cast<int>(done * 100 / std::max<std::size_t>(page.size(), 1));
                // The program may start closing while the question is open, so quitting() is asked
                // again after the answer.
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
            // Reached only when the device took nothing or is still finishing. Once the last byte
            // is taken, the time allowed for finishing counts from that byte, or from the last
            // question answered.
            if (Clock::now() - last_progress >= dialog.stall_timeout) failed = true;
        }
        // A retry writes the page again from its start.
        if (dialog.quitting()) return drop(PrintOutcome::Halted);
        const bool retry = dialog.retry_write();
        if (dialog.quitting()) return drop(PrintOutcome::Halted);
        // restart() is called only when a retry is wanted, and it must succeed, or the new attempt
        // would follow on from a partly written page. The number of retries has no limit here.
        if (!retry || !sink.restart()) return drop(PrintOutcome::WriteFailed);
    }
}

PrintOutcome print_image(const PrintImage& image, const HardcopyProfile& profile, const PrintDialog& dialog,
                         OutputSink* sink_override) {
    // Comes before any use of sink_override, so a profile without a printer leaves the caller's
    // sink untouched.
    if (profile.printer == PrinterKind::None) return PrintOutcome::NoPrinter;
    std::vector<std::uint8_t> page;
    if (profile.printer == PrinterKind::PostScript) {
        std::string ps = render_postscript(image, profile);
        page.assign(ps.begin(), ps.end());
    } else {
        page = render_png(image);
    }
    // Holds a sink opened here until write_page has returned. A sink passed in stays the caller's
    // to destroy.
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
