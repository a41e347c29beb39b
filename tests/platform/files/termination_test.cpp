#include "platform/files/termination.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "platform/files/files.h"
#include "platform/printing/hardcopy.h"
#include "tests/platform/file_kinds.h"

namespace endplate::platform {
namespace {

using test::TempDir;
using namespace std::chrono_literals;

// A spooler that records what it received, and "end" once its input ended.
std::vector<std::string> recording_spooler(const test::fs::path& record) {
    return {"sh", "-c", "cat > \"$0\"; echo end >> \"$0\"", record.string()};
}

// Something being written when the signal comes: made in the child, which
// then goes on "writing" until it is ended.
struct Writer {
    const char* name;
    std::function<std::shared_ptr<void>(const TempDir& dir)> start;
};

const std::vector<Writer>& writers() {
    static const std::vector<Writer> all{
        {"saving (a numbered file's temporary)",
         [](const TempDir& dir) -> std::shared_ptr<void> {
             auto temp = TemporaryFile::create(dir.path().string(), ".endplate-save-", nullptr);
             if (!temp || ::write(temp->fd(), "half", 4) != 4) std::_Exit(90);
             return std::make_shared<TemporaryFile>(std::move(*temp));
         }},
        {"printing to a file",
         [](const TempDir& dir) -> std::shared_ptr<void> {
             auto opened = OutputFile::open((dir / "page.ps").string(), ".endplate-print-");
             if (!std::holds_alternative<OutputFile>(opened)) std::_Exit(90);
             auto file = std::make_shared<OutputFile>(std::get<OutputFile>(std::move(opened)));
             const std::uint8_t half[] = {'%', '!'};
             if (file->write_some(half, 1s) != 2) std::_Exit(90);
             return file;
         }},
        {"printing to a spooler",
         [](const TempDir& dir) -> std::shared_ptr<void> {
             HardcopyProfile profile;
             profile.device_kind = DeviceKind::Spooler;
             profile.spooler = recording_spooler(dir / "record");
             std::shared_ptr<OutputSink> sink = open_device(profile);
             const std::uint8_t half[] = {'%', '!'};
             if (!sink || sink->write(half, 1s) != 2) std::_Exit(90);
             return sink;
         }},
        {"a first start writing the glyph cache",
         [](const TempDir& dir) -> std::shared_ptr<void> {
             auto temp = TemporaryFile::create(dir.path().string(), "glyphs-", nullptr);
             if (!temp || ::write(temp->fd(), "EPGLYPHS", 8) != 8) std::_Exit(90);
             return std::make_shared<TemporaryFile>(std::move(*temp));
         }},
    };
    return all;
}

constexpr int signals[] = {SIGTERM, SIGINT, SIGHUP};

// Runs `child` in a forked process and returns its wait status.
int in_child(const std::function<void()>& child) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        child();
        std::_Exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// What the writer left: no file but the record, and a record without "end".
void expect_nothing_left(const TempDir& dir) {
    // A spooler killed too late would still be writing its "end".
    std::this_thread::sleep_for(300ms);
    for (const std::string& name : dir.files()) EXPECT_EQ(name, "record") << "a temporary was left";
    if (test::fs::exists(dir / "record")) {
        EXPECT_EQ(test::contents(dir / "record").find("end"), std::string::npos)
            << "the spooler saw the end of its input";
    }
}

// Without a loop to take it, the signal removes every temporary, kills the
// spooler before its input ends, and the process dies of the signal.
TEST(TerminationSignal, WithoutALoopCleansUpAndEndsByTheSignal) {
    for (const Writer& w : writers()) {
        for (int sig : signals) {
            SCOPED_TRACE(std::string(w.name) + ", " + signal_name(sig));
            TempDir dir;
            const int status = in_child([&] {
                auto held = w.start(dir);
                ::kill(::getpid(), sig);
                std::this_thread::sleep_for(10s);  // still writing
            });
            ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
            EXPECT_EQ(WTERMSIG(status), sig);
            expect_nothing_left(dir);
        }
    }
}

// A loop that takes the signal sees it and ends the program its own way;
// if it does not, a second signal ends it at once, cleaned up.
TEST(TerminationSignal, ALoopSeesItAndASecondSignalEndsAStuckProgram) {
    for (int sig : signals) {
        SCOPED_TRACE(signal_name(sig));
        TempDir dir;
        const int seen = in_child([&] {
            TerminationLoop loop;
            auto held = writers()[0].start(dir);
            ::kill(::getpid(), sig);
            for (int i = 0; i < 200 && termination_signal() == 0; ++i) std::this_thread::sleep_for(10ms);
            const bool saw_it = termination_signal() == sig;
            held.reset();
            std::_Exit(saw_it ? 0 : 1);
        });
        ASSERT_TRUE(WIFEXITED(seen)) << "a loop's program is left to end by itself";
        EXPECT_EQ(WEXITSTATUS(seen), 0);

        const int stuck = in_child([&] {
            TerminationLoop loop;
            auto held = writers()[2].start(dir);
            ::kill(::getpid(), sig);
            std::this_thread::sleep_for(200ms);
            ::kill(::getpid(), sig);
            std::this_thread::sleep_for(10s);
        });
        ASSERT_TRUE(WIFSIGNALED(stuck));
        EXPECT_EQ(WTERMSIG(stuck), sig);
        expect_nothing_left(dir);
    }
}

std::size_t open_descriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : test::fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// A fork's child that catches the signals again keeps no copy of its
// parent's pipe: generation after generation, the descriptors stay as many.
TEST(TerminationSignal, AForksChildInstallsWithoutKeepingItsParentsPipe) {
    const int status = in_child([] {
        catch_termination_signals();
        const int grandchild = in_child([] {
            const std::size_t before = open_descriptors();
            catch_termination_signals();
            std::_Exit(open_descriptors() == before ? 0 : 1);
        });
        std::_Exit(WIFEXITED(grandchild) ? WEXITSTATUS(grandchild) : 2);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace endplate::platform
