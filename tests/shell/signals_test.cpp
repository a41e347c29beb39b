// Termination signals (kill, Ctrl+C in the terminal, a closed terminal)
// against the whole program: it ends with status 0, saves a session with
// unsaved sweeps, halts a printout with its spooler stopped before the end
// of the page, and leaves no temporary file.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "program_runner.h"

namespace endplate::shell::testing {
namespace {

namespace fs = std::filesystem;

const char* const signal_names[] = {"TERM", "INT", "HUP"};

// A folder of the test's own, for the user's profile and the spooler.
struct Folder {
    Folder() {
        std::string t = (fs::temp_directory_path() / "endplate-signals-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

// The files of `dir` that a writer leaves only when it is cut short.
std::vector<std::string> temporaries(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(".endplate-") || (name.starts_with("glyphs-") && !name.ends_with(".cache")))
            found.push_back(name);
    }
    return found;
}

// The spooler signals the program while the page is being written to it,
// then records what it receives and "end" once its input ends.
TEST(Signals, HeadlessPrintingIsHaltedTheSpoolerStoppedAndTheSessionSaved) {
    for (const char* sig : signal_names) {
        SCOPED_TRACE(sig);
        Folder own;
        const fs::path spooler = own.path / "spool.sh";
        std::ofstream(spooler) << "#!/bin/sh\nkill -" << sig << " $PPID\nsleep 1\ncat > \"$1\"\necho end >> \"$1\"\n";
        fs::permissions(spooler, fs::perms::owner_all);
        fs::create_directories(own.path / "config/endplate");
        std::ofstream(own.path / "config/endplate/hardcopy.pro")
            << "printer postscript\ndevice spooler " << spooler.string() << " " << (own.path / "record").string()
            << "\n";

        const ProgramRun r =
            run_program(session("key F2\npasses 850\nkey Alt+P\npasses 4000"),
                        RunSetup{"XDG_CONFIG_HOME=" + (own.path / "config").string(), "", ""});
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(std::string("ended by SIG") + sig), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("the session was saved in " + (r.directory / "endplate-session-001.txt").string()),
                  std::string::npos)
            << r.output;
        EXPECT_NE(slurp(r.directory / "endplate-session-001.txt").find("nerve"), std::string::npos);
        sleep(2);  // a spooler left running would reach its end by now
        EXPECT_EQ(slurp(own.path / "record").find("end"), std::string::npos) << "the spooler saw the end of the page";
        EXPECT_EQ(temporaries(r.directory), std::vector<std::string>{});
        if (!::testing::Test::HasFailure()) fs::remove_all(r.directory);
    }
}

// The program started with `variables` added to the environment, in `dir`,
// its output into `output`, with the signals at their defaults (a shell
// would start it in the background with SIGINT ignored).
pid_t start_program(const std::vector<std::string>& variables, const fs::path& dir, const fs::path& output) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.insert(env.end(), variables.begin(), variables.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        char* argv[] = {const_cast<char*>(ENDPLATE_PROGRAM), nullptr};
        ::execve(ENDPLATE_PROGRAM, argv, envp.data());
        ::_exit(127);
    }
    return pid;
}

// Its wait status, or -1 when it has not ended within 20 s (it is then killed).
int wait_for(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 2000; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

constexpr int signals[] = {SIGTERM, SIGINT, SIGHUP};

// Idle in the window (on SDL's dummy driver) at the name prompt: the signal
// ends the program at once with status 0 instead of asking whether to exit.
TEST(Signals, TheWindowProgramEndsWithStatusZeroWithoutAsking) {
    for (int sig : signals) {
        SCOPED_TRACE(strsignal(sig));
        Folder own;
        const pid_t pid = start_program({"SDL_VIDEODRIVER=dummy", "DISPLAY=:endplate-test",
                                         "ENDPLATE_GLYPH_FILE=" ENDPLATE_GLYPHS, "HOME=" + own.path.string()},
                                        own.path, own.path / "output");
        ::sleep(2);
        ::kill(pid, sig);
        const int status = wait_for(pid);
        const std::string output = slurp(own.path / "output");
        if (output.find("cannot open the display") != std::string::npos) GTEST_SKIP() << output;
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << ": " << output;
        EXPECT_EQ(WEXITSTATUS(status), 0) << output;
        EXPECT_NE(output.find("ended by SIG"), std::string::npos) << output;
        EXPECT_EQ(output.find("saved"), std::string::npos) << "no sweep to save: " << output;
    }
}

// A first start killed at any moment, rasterising or writing its glyph
// cache, leaves either the whole cache file or none.
TEST(Signals, AFirstStartLeavesNoPartOfTheGlyphCache) {
    for (int sig : signals) {
        for (int delay_ms : {0, 20, 50, 100}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + " after " + std::to_string(delay_ms) + " ms");
            Folder own;
            std::ofstream(own.path / "s.script") << "passes 100000\n";
            const std::string dir = own.path.string();
            const pid_t pid = start_program({"HOME=" + dir, "ENDPLATE_DISPLAY=headless",
                                             "ENDPLATE_SCRIPT=" + dir + "/s.script",
                                             "ENDPLATE_CACHE_DIR=" + dir + "/cache"},
                                            own.path, own.path / "output");
            ::usleep(static_cast<useconds_t>(delay_ms) * 1000);
            ::kill(pid, sig);
            EXPECT_NE(wait_for(pid), -1);
            EXPECT_EQ(temporaries(own.path), std::vector<std::string>{});
        }
    }
}

}  // namespace
}  // namespace endplate::shell::testing
