// uirc and uirdump run as programs.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>

#include <endplate/version.h>

#include "options/command_line.h"
#include "tests/ui/resource/fixtures.h"
#include "ui/resource/reader.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string rather than an error, so an empty result
// alone does not tell a missing file from an empty one. Binary mode keeps the bytes as stored,
// which the comparisons of compiled files depend on.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a folder of its own and a way to run a program through the shell. The inputs,
// the outputs and the captured standard error all live in that folder, so removing it cleans up
// everything.
class Tools : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart, and the test name
        // keeps the tests of one process apart.
        dir_ = fs::temp_directory_path() / ("uir_tools_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed never reached TearDown, and its process id can come round again,
        // so leftovers go first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs a command line; returns its exit status, with stderr in `err_`.
    int run(const std::string& command) {
        // The redirection is appended to the text, so in a chain such as "cd x && tool" it applies
        // to the last command only. The folder must exist by then, because the shell creates the
        // stderr file in it.
        const std::string line = command + " 2>" + (dir_ / "stderr").string();
        const int status = std::system(line.c_str());
        err_ = slurp(dir_ / "stderr");
        // A program that did not exit by itself gives -1, which matches none of the statuses the
        // tests expect (0, 1 or 2), so a crash cannot pass for a refusal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
    // Each run overwrites this, so it has to be checked before the next command is started.
    std::string err_;
};

// Compiles a description, dumps the result and compiles the dump; equal bytes show that the dump
// loses nothing the compiler writes. Both forms of the dump are tried, with the picture in a file
// beside it and with the picture embedded.
TEST_F(Tools, CompiledDumpedAndCompiledAgainGivesTheSameFile) {
    const std::string description = std::string(TOOLS_DATA) + "/every_control.json";
    for (const char* version : {"2", "5"}) {
        SCOPED_TRACE(version);
        // Each step reads the file written by the one before, so a failure ends the test here
        // instead of comparing files that were never made.
        ASSERT_EQ(run(std::string(UIRC) + " " + description + " -o " + at("a.uir") + " --format-version " + version), 0) << err_;
        ASSERT_EQ(run(std::string(UIRDUMP) + " " + at("a.uir") + " -o " + at("dump.json")), 0) << err_;
        // The picture's name comes from the -o name without its extension, then the panel and
        // control indexes, both counted from 0.
        EXPECT_TRUE(fs::exists(at("dump.panel0.control12.pcx")));
        // No --format-version is given this time, so the files can match for both 2 and 5 only if
        // the dump itself carries what the version decides.
        ASSERT_EQ(run(std::string(UIRC) + " " + at("dump.json") + " -o " + at("b.uir")), 0) << err_;
        EXPECT_EQ(slurp(at("a.uir")), slurp(at("b.uir")));
        // Without -o the picture is embedded; that compiles to the same file as well.
        ASSERT_EQ(run(std::string(UIRDUMP) + " " + at("a.uir") + " > " + at("embedded.json")), 0) << err_;
        ASSERT_EQ(run(std::string(UIRC) + " " + at("embedded.json") + " -o " + at("c.uir")), 0) << err_;
        EXPECT_EQ(slurp(at("a.uir")), slurp(at("c.uir")));
    }
    // What uirc writes, the kit loads.
    endplate::uir::ReaderState state;
    // After the loop a.uir is the one from the last pass, so this loads the version 5 file. The
    // same reader state serves the panel and the menu bar.
    auto panel = endplate::uir::load_panel_record(state, at("a.uir"), 0);
    // The panel is dereferenced below, so a failed load has to stop the test first.
    ASSERT_TRUE(panel.ok());
    EXPECT_EQ(panel->panel.controls.size(), 17u);
    EXPECT_TRUE(endplate::uir::load_menu_bar_record(state, at("a.uir"), 0).ok());
}

TEST_F(Tools, SingleResourcesAreDumpedAsTheKitLoadsThem) {
    const std::string description = std::string(TOOLS_DATA) + "/every_control.json";
    ASSERT_EQ(run(std::string(UIRC) + " " + description + " -o " + at("a.uir")), 0) << err_;
    ASSERT_EQ(run(std::string(UIRDUMP) + " " + at("a.uir") + " --panel 1 --pixels 640x480 -o " + at("p.json")), 0) << err_;
    const std::string dump = slurp(at("p.json"));
    // Stored 2500/2500/5000/5000 becomes 160/114/320/229 on 640 x 480.
    EXPECT_NE(dump.find("\"usable_height\": 457"), std::string::npos);
    EXPECT_NE(dump.find("\"left\": 160"), std::string::npos);
    EXPECT_NE(dump.find("\"height\": 229"), std::string::npos);
    ASSERT_EQ(run(std::string(UIRDUMP) + " " + at("a.uir") + " --menu-bar 0 -o " + at("m.json")), 0) << err_;
    EXPECT_NE(slurp(at("m.json")).find("\"command_id\": 99"), std::string::npos);

    EXPECT_EQ(run(std::string(UIRDUMP) + " " + at("a.uir") + " --panel 2"), 1);
    EXPECT_EQ(err_, at("a.uir") + ": the file holds no panel 2 (its panels: 0 to 1) (ResourceIdOutOfRange, -24)\n");
    EXPECT_EQ(run(std::string(UIRDUMP) + " " + at("missing.uir") + " --menu-bar 0"), 1);
    EXPECT_EQ(err_, at("missing.uir") + ": No such file or directory (FileOpenFailed, -19)\n");
}

// A damaged resource file is one line naming the record and the byte, the
// same whether the whole file is dumped or the panel as the kit loads it.
TEST_F(Tools, ADamagedResourceFileIsToldByRecordAndByte) {
    namespace t = endplate::uir::test;
    const t::Bytes good = t::written(t::sample_file());
    const std::size_t last = t::every_control_panel().controls.size() - 1;
    const std::size_t odd = t::find_bytes(good, "odd") - 2;  // the last control's label block
    // After the 58-byte panel record, its title block and an empty skipped block.
    const std::size_t first_control =
        t::panel_offset(good, 0) + 58 + 2 + t::every_control_panel().title->size() + 1 + 2;
    const auto hex = [](std::size_t v) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%zx", v);
        return std::string(text);
    };
    struct Case {
        const char* name;
        std::function<void(t::Bytes&)> damage;
        std::string line;  // after the file's name
    };
    const Case cases[] = {
        {"cut inside the last label", [&](t::Bytes& b) { b.resize(odd + 3); },
         ": panel 0, control " + std::to_string(last) + ", byte " + hex(odd) +
             ": the label (4 bytes) runs past the end of the file (FileReadFailed, -20)"},
        {"a label past the end", [&](t::Bytes& b) { t::set16(b, odd, 0x7FFF); },
         ": panel 0, control " + std::to_string(last) + ", byte " + hex(odd) +
             ": the label (32767 bytes) runs past the end of the file (FileReadFailed, -20)"},
        {"a control count the file cannot hold", [&](t::Bytes& b) { b[t::panel_offset(b, 0) + 1] = 255; },
         ": panel 0, byte " + hex(first_control) + ": the control count (255) needs at least 12750 bytes, and the file holds " +
             std::to_string(good.size() - first_control) + " more (FileReadFailed, -20)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t::Bytes bytes = good;
        c.damage(bytes);
        std::ofstream(at("zel.uir"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
        for (const char* option : {"", " --panel 0"}) {
            SCOPED_TRACE(option);
            EXPECT_EQ(run(std::string(UIRDUMP) + " " + at("zel.uir") + option + " >/dev/null"), 1);
            EXPECT_EQ(err_, at("zel.uir") + c.line + "\n");
        }
    }
}

TEST_F(Tools, ErrorsAreOneLineWithTheFileAndThePath) {
    std::ofstream(at("bad.json")) << R"({"panels": [{"controls": [{"control_type": "EntryControl",
        "attributes": {"max_length": 300}}]}]})";
    EXPECT_EQ(run(std::string(UIRC) + " " + at("bad.json") + " -o " + at("bad.uir")), 1);
    EXPECT_EQ(err_, at("bad.json") +
                        ": /panels/0/controls/0/attributes/max_length: expected an integer from 0 to 255, got 300\n");
    EXPECT_FALSE(fs::exists(at("bad.uir")));

    std::ofstream(at("syntax.json")) << "{\"panels\": [}";
    EXPECT_EQ(run(std::string(UIRC) + " " + at("syntax.json") + " -o " + at("bad.uir")), 1);
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    EXPECT_EQ(err_.rfind(at("syntax.json") + ":1:13: ", 0), 0u) << err_;
}

// What a hostile input tries: each is refused with status 1 and one line on
// standard error that names the file (and the field where there is one),
// without blocking on a FIFO, reading a device or a huge file, or leaving
// any part of an output file behind.
TEST_F(Tools, HostileInputsAreOneLineErrorsThatLeaveNoOutput) {
    using Make = std::function<void(const fs::path& folder)>;
    struct Case {
        const char* name;
        const char* program;
        Make make;              // makes "in", and what it names, in the test's folder
        std::string input;      // the file given to the program
        std::string output;     // the output it is asked for
        std::string message;    // the whole line, without its line end
    };
    const auto description = [](std::string text) -> Make {
        return [text](const fs::path& folder) { std::ofstream(folder / "in") << text; };
    };
    const auto picture = [&](const std::string& path) {
        return description(R"({"panels": [{"controls": [{"control_type": "Picture", "attributes": {"image": ")" + path +
                           R"("}}]}]})");
    };
    const auto sparse = [](const char* name, std::uintmax_t size) -> Make {
        return [=](const fs::path& folder) {
            std::ofstream(folder / name) << "";
            fs::resize_file(folder / name, size);  // no disk is used
        };
    };
    const auto both = [](Make first, Make second) -> Make {
        return [=](const fs::path& folder) {
            first(folder);
            second(folder);
        };
    };
    const auto fifo_named = [](const char* name) -> Make {
        return [=](const fs::path& folder) { ASSERT_EQ(::mkfifo((folder / name).c_str(), 0600), 0); };
    };
    const Make fifo = fifo_named("in");
    const Make folder = [](const fs::path& at) { fs::create_directory(at / "pictures"); };
    const std::string image = "in: /panels/0/controls/0/attributes/image: ";
    const Case cases[] = {
        {"a number beyond a double", UIRC,
         description(R"({"panels": [{"controls": [{"control_type": "Graph", "attributes": {"x_axis": {"minimum": 1e400}}}]}]})"),
         "in", "out.uir", "in:1:90: the number 1e400 is beyond the range of a double"},
        {"a number of 400 digits", UIRC, description(R"({"version": )" + std::string(400, '9') + "}"), "in", "out.uir",
         "in:1:13: the number 99999999999999999999... is beyond the range of a double"},
        {"a number of 300 digits", UIRC, description(R"({"version": )" + std::string(300, '9') + "}"), "in", "out.uir",
         "in: /version: expected an integer from 0 to 65535, got 1e+300"},
        {"a picture that is a folder", UIRC, both(folder, picture("pictures")), "in", "out.uir",
         image + "cannot read \"pictures\": a folder, not a regular file"},
        {"an empty picture path", UIRC, picture(""), "in", "out.uir", image + "expected a file name"},
        {"/dev/zero as a picture", UIRC, picture("/dev/zero"), "in", "out.uir",
         image + "cannot read \"/dev/zero\": a character device, not a regular file"},
        {"a picture larger than the kit reads", UIRC, both(sparse("big.pcx", (16u << 20) + 1), picture("big.pcx")),
         "in", "out.uir", image + "cannot read \"big.pcx\": larger than 16 MiB"},
        {"a picture that is a FIFO", UIRC, both(fifo_named("p.pcx"), picture("p.pcx")), "in", "out.uir",
         image + "cannot read \"p.pcx\": a FIFO, not a regular file"},
        {"a picture linked to /dev/zero", UIRC,
         both([](const fs::path& at) { fs::create_symlink("/dev/zero", at / "z.pcx"); }, picture("z.pcx")), "in",
         "out.uir", image + "cannot read \"z.pcx\": a character device, not a regular file"},
        {"/dev/zero as a font", UIRC, description(R"({"fonts": [{"file": "/dev/zero"}]})"), "in", "out.uir",
         "in: /fonts/0/file: cannot read \"/dev/zero\": a character device, not a regular file"},
        {"a font larger than the format holds", UIRC,
         both(sparse("big.fnt", 65536), description(R"({"fonts": [{"file": "big.fnt"}]})")), "in", "out.uir",
         "in: /fonts/0/file: cannot read \"big.fnt\": larger than 65535 bytes"},
        {"a font that is a FIFO", UIRC, both(fifo_named("f.fnt"), description(R"({"fonts": [{"file": "f.fnt"}]})")),
         "in", "out.uir", "in: /fonts/0/file: cannot read \"f.fnt\": a FIFO, not a regular file"},
        {"a font that is a folder", UIRC, both(folder, description(R"({"fonts": [{"file": "pictures"}]})")), "in",
         "out.uir", "in: /fonts/0/file: cannot read \"pictures\": a folder, not a regular file"},
        {"an empty font path", UIRC, description(R"({"fonts": [{"file": ""}]})"), "in", "out.uir",
         "in: /fonts/0/file: expected a file name"},
        {"a description nested 100000 deep", UIRC, description(std::string(100000, '[') + std::string(100000, ']')),
         "in", "out.uir", "in: nested deeper than 64 arrays and objects"},
        {"objects nested 100000 deep", UIRC,
         description([] {
             std::string text;
             for (int i = 0; i < 100000; ++i) text += R"({"panels": )";
             return text + "1" + std::string(100000, '}');
         }()),
         "in", "out.uir", "in: nested deeper than 64 arrays and objects"},
        {"a description that opens 1000000 arrays and never closes them", UIRC, description(std::string(1000000, '[')),
         "in", "out.uir", "in: nested deeper than 64 arrays and objects"},
        {"a number of 400 digits below zero", UIRC, description(R"({"version": -)" + std::string(400, '9') + "}"), "in",
         "out.uir", "in:1:13: the number -9999999999999999999... is beyond the range of a double"},
        {"an exponent of 24 digits", UIRC, description(R"({"version": 1e)" + std::string(24, '9') + "}"), "in",
         "out.uir", "in:1:13: the number 1e999999999999999999... is beyond the range of a double"},
        {"a description that is a FIFO", UIRC, fifo, "in", "out.uir", "in: cannot be read: a FIFO, not a regular file"},
        {"a huge description", UIRC, sparse("in", (32u << 20) + 1), "in", "out.uir",
         "in: cannot be read: larger than 32 MiB"},
        {"/dev/zero as the description", UIRC, nullptr, "/dev/zero", "out.uir",
         "/dev/zero: cannot be read: a character device, not a regular file"},
        {"an output in a missing folder", UIRC, description("{}"), "in", "missing/out.uir",
         "missing/out.uir: cannot be written: "},
        {"a resource file that is a FIFO", UIRDUMP, fifo, "in", "out.json",
         "in: a FIFO, not a regular file (FileReadFailed, -20)"},
        {"a resource file larger than the kit reads", UIRDUMP, sparse("in", (16u << 20) + 1), "in", "out.json",
         "in: larger than 16 MiB (OutOfMemory, -12)"},
        {"/dev/zero as the resource file", UIRDUMP, nullptr, "/dev/zero", "out.json",
         "/dev/zero: a character device, not a regular file (FileReadFailed, -20)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (c.make) c.make(dir_);
        EXPECT_EQ(run("cd '" + dir_.string() + "' && '" + c.program + "' " + c.input + " -o " + c.output + " >/dev/null"), 1);
        // The one line; a system's reason may end it.
        EXPECT_EQ(err_.rfind(c.message, 0), 0u) << err_;
        EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
        if (c.message.back() != ' ') {
            EXPECT_EQ(err_, c.message + "\n");
        }
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.rfind("out", 0) != 0 && name.rfind(".endplate-", 0) != 0) << name << " was left";
        }
    }
}

// No exception leaves a program's main: it ends with status 1 and one line
// that names the program; a body that returns gives its own status.
TEST(GuardedMain, AnExceptionEndsTheProgramWithOneLine) {
    struct Case {
        const char* name;
        std::function<int()> body;
        int status;
        std::string message;
    };
    // std::bad_alloc is a std::exception too, so its fixed wording shows that it is told apart
    // from the general case, where what() is printed. The thrown int has no text at all and gets a
    // general sentence.
    const Case cases[] = {
        {"a status", [] { return 3; }, 3, ""},
        {"out of memory", []() -> int { throw std::bad_alloc(); }, 1, "tool: out of memory\n"},
        {"an exception", []() -> int { throw std::runtime_error("the disk is on fire"); }, 1, "tool: the disk is on fire\n"},
        {"anything else", []() -> int { throw 42; }, 1, "tool: stopped by an unexpected error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        // The body runs inside the test process, so an exception that got out of guarded_main
        // would reach the test itself. Capturing starts before the call and is ended right after
        // it for each case.
        EXPECT_EQ(endplate::command_line::guarded_main("tool", c.body), c.status);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
    }
}

// The old spelling of the format version is refused, pointing to the new
// one, and nothing is written.
TEST_F(Tools, UircRefusesVersionWithAValue) {
    const std::string description = std::string(TOOLS_DATA) + "/every_control.json";
    for (const char* spelling : {" --version 4", " --version=4"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(run(std::string(UIRC) + " " + description + " -o " + at("a.uir") + spelling + " >" + at("stdout")), 2);
        EXPECT_TRUE(err_.starts_with("uirc: --version takes no value; the file format version is given with "
                                     "--format-version \"4\"\nusage: uirc "))
            << err_;
        EXPECT_EQ(slurp(at("stdout")), "");
        EXPECT_FALSE(fs::exists(at("a.uir")));
    }
}

// Every tool answers --help and --version without opening a window or
// reading a file, and refuses a bad option with the message and the usage.
TEST_F(Tools, HelpVersionAndBadOptionsOfEveryTool) {
    struct Program {
        const char* name;
        const char* path;
        const char* option_with_value;  // given without its value
        const char* first_unexpected;   // of the arguments "a b"
    };
    // The last field shows how many plain arguments a tool takes: "b" means that "a" was accepted
    // as the input, and "a" means that the tool takes none.
    const Program programs[] = {
        {"uirc", UIRC, "--format-version", "b"},
        {"uirdump", UIRDUMP, "--panel", "b"},
        {"uirview", UIRVIEW, "--menu-bar", "b"},
#ifdef FONTBAKE
        {"fontbake", FONTBAKE, "--display", "a"},
#endif
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        // No desktop to open a window on, and no headless script.
        const std::string program = "env -u DISPLAY -u WAYLAND_DISPLAY -u ENDPLATE_DISPLAY '" + std::string(p.path) + "'";
        const auto output = [&](const std::string& arguments) {
            // The run has to finish before its output is read. As two arguments of make_pair the
            // calls could happen in either order, so the status is kept in a variable first.
            const int status = run(program + " " + arguments + " >" + at("stdout"));
            return std::make_pair(status, slurp(at("stdout")));
        };
        // The help text is kept because -h must print the same, and because each refusal below
        // must end with it.
        const auto [help_status, help] = output("--help");
        EXPECT_EQ(help_status, 0);
        EXPECT_TRUE(help.starts_with(std::string("usage: ") + p.name + " ")) << help;
        EXPECT_NE(help.find("--version"), std::string::npos) << help;
        EXPECT_EQ(err_, "");
        EXPECT_EQ(output("-h"), std::make_pair(0, help));
        EXPECT_EQ(output("--version"), std::make_pair(0, std::string(p.name) + " " + endplate::version + "\n"));
        EXPECT_EQ(err_, "");

        struct Bad {
            std::string arguments;
            std::string message;
        };
        // The option comes last on its line so that nothing can be taken for its value. The test
        // makes none of the files named here; the arguments alone must lead to the refusal.
        const Bad bad[] = {
            {"--frobnicate", "unknown option \"--frobnicate\""},
            {"-x", "unknown option \"-x\""},
            {std::string("a.json ") + p.option_with_value, std::string("option \"") + p.option_with_value + "\" needs a value"},
            {"a b", std::string("unexpected argument \"") + p.first_unexpected + "\""},
        };
        for (const Bad& b : bad) {
            SCOPED_TRACE(b.arguments);
            // A wrong command line gives 2, unlike the 1 of a failed job, and leaves standard
            // output empty so that a pipe never receives the usage as data.
            EXPECT_EQ(output(b.arguments), std::make_pair(2, std::string()));
            EXPECT_EQ(err_, std::string(p.name) + ": " + b.message + "\n" + help) << "the message, then the usage";
        }
    }
}

}  // namespace
