// Start-up of the simulator on the headless back-end to its first frame:
// the program is spawned with a script that quits at the first wait for
// input, and waited for. /bin/true is spawned in the same iterations, so
// that x_true (the program's time over /bin/true's) is measured side by
// side. Rows:
//   warm_cache: the glyph cache filled by an earlier start;
//   cold_cache: the cache removed before each start, which therefore
//               rasterises the fonts and writes the cache;
//   baseline:   only when ENDPLATE_BENCH_BASELINE names another endplate
//               program (an older build, with its zel.uir beside it), for a
//               before/after in one run.
// The in-process rows give the part of a start the fonts take: the fonts
// read from the cache (file, checks and decoding) and from the baked file.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/drawing/display.h"
#include "platform/drawing/font.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A folder for the script and the glyph cache, removed at exit.
struct Scratch {
    fs::path dir;
    fs::path script;
    fs::path cache;
    std::vector<std::string> environment;

    Scratch() {
        std::string t = (fs::temp_directory_path() / "endplate-startup-XXXXXX").string();
        dir = ::mkdtemp(t.data());
        script = dir / "quit.script";
        cache = dir / "glyph-cache";
        // The window closed, then Yes to the exit question.
        std::ofstream(script) << "quit\nkey Enter\n";
        // The caller's environment without the program's own settings.
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "ENDPLATE_", 9) != 0 && std::strncmp(*e, "XDG_CACHE_HOME=", 15) != 0)
                environment.emplace_back(*e);
        environment.push_back("ENDPLATE_DISPLAY=headless");
        environment.push_back("ENDPLATE_SCRIPT=" + script.string());
        environment.push_back("ENDPLATE_CACHE_DIR=" + cache.string());
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

// Spawns `program` and waits for it; its exit status, or -1.
int run(const std::string& program) {
    std::vector<char*> envp;
    for (std::string& e : scratch().environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_Start(benchmark::State& state, const std::string& program, bool cold) {
    if (!cold && run(program) != 0) state.SkipWithError("the program failed to start");
    double program_time = 0, true_time = 0;
    for (auto _ : state) {
        if (cold) fs::remove_all(scratch().cache);
        const auto t0 = Clock::now();
        const int status = run(program);
        const auto t1 = Clock::now();
        run("/bin/true");
        const auto t2 = Clock::now();
        if (status != 0) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(seconds(t1 - t0));
        program_time += seconds(t1 - t0);
        true_time += seconds(t2 - t1);
    }
    state.counters["true_ms"] = benchmark::Counter(true_time * 1e3 / static_cast<double>(state.iterations()));
    state.counters["x_true"] = true_time > 0 ? program_time / true_time : 0;
}

void BM_True(benchmark::State& state) {
    for (auto _ : state) {
        const auto t0 = Clock::now();
        run("/bin/true");
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
}

void BM_FontsFromTheCache(benchmark::State& state) {
    const auto display = *endplate::platform::display_by_name("640x480");
    const std::string cache = (scratch().dir / "in-process-cache").string();
    endplate::platform::GlyphCacheReport report;
    endplate::platform::FontSet::open_cached(display, "", cache, nullptr, nullptr, &report);
    for (auto _ : state) {
        auto set = endplate::platform::FontSet::open_cached(display, "", cache, nullptr, nullptr, &report);
        if (report.use != endplate::platform::GlyphCacheUse::Used) state.SkipWithError("the cache was not used");
        benchmark::DoNotOptimize(set);
    }
}

void BM_FontsFromTheBakedFile(benchmark::State& state) {
    const auto display = *endplate::platform::display_by_name("640x480");
    std::ifstream in(ENDPLATE_GLYPHS, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (auto _ : state) {
        auto set = endplate::platform::FontSet::from_glyph_file(bytes, display, nullptr);
        if (!set) state.SkipWithError("the baked file cannot be read");
        benchmark::DoNotOptimize(set);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string program = ENDPLATE_PROGRAM;
    auto unit = [](benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond); };
    unit(benchmark::RegisterBenchmark("BM_Start/true", BM_True));
    unit(benchmark::RegisterBenchmark("BM_Start/warm_cache", BM_Start, program, false));
    unit(benchmark::RegisterBenchmark("BM_Start/cold_cache", BM_Start, program, true));
    if (const char* baseline = std::getenv("ENDPLATE_BENCH_BASELINE"); baseline != nullptr && *baseline != '\0')
        unit(benchmark::RegisterBenchmark("BM_Start/baseline", BM_Start, std::string(baseline), true));
    benchmark::RegisterBenchmark("BM_FontsFromTheCache", BM_FontsFromTheCache)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FontsFromTheBakedFile", BM_FontsFromTheBakedFile)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
