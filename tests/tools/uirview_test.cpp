// uirview run on the headless back-end with the simulator's own resource file.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ViewRun {
    int status = -1;
    std::string out;
};

// Runs uirview with `arguments` and, on the headless back-end, `script`.
ViewRun uirview(const std::string& arguments, const std::string& script) {
    std::string t = (fs::temp_directory_path() / "endplate-uirview-XXXXXX").string();
    fs::path dir = ::mkdtemp(t.data());
    std::ofstream(dir / "view.script") << script;
    std::string command = "cd '" + dir.string() + "' && ENDPLATE_DISPLAY=headless ENDPLATE_SCRIPT=view.script ENDPLATE_CACHE_DIR=glyph-cache '" UIRVIEW
                          "' " + arguments + " 2>&1";
    ViewRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    fs::remove_all(dir);
    return run;
}

const std::string zel = "'" ZEL_UIR "'";

TEST(Uirview, PrintsControlEventsWithTheirValuesAndMenuChoices) {
    // The direct-stimulation dialog and the simulator's menu bar: Tab to the
    // amplitude, type 3.5, Tab on to the duration and back round to the
    // button, press it; then the nerve stimulus by its shortcut.
    ViewRun r = uirview(zel + " --panel 3 --menu-bar 0",
                    "key Tab\ntext 3.5\nkey Tab\nkey Tab\nkey Enter\nkey F2\npasses 2\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("event 1 0\nvalue 1 0 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("event 9999 1\n"), std::string::npos) << r.out;
    EXPECT_LT(r.out.find("event 1 0\n"), r.out.find("event 9999 1\n"));
}

TEST(Uirview, ALoadFailureNamesTheError) {
    ViewRun bad_id = uirview(zel + " --panel 12", "");
    EXPECT_EQ(bad_id.status, 1);
    EXPECT_NE(bad_id.out.find("uirview: " ZEL_UIR ": the file holds no panel 12 (its panels: 0 to 8) (ResourceIdOutOfRange, -24)\n"),
              std::string::npos)
        << bad_id.out;
    ViewRun missing = uirview("no-such-file.uir --panel 0", "");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("uirview: no-such-file.uir: No such file or directory (FileOpenFailed, -19)\n"),
              std::string::npos)
        << missing.out;
}

TEST(Uirview, HowTheInputEndsDecidesTheExitStatus) {
    struct Case {
        const char* name;
        std::string script;
        int status;
        const char* output;  // how the output starts
    };
    const Case cases[] = {
        {"the script ends", "key Tab\n", 0, ""},
        {"the window closes", "quit\nkey Tab\n", 0, ""},
        {"a screenshot that cannot be written", "screenshot no/such/dir.png\n", 2, "endplate: view.script:1: "},
        {"a script line that cannot be read", "kye Tab\n", 2, "endplate: view.script:1: unknown command \"kye\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewRun r = uirview(zel + " --panel 3", c.script);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(r.out.rfind(c.output, 0), 0u) << r.out;
        EXPECT_EQ(r.out.find("uirview:"), std::string::npos) << r.out;
    }
}

}  // namespace
