#include "platform/printing/hardcopy.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "tests/platform/file_kinds.h"

namespace endplate::platform {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

Surface test_screen(int w, int h) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.set_pixel(x, y, (x / 10 + 3 * (y / 10)) % 16);
    return s;
}

// Runs `f` as on a disk that is full after 4 KiB: the file size limit makes
// every write past it fail.
template <class F>
auto on_a_small_disk(F f) {
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto result = f();
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    return result;
}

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

    auto numbered = parse_profile("printer bitmap\ndevice numbered shots/screen-##.png # two digits\n");
    ASSERT_TRUE(std::holds_alternative<HardcopyProfile>(numbered));
    EXPECT_EQ(std::get<HardcopyProfile>(numbered).device, "shots/screen-##.png");
    EXPECT_TRUE(std::holds_alternative<HardcopyProfile>(parse_profile("")));
}

// The seed is the simulator's, not the printer's: read whole, refused when it
// is not a whole number of 64 bits, and absent unless given.
TEST(HardcopyProfile, ReadsTheSimulatorsSeed) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> seed;
        bool ok;
    };
    const Case cases[] = {
        {"printer none\n", std::nullopt, true},
        {"seed 17\n", 17, true},
        {"seed 0   # the first student\n", 0, true},
        {"seed 007\n", 7, true},
        {"seed 18446744073709551615\n", 18446744073709551615ull, true},
        {"seed 18446744073709551616\n", std::nullopt, false},
        {"seed -1\n", std::nullopt, false},
        {"seed +1\n", std::nullopt, false},
        {"seed 1e3\n", std::nullopt, false},
        {"seed\n", std::nullopt, false},
        {"seed 1 2\n", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_profile(c.text);
        ASSERT_EQ(std::holds_alternative<HardcopyProfile>(parsed), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::get<HardcopyProfile>(parsed).seed, c.seed);
        } else {
            EXPECT_EQ(std::get<ProfileError>(parsed).describe(), "hardcopy.pro:1: seed is a whole number below 2^64");
        }
    }
    // The printers ignore it.
    Surface screen = test_screen(20, 10);
    HardcopyProfile seeded = file_profile("unused");
    seeded.seed = 5;
    const PrintImage image{screen, screen.bounds(), display_modes()[0]};
    EXPECT_EQ(render_postscript(image, seeded), render_postscript(image, file_profile("unused")));
}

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
        EXPECT_EQ(e.describe().rfind("hardcopy.pro:" + std::to_string(c.line) + ": ", 0), 0u) << e.describe();
    }
}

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

// What a profile may set depends on where it lies: a working folder's (a
// class share, an unpacked archive) may not start programs, write outside
// its folder or choose the seed, unless the user's profile trusts it.
TEST(HardcopyProfile, TheWorkingFoldersProfileMayNotNameProgramsFilesElsewhereOrASeed) {
    struct Case {
        const char* name;
        const char* working;    // the working folder's profile
        const char* user;       // the user's, or none
        const char* installed;  // the installed one, or none
        DeviceKind kind;
        const char* device;     // the device in force ("spooler": the program named)
        std::optional<std::uint64_t> seed;
        std::vector<std::string> refused;
    };
    const char* user = "printer postscript\ndevice numbered mine-###.ps\nseed 11\n";
    const Case cases[] = {
        {"a spooler", "printer postscript\ndevice spooler /bin/sh -c evil\n", user, nullptr, DeviceKind::Numbered,
         "mine-###.ps", 11, {"device"}},
        {"a file elsewhere", "printer postscript\ndevice file /tmp/elsewhere.ps\n", user, nullptr,
         DeviceKind::Numbered, "mine-###.ps", 11, {"device"}},
        {"a file up out of the folder", "printer postscript\ndevice file sub/../../up.ps\n", user, nullptr,
         DeviceKind::Numbered, "mine-###.ps", 11, {"device"}},
        {"a file that is a link", "printer postscript\ndevice file link.ps\n", user, nullptr, DeviceKind::Numbered,
         "mine-###.ps", 11, {"device"}},
        {"a file through a linked folder", "printer postscript\ndevice file out/page.ps\n", user, nullptr,
         DeviceKind::Numbered, "mine-###.ps", 11, {"device"}},
        {"a seed", "printer postscript\ndevice numbered class-###.ps\nseed 5\n", user, nullptr,
         DeviceKind::Numbered, "class-###.ps", 11, {"seed"}},
        {"trust of its own", "printer postscript\ntrust-working-folder yes\ndevice spooler lpr\nseed 5\n", user,
         nullptr, DeviceKind::Numbered, "mine-###.ps", 11, {"device", "seed", "trust-working-folder"}},
        {"the next place is the installed one", "printer postscript\ndevice spooler lpr\n", nullptr,
         "printer bitmap\ndevice numbered installed-###.ps\n", DeviceKind::Numbered, "installed-###.ps",
         std::nullopt, {"device"}},
        {"a file inside the folder is taken", "printer bitmap\ndevice file sub/page.png\n", user, nullptr,
         DeviceKind::File, "sub/page.png", 11, {}},
        {"a numbered file is taken", "printer bitmap\ndevice numbered class-###.png\n", user, nullptr,
         DeviceKind::Numbered, "class-###.png", 11, {}},
        {"trusted by the user", "printer postscript\ndevice spooler lpr\nseed 5\n",
         "trust-working-folder yes\nseed 11\n", nullptr, DeviceKind::Spooler, "lpr", 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        for (const char* folder : {"working", "working/sub", "user", "installed", "elsewhere"})
            fs::create_directories(root.path() / folder);
        fs::create_symlink(root.path() / "elsewhere/victim", root.path() / "working/link.ps");
        fs::create_symlink(root.path() / "elsewhere", root.path() / "working/out");
        const auto place = [&](const char* folder, const char* text, ProfileSource source) {
            const fs::path path = root.path() / folder / "hardcopy.pro";
            if (text != nullptr) std::ofstream(path) << text;
            return ProfilePlace{path.string(), source};
        };
        const std::vector<ProfilePlace> places{place("working", c.working, ProfileSource::WorkingFolder),
                                               place("user", c.user, ProfileSource::User),
                                               place("installed", c.installed, ProfileSource::Installed)};
        const std::string user_profile = places[1].path;
        auto loaded = load_profile(places, user_profile);
        ASSERT_TRUE(std::holds_alternative<HardcopyProfile>(loaded)) << std::get<ProfileError>(loaded);
        const HardcopyProfile& p = std::get<HardcopyProfile>(loaded);
        EXPECT_EQ(p.device_kind, c.kind);
        EXPECT_EQ(p.device, c.device);
        EXPECT_EQ(p.seed, c.seed);
        EXPECT_EQ(p.printer, std::string(c.working).find("bitmap") != std::string::npos ? PrinterKind::Bitmap
                                                                                          : PrinterKind::PostScript)
            << "the printer is the working folder's";
        std::vector<std::string> refused;
        for (const auto& r : p.refused) {
            refused.push_back(r.setting);
            // One line naming the setting, the profile it came from and the
            // profile to put it in.
            EXPECT_NE(r.message.find(places[0].path + ": \"" + r.setting), std::string::npos) << r.message;
            EXPECT_NE(r.message.find("put it in " + user_profile), std::string::npos) << r.message;
        }
        EXPECT_EQ(refused, c.refused);
    }
}

TEST(HardcopyDevice, NumberedPrintoutsGoToTheDocumentsFolderWhenTheCurrentDirectoryTakesNone) {
    TempDir documents;
    const char* old_documents = std::getenv("XDG_DOCUMENTS_DIR");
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
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(print_image({screen, screen.bounds(), display}, profile, {}), PrintOutcome::Printed);
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"shot-001.ps", "shot-002.ps", "shot-003.ps", "shot-004.ps"}));
    std::ifstream older(dir.path() / "shot-002.ps");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "older printout");
}

// Files the simulator saves take the numbered device's way: the first free
// number, never a file replaced, nothing left by a failure.
TEST(NumberedFile, TakesTheFirstFreeNumberAndNamesIt) {
    TempDir dir;
    std::ofstream(dir.path() / "sweeps-002.csv") << "older";
    const std::string pattern = (dir.path() / "sweeps-###.csv").string();
    const std::string text = "time_ms\n0.00\n";
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::vector<std::string> written;
    for (int i = 0; i < 2; ++i) {
        std::string reason;
        const auto path = write_numbered_file(pattern, bytes, &reason);
        ASSERT_TRUE(path) << reason;
        written.push_back(fs::path(*path).filename().string());
        EXPECT_EQ(fs::path(*path).parent_path(), dir.path());
    }
    EXPECT_EQ(written, (std::vector<std::string>{"sweeps-001.csv", "sweeps-003.csv"}));
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"sweeps-001.csv", "sweeps-002.csv", "sweeps-003.csv"}));
    std::ifstream first(dir.path() / "sweeps-001.csv"), older(dir.path() / "sweeps-002.csv");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), text);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "older");
    EXPECT_EQ(fs::status(dir.path() / "sweeps-001.csv").permissions() & fs::perms::others_read, fs::perms::others_read);

    // A relative pattern goes into the output folder: here the current directory.
    const auto cwd = fs::current_path();
    fs::current_path(dir.path());
    const auto relative = write_numbered_file("session-###.txt", bytes, nullptr);
    fs::current_path(cwd);
    ASSERT_TRUE(relative);
    EXPECT_EQ(fs::path(*relative), dir.path() / "session-001.txt");
}

// A file under a name given whole: written when the name is free, refused
// as taken when it is not, the file there untouched and nothing left over.
TEST(NumberedFile, ANewFileNeverReplacesOne) {
    TempDir dir;
    std::ofstream(dir.path() / "q-001.json") << "older";
    const std::string text = "{}\n";
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::string reason;
    bool taken = true;
    const auto written = write_new_file((dir.path() / "q-001.csv").string(), bytes, &reason, &taken);
    ASSERT_TRUE(written) << reason;
    EXPECT_FALSE(taken);
    EXPECT_EQ(fs::path(*written), dir.path() / "q-001.csv");
    EXPECT_FALSE(write_new_file((dir.path() / "q-001.json").string(), bytes, &reason, &taken));
    EXPECT_TRUE(taken);
    EXPECT_FALSE(write_new_file((dir.path() / "missing" / "q.json").string(), bytes, &reason, &taken));
    EXPECT_FALSE(taken);
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"q-001.csv", "q-001.json"}));
    std::ifstream older(dir.path() / "q-001.json"), csv(dir.path() / "q-001.csv");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "older");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(csv), {}), text);
}

TEST(NumberedFile, AFailureIsReportedAndLeavesNothing) {
    TempDir dir;
    const std::string text(100000, 'x');
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::string reason;
    // A folder that is not there, and /proc, take no file even from root.
    for (const std::string& pattern : {(dir.path() / "missing" / "s-###.csv").string(), std::string("/proc/s-###.csv")}) {
        SCOPED_TRACE(pattern);
        EXPECT_FALSE(write_numbered_file(pattern, bytes, &reason));
        EXPECT_EQ(reason.rfind("cannot make a file in " + fs::path(pattern).parent_path().string() + ": ", 0), 0u)
            << reason;
    }
    // A disk that fills up.
    const auto full = on_a_small_disk([&] { return write_numbered_file((dir.path() / "s-###.csv").string(), bytes, &reason); });
    EXPECT_FALSE(full);
    EXPECT_EQ(reason, "cannot write a file in " + dir.path().string() + ": File too large");
    EXPECT_TRUE(dir.files().empty());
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

    // A disk that fills up.
    int retries = 0;
    PrintDialog give_up;
    give_up.retry_write = [&] { return ++retries < 3; };
    auto outcome = on_a_small_disk([&] { return print_image(image, file_profile(dir.path() / "p-###.ps"), give_up); });
    EXPECT_EQ(outcome, PrintOutcome::WriteFailed);
    EXPECT_EQ(retries, 3);

    EXPECT_TRUE(dir.files().empty());
}

TEST(HardcopyDevice, APageThatCannotTakeItsNameCanBeRetried) {
    // A folder stands where the page should go; the retry comes after the
    // student has moved it away.
    TempDir dir;
    fs::create_directory(dir.path() / "page.ps");
    Surface screen = test_screen(40, 30);
    const auto& display = display_modes()[0];
    int retries = 0;
    PrintDialog retry;
    retry.retry_write = [&] {
        ++retries;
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
    std::ptrdiff_t write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds) override {
        if (fail_next_) {
            fail_next_ = false;
            return -1;
        }
        page.insert(page.end(), bytes.begin(), bytes.end());
        return static_cast<std::ptrdiff_t>(bytes.size());
    }
    bool restart() override {
        page.clear();
        ++restarts;
        return true;
    }
    Finish finish(std::chrono::milliseconds) override {
        committed = true;
        return Finish::Done;
    }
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
    EXPECT_EQ(print_image({screen, screen.bounds(), display}, profile, retry, &sink), PrintOutcome::Printed);
    EXPECT_EQ(sink.restarts, 1);
    EXPECT_TRUE(sink.committed);
    std::string expected = render_postscript({screen, screen.bounds(), display}, profile);
    EXPECT_EQ(std::string(sink.page.begin(), sink.page.end()), expected);
}

ino_t inode(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(HardcopyDevice, FileReplacesRegularFilesAndWritesOtherFilesInPlace) {
    Surface screen = test_screen(200, 150);
    const auto& display = display_modes()[0];
    const PrintImage image{screen, screen.bounds(), display};
    const std::string page = render_postscript(image, file_profile("unused", DeviceKind::File));
    // What a case makes in its folder: the device to print to, and where
    // the page should then be found (empty: a FIFO's reader has it).
    struct Setup {
        fs::path device;
        fs::path page_at;
    };
    std::optional<test::FifoReader> reader;
    ino_t older = 0;
    struct Case {
        const char* name;
        std::function<std::optional<Setup>(const TempDir&)> setup;
        std::function<void(const TempDir&, const Setup&)> check;
    };
    const Case cases[] = {
        {"nothing there", [](const TempDir& dir) { return Setup{dir / "page.ps", dir / "page.ps"}; },
         [](const TempDir&, const Setup&) {}},
        {"a regular file",
         [&](const TempDir& dir) {
             std::ofstream(dir / "page.ps") << "older printout";
             older = inode(dir / "page.ps");
             return Setup{dir / "page.ps", dir / "page.ps"};
         },
         [&](const TempDir&, const Setup& s) { EXPECT_NE(inode(s.device), older) << "replaced whole, not written over"; }},
        {"a symbolic link to a file in another folder",
         [](const TempDir& dir) {
             fs::create_directory(dir / "other");
             std::ofstream(dir / "other" / "target.ps") << "older printout";
             fs::create_symlink("other/target.ps", dir / "page.ps");
             return Setup{dir / "page.ps", dir / "other" / "target.ps"};
         },
         [](const TempDir& dir, const Setup& s) {
             ASSERT_TRUE(fs::is_symlink(s.device));
             EXPECT_EQ(fs::read_symlink(s.device), "other/target.ps");
             EXPECT_TRUE(test::leftovers(dir / "other").empty());
         }},
        {"a link to a link to a file not made yet",
         [](const TempDir& dir) {
             fs::create_directory(dir / "other");
             fs::create_symlink(dir / "other" / "new.ps", dir / "middle");
             fs::create_symlink("middle", dir / "page.ps");
             return Setup{dir / "page.ps", dir / "other" / "new.ps"};
         },
         [](const TempDir& dir, const Setup& s) {
             EXPECT_TRUE(fs::is_symlink(s.device));
             EXPECT_TRUE(fs::is_symlink(dir / "middle"));
         }},
        {"a FIFO that a program reads",
         [&](const TempDir& dir) {
             reader.emplace(test::make_fifo(dir / "page.ps"));
             return Setup{dir / "page.ps", {}};
         },
         [&](const TempDir&, const Setup& s) {
             EXPECT_EQ(reader->take(), page);
             EXPECT_EQ(fs::status(s.device).type(), fs::file_type::fifo);
         }},
        {"a character device",
         [](const TempDir& dir) -> std::optional<Setup> {
             auto null = test::char_device(dir.path(), false);
             if (!null) return std::nullopt;
             return Setup{*null, {}};
         },
         [](const TempDir&, const Setup& s) { EXPECT_TRUE(test::is_char_device(s.device)) << "written in place"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::optional<Setup> setup = c.setup(dir);
        if (!setup) {
            std::printf("%s: skipped, no character device can be made here\n", c.name);
            continue;
        }
        EXPECT_EQ(print_image(image, file_profile(setup->device, DeviceKind::File), {}), PrintOutcome::Printed);
        if (!setup->page_at.empty()) {
            EXPECT_EQ(test::contents(setup->page_at), page);
        }
        c.check(dir, *setup);
        EXPECT_TRUE(test::leftovers(dir.path()).empty());
        reader.reset();
    }
}

TEST(HardcopyDevice, FileThatCannotBeWrittenStaysAsItWas) {
    Surface screen = test_screen(200, 150);
    const auto& display = display_modes()[0];
    const PrintImage image{screen, screen.bounds(), display};

    // A FIFO that no program reads cannot be opened: nothing waits for one.
    TempDir dir;
    test::make_fifo(dir / "fifo.ps");
    EXPECT_EQ(print_image(image, file_profile(dir / "fifo.ps", DeviceKind::File), {}), PrintOutcome::OpenFailed);
    EXPECT_EQ(fs::status(dir / "fifo.ps").type(), fs::file_type::fifo);

    // A device that takes no bytes: the retry is offered, and the device
    // stays a device.
    auto full = test::char_device(dir.path(), true);
    if (!full) GTEST_SKIP() << "no character device can be made here";
    int retries = 0;
    PrintDialog give_up;
    give_up.retry_write = [&] { return ++retries < 2; };
    EXPECT_EQ(print_image(image, file_profile(*full, DeviceKind::File), give_up), PrintOutcome::WriteFailed);
    EXPECT_EQ(retries, 2);
    EXPECT_TRUE(test::is_char_device(*full));
    EXPECT_TRUE(test::leftovers(dir.path()).empty());
}

HardcopyProfile spooler_profile(std::vector<std::string> argv, PrinterKind printer = PrinterKind::PostScript) {
    HardcopyProfile p;
    p.printer = printer;
    p.device_kind = DeviceKind::Spooler;
    p.device = argv.front();
    p.spooler = std::move(argv);
    return p;
}

// A spooler that writes its process id to `pid_file`, then becomes `rest`.
std::vector<std::string> spooler_with_pid(const fs::path& pid_file, const std::string& rest) {
    return {"sh", "-c", "echo $$ > '" + pid_file.string() + "'; exec " + rest};
}

// True when the process is gone; a child of the test is reaped by the
// facility, so its number is free at once. One stopped before it wrote its
// number never will.
bool process_gone(const fs::path& pid_file) {
    std::string text = test::contents(pid_file);
    if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    text = test::contents(pid_file);
    if (text.empty()) return true;
    const pid_t pid = static_cast<pid_t>(std::stol(text));
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(HardcopySpooler, TakesThePageOnItsInputAndReportsItsFailure) {
    TempDir dir;
    Surface screen = test_screen(640, 480);
    const auto& display = display_modes()[0];
    const PrintImage image{screen, screen.bounds(), display};
    const std::string out = (dir / "spooled.ps").string();
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        PrintOutcome outcome;
        int retries;  // answered no at the last
    };
    const Case cases[] = {
        {"a spooler that takes the page", {"sh", "-c", "cat > '" + out + "'"}, PrintOutcome::Printed, 0},
        {"a spooler that fails", {"sh", "-c", "cat > /dev/null; exit 3"}, PrintOutcome::WriteFailed, 2},
        // The page is larger than a pipe holds.
        {"a spooler that stops reading", {"sh", "-c", "head -c 100 > /dev/null"}, PrintOutcome::WriteFailed, 1},
        {"a program that does not exist", {"endplate-no-such-spooler"}, PrintOutcome::OpenFailed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int retries = 0;
        PrintDialog dialog;
        dialog.retry_write = [&] { return ++retries < c.retries; };
        const HardcopyProfile profile = spooler_profile(c.argv);
        EXPECT_EQ(print_image(image, profile, dialog), c.outcome);
        EXPECT_EQ(retries, c.retries);
        if (c.outcome == PrintOutcome::Printed) {
            EXPECT_EQ(test::contents(out), render_postscript(image, profile));
        }
    }
}

TEST(HardcopySpooler, OneThatTakesNothingTimesOutAndIsStopped) {
    // The PostScript page is larger than a pipe holds, so its writes stall;
    // the small bitmap page fits in the pipe, and the spooler never ends.
    Surface screen = test_screen(640, 480);
    const auto& display = display_modes()[0];
    for (PrinterKind printer : {PrinterKind::PostScript, PrinterKind::Bitmap}) {
        SCOPED_TRACE(printer == PrinterKind::PostScript ? "the page is not taken" : "the spooler does not end");
        TempDir dir;
        PrintDialog dialog;
        dialog.stall_timeout = std::chrono::milliseconds(300);
        int key_polls = 0;
        dialog.key_pressed = [&] { return ++key_polls, false; };
        int retries = 0;
        dialog.retry_write = [&] { return ++retries < 2; };
        auto profile = spooler_profile(spooler_with_pid(dir / "pid", "sleep 30"), printer);
        EXPECT_EQ(print_image({screen, screen.bounds(), display}, profile, dialog), PrintOutcome::WriteFailed);
        EXPECT_EQ(retries, 2);
        EXPECT_TRUE(process_gone(dir / "pid"));
        EXPECT_GT(key_polls, 4) << "keys are looked for while the spooler waits";
    }
}

TEST(HardcopySpooler, AKeyStillHaltsAStuckSpooler) {
    // Were the write to block, the spooler's end after five seconds would
    // fail it instead.
    TempDir dir;
    Surface screen = test_screen(640, 480);
    const auto& display = display_modes()[0];
    PrintDialog dialog;
    int key_polls = 0;
    dialog.key_pressed = [&] { return ++key_polls == 10; };
    int asked = 0;
    dialog.confirm_halt = [&](int percent) {
        ++asked;
        EXPECT_LT(percent, 100);
        return true;
    };
    auto profile = spooler_with_pid(dir / "pid", "sleep 5");
    EXPECT_EQ(print_image({screen, screen.bounds(), display}, spooler_profile(profile), dialog), PrintOutcome::Halted);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(process_gone(dir / "pid"));
}

TEST(HardcopyDevice, QuittingDropsThePageAtOnce) {
    Surface screen = test_screen(640, 480);
    const auto& display = display_modes()[0];
    const PrintImage image{screen, screen.bounds(), display};
    bool quit = false;
    struct Case {
        const char* name;
        std::function<void(PrintDialog&)> arrange;
        bool full_disk;
    };
    int polls = 0;
    const Case cases[] = {
        {"between two chunks", [&](PrintDialog& d) { d.key_pressed = [&] { return quit = ++polls == 3, false; }; },
         false},
        {"while Halt printing? is open",
         [&](PrintDialog& d) {
             d.key_pressed = [] { return true; };
             d.confirm_halt = [&](int) { return !(quit = true); };
         },
         false},
        {"while Retry? is open", [&](PrintDialog& d) { d.retry_write = [&] { return quit = true; }; }, true},
    };
    for (const Case& c : cases) {
        for (bool spooled : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (spooled ? ", spooled" : ", numbered file"));
            TempDir dir;
            quit = false;
            polls = 0;
            PrintDialog dialog;
            dialog.quitting = [&] { return quit; };
            c.arrange(dialog);
            int halts = 0;
            if (!dialog.confirm_halt) dialog.confirm_halt = [&](int) { return ++halts, false; };
            auto profile = spooled ? spooler_profile(spooler_with_pid(dir / "pid", c.full_disk ? "false" : "sleep 5"))
                                   : file_profile(dir / "p-#.ps");
            auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit old_limit{};
            ::getrlimit(RLIMIT_FSIZE, &old_limit);
            rlimit small = old_limit;
            small.rlim_cur = 4096;
            if (c.full_disk && !spooled) {
                ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            }
            EXPECT_EQ(print_image(image, profile, dialog), PrintOutcome::Halted);
            ::setrlimit(RLIMIT_FSIZE, &old_limit);
            std::signal(SIGXFSZ, old_handler);
            EXPECT_TRUE(quit);
            EXPECT_EQ(halts, 0);
            if (spooled) {
                EXPECT_TRUE(process_gone(dir / "pid"));
                fs::remove(dir / "pid");
            }
            EXPECT_TRUE(dir.files().empty());
        }
    }
}

TEST(HardcopyDevice, ASinkDroppedBeforeThePageIsDoneLeavesNothing) {
    TempDir dir;
    const std::vector<std::uint8_t> bytes(1000, 'x');
    {
        auto sink = open_device(file_profile(dir / "p-#.ps"));
        ASSERT_NE(sink, nullptr);
        ASSERT_EQ(sink->write(bytes, std::chrono::milliseconds(0)), 1000);
        EXPECT_EQ(test::leftovers(dir.path()).size(), 1u);
    }
    EXPECT_TRUE(dir.files().empty());
    {
        auto sink = open_device(spooler_profile(spooler_with_pid(dir / "pid", "sleep 30")));
        ASSERT_NE(sink, nullptr);
        ASSERT_EQ(sink->write(bytes, std::chrono::milliseconds(1000)), 1000);
    }
    EXPECT_TRUE(process_gone(dir / "pid"));
}

bool process_gone_soon(const fs::path& pid_file) {
    for (int i = 0; i < 200; ++i) {
        const std::string text = test::contents(pid_file);
        if (!text.empty()) {
            const std::string stat = test::contents("/proc/" + std::to_string(std::stol(text)) + "/stat");
            // Gone, or a zombie that whoever adopted it has not reaped yet.
            if (stat.empty() || stat.find(") Z ") != std::string::npos) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(HardcopyDeviceDeathTest, AProgramThatExitsWhilePrintingLeavesNothing) {
    // The child is forked, so that it works in the test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    TempDir dir;
    const std::vector<std::uint8_t> bytes(1000, 'x');
    EXPECT_EXIT(
        {
            auto page = open_device(file_profile(dir / "p-#.ps"));
            auto spooled = open_device(spooler_profile(spooler_with_pid(dir / "pid", "sleep 30")));
            if (!page || !spooled || page->write(bytes, std::chrono::milliseconds(0)) != 1000) std::exit(1);
            while (test::contents(dir / "pid").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(process_gone_soon(dir / "pid"));
    fs::remove(dir / "pid");
    EXPECT_TRUE(dir.files().empty());
}

// Reads a PNG into palette indices or RGB triples.
std::vector<std::uint32_t> read_png_rgb(const std::vector<std::uint8_t>& bytes, int& w, int& h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<std::uint32_t> rgb;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return rgb;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return rgb;
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    for (std::size_t i = 0; i + 2 < buffer.size(); i += 3)
        rgb.push_back((std::uint32_t(buffer[i]) << 16) | (std::uint32_t(buffer[i + 1]) << 8) | buffer[i + 2]);
    return rgb;
}

TEST(HardcopyBitmap, IsTheFramebufferArea) {
    Surface screen = test_screen(64, 48);
    const auto& display = display_modes()[0];
    Rect area{8, 4, 39, 27};
    int w = 0, h = 0;
    auto rgb = read_png_rgb(render_png({screen, area, display}), w, h);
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
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rgb[static_cast<std::size_t>(y * w + x)] != palette_rgb(screen.pixel(x, y), display)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

// A working folder that is also the user's folder or the program's (the
// page has one folder for all; a class started beside the program) is
// trusted as that place; any other stays the working folder.
TEST(ProfileSources, AWorkingFolderThatIsAnotherPlaceIsThatPlace) {
    struct Case {
        const char* name;
        DataFolders folders;
        std::vector<ProfileSource> sources;
    };
    const Case cases[] = {
        {"apart", {"/class", "/opt/bin", "/usr/share/endplate", "/home/ann/.config/endplate"},
         {ProfileSource::WorkingFolder, ProfileSource::User, ProfileSource::BesideProgram, ProfileSource::Installed}},
        {"beside the program", {"/opt/bin", "/opt/bin", "/usr/share/endplate", "/home/ann/.config/endplate"},
         {ProfileSource::BesideProgram, ProfileSource::User, ProfileSource::Installed}},
        {"the page's one folder", {"/", "/", "/", ""}, {ProfileSource::BesideProgram}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto places = profile_sources(c.folders);
        std::vector<ProfileSource> sources;
        for (const auto& p : places) sources.push_back(p.source);
        EXPECT_EQ(sources, c.sources);
    }
}

}  // namespace
}  // namespace endplate::platform
