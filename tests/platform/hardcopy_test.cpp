#include "platform/hardcopy.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace endplate::platform {
namespace {

namespace fs = std::filesystem;

// A fresh directory that the test works in, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string t = (fs::temp_directory_path() / "endplate-hardcopy-XXXXXX").string();
        path_ = ::mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
};

// Paints blocks of 10 by 10 pixels whose colour rises by 1 per block to the right and by 3 per
// block down, modulo 16. Pixel (25, 10) gets 2 + 3 = 5. Because the two steps differ, a picture
// that is shifted by a block or has x and y exchanged does not match: (10, 0) is 1 but (0, 10) is
// 3.
Surface test_screen(int w, int h) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.set_pixel(x, y, (x / 10 + 3 * (y / 10)) % 16);
    return s;
}

// Sets only what the device tests depend on; page size, margin and the rest keep their defaults.
// The printer has to be named, since a default profile has none and prints nothing.
HardcopyProfile file_profile(const fs::path& device, DeviceKind kind = DeviceKind::Numbered) {
    HardcopyProfile p;
    p.printer = PrinterKind::PostScript;
    p.device_kind = kind;
    p.device = device.string();
    return p;
}

TEST(HardcopyProfile, ReadsEverySetting) {
    auto parsed = parse_profile(
        "# comment line\n"
        "printer bitmap\n"
        "device spooler lpr -P office   # trailing comment\n"
        "orientation landscape\n"
        "page 8 10\n"
        "margin 0.25\n"
        "eject no\n");
    ASSERT_TRUE(std::holds_alternative<HardcopyProfile>(parsed));
    auto p = std::get<HardcopyProfile>(parsed);
    EXPECT_EQ(p.printer, PrinterKind::Bitmap);
    EXPECT_EQ(p.device_kind, DeviceKind::Spooler);
    // The command is split at blanks into an argument list, and the trailing comment does not
    // become an argument.
    EXPECT_EQ(p.spooler, (std::vector<std::string>{"lpr", "-P", "office"}));
    EXPECT_TRUE(p.landscape);
    EXPECT_DOUBLE_EQ(p.page_width, 8.0);
    EXPECT_DOUBLE_EQ(p.page_length, 10.0);
    EXPECT_DOUBLE_EQ(p.margin, 0.25);
    EXPECT_FALSE(p.eject);

    // The profile installed beside the program.
    std::ifstream installed(DEFAULT_PROFILE);
    auto defaults = parse_profile(std::string(std::istreambuf_iterator<char>(installed), {}));
    ASSERT_TRUE(std::holds_alternative<HardcopyProfile>(defaults));
    EXPECT_EQ(std::get<HardcopyProfile>(defaults).device_kind, DeviceKind::Numbered);
    EXPECT_EQ(std::get<HardcopyProfile>(defaults).device, "endplate-###.ps");

    // '#' is both a digit's place in a numbered name and the start of a comment. The two inside
    // the file name must stay in it, while the one after the blank starts a comment.
    auto numbered = parse_profile("printer bitmap\ndevice numbered shots/screen-##.png # two digits\n");
    ASSERT_TRUE(std::holds_alternative<HardcopyProfile>(numbered));
    EXPECT_EQ(std::get<HardcopyProfile>(numbered).device, "shots/screen-##.png");
    // No setting is required: an empty text is a valid profile made of defaults, not an error.
    EXPECT_TRUE(std::holds_alternative<HardcopyProfile>(parse_profile("")));
}

// Gives the parser one bad line per text and expects the error to carry that line's number twice:
// as a field, and in the message the user sees.
TEST(HardcopyProfile, BadLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* name;
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"unknown setting", "printer postscript\ndevice file a.ps\ncolour yes\n", 3},
        {"unknown printer", "printer epson\n", 1},
        {"device without name", "printer postscript\ndevice numbered\n", 2},
        {"unknown device kind", "\n\ndevice socket x\n", 3},
        {"bad orientation", "orientation sideways\n", 1},
        {"page too large", "page 8 40\n", 1},
        {"page not a number", "page wide 10\n", 1},
        {"bad eject", "eject maybe\n", 1},
        {"file name with blanks", "device file my page.ps\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parse_profile(c.text);
        ASSERT_TRUE(std::holds_alternative<ProfileError>(parsed));
        auto e = std::get<ProfileError>(parsed);
        EXPECT_EQ(e.line, c.line);
        EXPECT_NE(e.message.find("hardcopy.pro line " + std::to_string(c.line) + ":"), std::string::npos) << e.message;
    }
}

// Loads the same list of places twice. At first only the second place holds a profile, so the
// missing first one is passed over; then a file is made in the first place and must win. The two
// files name different printers, which tells them apart.
TEST(HardcopyProfile, TheFirstPlaceThatHoldsOneIsRead) {
    TempDir here, settings;
    std::ofstream(settings.path() / "hardcopy.pro") << "printer bitmap\ndevice file out.png\n";
    const std::vector<std::string> places{(here.path() / "hardcopy.pro").string(),
                                          (settings.path() / "hardcopy.pro").string()};
    auto from_settings = load_profile(places);
    std::ofstream(here.path() / "hardcopy.pro") << "printer postscript\ndevice file out.ps\n";
    auto from_here = load_profile(places);
    ASSERT_TRUE(std::holds_alternative<HardcopyProfile>(from_settings));
    EXPECT_EQ(std::get<HardcopyProfile>(from_settings).printer, PrinterKind::Bitmap);
    ASSERT_TRUE(std::holds_alternative<HardcopyProfile>(from_here));
    EXPECT_EQ(std::get<HardcopyProfile>(from_here).printer, PrinterKind::PostScript);

    // No profile anywhere: nothing is printed.
    auto none = load_profile({(here.path() / "missing.pro").string()});
    ASSERT_TRUE(std::holds_alternative<HardcopyProfile>(none));
    EXPECT_EQ(std::get<HardcopyProfile>(none).printer, PrinterKind::None);
}

// Moves into a directory that takes no file, with a relative pattern, and expects the page in the
// documents folder under its first number. The current directory and the variable belong to the
// whole process, so both are put back before the results are checked.
TEST(HardcopyDevice, NumberedPrintoutsGoToTheDocumentsFolderWhenTheCurrentDirectoryTakesNone) {
    TempDir documents;
    const char* old_documents = std::getenv("XDG_DOCUMENTS_DIR");
    // The text is copied because setenv may invalidate what getenv returned. From then on the old
    // pointer only tells whether the variable was set, so that an unset one is unset again rather
    // than left empty.
    const std::string saved = old_documents ? old_documents : "";
    ::setenv("XDG_DOCUMENTS_DIR", documents.path().c_str(), 1);
    auto cwd = fs::current_path();
    // /proc takes no new file, not even from root.
    fs::current_path("/proc");
    Surface screen = test_screen(40, 30);
    auto outcome = print_image({screen, screen.bounds(), display_modes()[0]}, file_profile("shot-###.ps"), {});
    fs::current_path(cwd);
    if (old_documents)
        ::setenv("XDG_DOCUMENTS_DIR", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(outcome, PrintOutcome::Printed);
    EXPECT_EQ(documents.files(), std::vector<std::string>{"shot-001.ps"});
}

// Checks how a number enters a name, then that printing passes over numbers in use. A run of '#'
// is filled with the number, padded with zeros to the run's length, and a longer number is not
// cut: 12 in one '#' stays 12. Without a '#', "-n" goes before the extension, or at the end if
// there is none; the dot in "dir.d" belongs to the folder and does not count.
TEST(HardcopyDevice, NumberedNamesNeverOverwrite) {
    EXPECT_EQ(numbered_name("page-###.ps", 7), "page-007.ps");
    EXPECT_EQ(numbered_name("page-#.ps", 12), "page-12.ps");
    EXPECT_EQ(numbered_name("dir.d/page.ps", 3), "dir.d/page-3.ps");
    EXPECT_EQ(numbered_name("page", 2), "page-2");

    TempDir dir;
    std::ofstream(dir.path() / "shot-002.ps") << "older printout";
    Surface screen = test_screen(40, 30);
    const auto& display = display_modes()[0];
    auto profile = file_profile(dir.path() / "shot-###.ps");
    // Number 2 is taken beforehand, so the three pages get 1, 3 and 4. Each print looks for its
    // number afresh, with the same profile.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(print_image({screen, screen.bounds(), display}, profile, {}), PrintOutcome::Printed);
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"shot-001.ps", "shot-002.ps", "shot-003.ps", "shot-004.ps"}));
    std::ifstream older(dir.path() / "shot-002.ps");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "older printout");
}

TEST(HardcopyDevice, FailuresLeaveNoFileBehind) {
    TempDir dir;
    Surface screen = test_screen(200, 150);
    const auto& display = display_modes()[0];
    PrintImage image{screen, screen.bounds(), display};

    // A device that cannot be opened.
    EXPECT_EQ(print_image(image, file_profile(dir.path() / "missing" / "p-###.ps"), {}), PrintOutcome::OpenFailed);
    EXPECT_EQ(print_image(image, HardcopyProfile{}, {}), PrintOutcome::NoPrinter);

    // A halt confirmed at the first key.
    int halts_asked = 0;
    PrintDialog halt;
    halt.key_pressed = [] { return true; };
    halt.confirm_halt = [&](int percent) {
        ++halts_asked;
        EXPECT_EQ(percent, 0);
        return true;
    };
    EXPECT_EQ(print_image(image, file_profile(dir.path() / "p-###.ps"), halt), PrintOutcome::Halted);
    EXPECT_EQ(halts_asked, 1);

    // A disk that fills up: the file size limit makes every write past it fail.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int retries = 0;
    PrintDialog give_up;
    give_up.retry_write = [&] { return ++retries < 3; };
    auto outcome = print_image(image, file_profile(dir.path() / "p-###.ps"), give_up);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(outcome, PrintOutcome::WriteFailed);
    EXPECT_EQ(retries, 3);

    EXPECT_TRUE(dir.files().empty());
}

TEST(HardcopyDevice, APageThatCannotTakeItsNameCanBeRetried) {
    // A folder stands where the page should go; the retry comes after the
    // student has moved it away.
    TempDir dir;
    // A file cannot be renamed onto a folder, so the page fails only when it is to take its name,
    // after its bytes have been written elsewhere.
    fs::create_directory(dir.path() / "page.ps");
    Surface screen = test_screen(40, 30);
    const auto& display = display_modes()[0];
    int retries = 0;
    PrintDialog retry;
    retry.retry_write = [&] {
        ++retries;
        // Removes the folder only if it is empty, and throws otherwise, so this also shows that
        // nothing of the page was put inside it.
        fs::remove(dir.path() / "page.ps");
        return true;
    };
    EXPECT_EQ(print_image({screen, screen.bounds(), display}, file_profile(dir.path() / "page.ps", DeviceKind::File), retry),
              PrintOutcome::Printed);
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(dir.files(), std::vector<std::string>{"page.ps"});
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "page.ps"));
}

// A sink whose first page fails to write; the retry starts the page again.
class FlakySink : public OutputSink {
public:
    bool write(std::span<const std::uint8_t> bytes) override {
        if (fail_next_) {
            fail_next_ = false;
            return false;
        }
        page.insert(page.end(), bytes.begin(), bytes.end());
        return true;
    }
    bool restart() override {
        page.clear();
        ++restarts;
        return true;
    }
    bool commit() override { return committed = true; }
    void abort() override {}
    std::vector<std::uint8_t> page;
    int restarts = 0;
    bool committed = false;

private:
    bool fail_next_ = true;
};

TEST(HardcopyDevice, RetryWritesThePageFromItsStart) {
    Surface screen = test_screen(300, 200);
    const auto& display = display_modes()[0];
    HardcopyProfile profile = file_profile("unused");
    FlakySink sink;
    PrintDialog retry;
    retry.retry_write = [] { return true; };
    // With a sink passed in, the page goes there and the profile's device is not opened, which is
    // why its name can be "unused".
    EXPECT_EQ(print_image({screen, screen.bounds(), display}, profile, retry, &sink), PrintOutcome::Printed);
    EXPECT_EQ(sink.restarts, 1);
    EXPECT_TRUE(sink.committed);
    std::string expected = render_postscript({screen, screen.bounds(), display}, profile);
    // Equality with one fresh rendering shows that after the restart nothing is missing, doubled
    // or out of order.
    EXPECT_EQ(std::string(sink.page.begin(), sink.page.end()), expected);
}

// Reads a PNG into palette indices or RGB triples.
std::vector<std::uint32_t> read_png_rgb(const std::vector<std::uint8_t>& bytes, int& w, int& h) {
    png_image image{};
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call.
    image.version = PNG_IMAGE_VERSION;
    std::vector<std::uint32_t> rgb;
    // On failure the result is empty and `w` and `h` are left alone. Callers start them at 0, so
    // their check of the size fails before a pixel is looked up.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return rgb;
    // Chosen after the header is read and before the buffer is sized, since PNG_IMAGE_SIZE depends
    // on it. libpng converts a palette image to three bytes per pixel, with no padding at the row
    // ends.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return rgb;
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    // Packs each triple as 0xRRGGBB, the form palette_rgb is compared in: bytes 1, 2, 3 become
    // 0x010203.
    for (std::size_t i = 0; i + 2 < buffer.size(); i += 3)
        rgb.push_back((std::uint32_t(buffer[i]) << 16) | (std::uint32_t(buffer[i + 1]) << 8) | buffer[i + 2]);
    return rgb;
}

TEST(HardcopyBitmap, IsTheFramebufferArea) {
    Surface screen = test_screen(64, 48);
    const auto& display = display_modes()[0];
    // The area starts away from the corner and off the pattern's blocks, so a lost offset shows:
    // pixel (0, 0) of the PNG must be (8, 4) of the screen, and the first change of colour comes
    // at x = 2.
    Rect area{8, 4, 39, 27};
    int w = 0, h = 0;
    auto rgb = read_png_rgb(render_png({screen, area, display}), w, h);
    // These are ASSERTs because the loop computes its indices from `w` and `h`.
    ASSERT_EQ(w, area.width());
    ASSERT_EQ(h, area.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(rgb[static_cast<std::size_t>(y * w + x)], palette_rgb(screen.pixel(area.left + x, area.top + y), display));
}

TEST(HardcopyPostScript, GhostscriptRendersTheScreen) {
    if (std::system("gs --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "Ghostscript is not installed";
    TempDir dir;
    Surface screen = test_screen(160, 120);
    const auto& display = display_modes()[0];
    // An 8 x 6 inch page without margins at 20 dots per inch holds the
    // 160 x 120 screen one dot per pixel.
    HardcopyProfile profile = file_profile(dir.path() / "page.ps", DeviceKind::File);
    profile.page_width = 8.0;
    profile.page_length = 6.0;
    profile.margin = 0.0;
    ASSERT_EQ(print_image({screen, screen.bounds(), display}, profile, {}), PrintOutcome::Printed);
    // -r20 sets the 20 dots per inch: 8 x 20 = 160 and 6 x 20 = 120. At any other resolution the
    // pixels could not be compared one to one. png16m gives full RGB, so no colour is rounded to a
    // palette.
    std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r20 -sOutputFile=" +
                          (dir.path() / "page.png").string() + " " + (dir.path() / "page.ps").string() +
                          " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir.path() / "page.png", std::ios::binary);
    std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    int w = 0, h = 0;
    auto rgb = read_png_rgb(bytes, w, h);
    ASSERT_EQ(w, 160);
    ASSERT_EQ(h, 120);
    // Wrong pixels are counted and reported as one number; a check for each could print up to 160
    // x 120 = 19200 failures.
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rgb[static_cast<std::size_t>(y * w + x)] != palette_rgb(screen.pixel(x, y), display)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace endplate::platform
