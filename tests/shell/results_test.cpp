// Getting results out of the simulator: saved sweeps and sessions, read back
// by endplate-run and by Python, and the seeds that give each student a
// stream of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace endplate::shell::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A folder the test prepares before the program runs (a home with a
// profile, a place for dumps), removed afterwards.
class Folder {
public:
    Folder() {
        std::string t = (fs::temp_directory_path() / "endplate-results-XXXXXX").string();
        path_ = ::mkdtemp(t.data());
    }
    ~Folder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    void write(const fs::path& name, const std::string& text) const {
        fs::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name) << text;
    }

private:
    fs::path path_;
};

// The commands the tests give through the keys of the Kept sweeps menu. Each
// save answers with a message, dumped and then dismissed.
std::string save_sweeps(const std::string& dump) { return "key Ctrl+S\npasses 1\ndump " + dump + "\nkey Enter\npasses 1\n"; }
std::string save_session(const std::string& dump) { return "key Ctrl+E\npasses 1\ndump " + dump + "\nkey Enter\npasses 1\n"; }
// A bath ion through its dialog, with the menu's letter for it.
std::string set_ion(char letter, const std::string& value) {
    return std::string("key Alt+B\nkey ") + letter + "\nkey Enter\ntext " + value + "\nkey Tab\nkey Enter\n";
}

std::string message(const json& dump) {
    if (!dump.is_object() || dump["popups"].size() != 1) return "(no message): " + dump.dump().substr(0, 200);
    return dump["panels"].back()["controls"][0].value("value", "");
}

// A CSV table as the runner and the simulator write it: the comment lines,
// then the columns by name.
struct Table {
    std::vector<std::string> comments;
    std::vector<std::string> names;
    std::map<std::string, std::vector<std::string>> columns;
};

Table read_table(const std::string& text) {
    Table t;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#")) {
            t.comments.push_back(line);
            continue;
        }
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
            cells.push_back(line.substr(start, comma - start));
        cells.push_back(line.substr(start));
        if (t.names.empty()) {
            t.names = cells;
            continue;
        }
        for (std::size_t i = 0; i < cells.size() && i < t.names.size(); ++i) t.columns[t.names[i]].push_back(cells[i]);
    }
    return t;
}

// The comment line of one sweep ("# sweep2: ...").
std::string comment_of(const Table& t, const std::string& sweep) {
    for (const auto& c : t.comments)
        if (c.starts_with("# " + sweep + ":")) return c;
    return "";
}

std::string runner(const std::string& arguments) {
    const CommandRun r = run_command("'" ENDPLATE_RUN "' " + arguments);
    EXPECT_EQ(r.status, 0) << arguments << ": " << r.err;
    return r.out;
}

bool have_python() { return std::system("python3 -c 'import csv' >/dev/null 2>&1") == 0; }

class Results : public ::testing::Test {
protected:
    void TearDown() override {
        if (!run_.directory.empty() && !HasFailure()) fs::remove_all(run_.directory);
    }
    const ProgramRun& run(const std::string& script, const RunSetup& setup = {}) {
        if (!run_.directory.empty()) fs::remove_all(run_.directory);
        run_ = run_program(script, setup);
        return run_;
    }
    json dump(const std::string& name) { return read_dump(run_, name); }
    fs::path at(const std::string& name) const { return run_.directory / name; }
    ProgramRun run_;
};

// A session with everything a student does: a bath change, a drug, whole
// sweeps, two dialogs during one sweep, a keep, a sweep abandoned by the
// pulse dialog, a direct sweep. Its saved sweeps are the runner's sweeps of
// the saved session, value for value.
TEST_F(Results, SavedSweepsAreTheRunnersSweepsOfTheSavedSession) {
    auto& r = run(session(set_ion('c', "0.5") + "passes 1\n"
                          "key Alt+D\nkey t\nkey Enter\ntext 2e-07\nkey Tab\nkey Enter\npasses 1\n"
                          "key F2\npasses 850\n"
                          "key F2\npasses 200\n" + set_ion('m', "2") + "passes 100\n" + set_ion('p', "7") +
                          "passes 850\nkey F5\n"
                          "key F2\npasses 50\n"
                          "key F3\npasses 1\nkey Tab\ntext 5.0\nkey Tab\ntext 0.5\nkey Tab\nkey Enter\npasses 850\n" +
                          save_sweeps("sweeps.json") + save_session("session.json")));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(message(dump("sweeps.json")), "Sweeps saved in endplate-sweeps-001.csv");
    EXPECT_EQ(message(dump("session.json")), "Session saved in endplate-session-001.txt");

    const std::string session_text = slurp(at("endplate-session-001.txt"));
    EXPECT_TRUE(session_text.starts_with("# endplate session of Ada: 4 sweeps\nca=0.5\ntub=2e-07\nnerve\nnerve@"))
        << session_text;
    for (const char* word : {"\nmg=2\nresume@", "\nk=7\nresume\n", "\nnerve@", "\namp=5\ndur=0.5\ndirect\n"})
        EXPECT_NE(session_text.find(word), std::string::npos) << word << " in\n" << session_text;

    // The kept sweep 2 and the last sweep 4, as the runner writes them.
    const Table saved = read_table(slurp(at("endplate-sweeps-001.csv")));
    const Table replayed = read_table(runner("--csv --replay '" + at("endplate-session-001.txt").string() + "'"));
    EXPECT_EQ(saved.names, (std::vector<std::string>{"time_ms", "sweep2", "sweep4"}));
    EXPECT_EQ(replayed.names, (std::vector<std::string>{"time_ms", "sweep1", "sweep2", "sweep3", "sweep4"}));
    ASSERT_FALSE(saved.comments.empty());
    EXPECT_EQ(saved.comments.front(), replayed.comments.front());
    for (const std::string& name : {std::string("time_ms"), std::string("sweep2"), std::string("sweep4")}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(saved.columns.at(name).size(), 799u);
        EXPECT_EQ(saved.columns.at(name), replayed.columns.at(name));
        if (name != "time_ms") {
            EXPECT_EQ(comment_of(saved, name), comment_of(replayed, name));
        }
    }
    EXPECT_NE(comment_of(saved, "sweep2").find("; mg=2 at step "), std::string::npos) << comment_of(saved, "sweep2");
    EXPECT_TRUE(comment_of(saved, "sweep4").ends_with("amp=5 dur=0.5 direct")) << comment_of(saved, "sweep4");
    EXPECT_NE(comment_of(replayed, "sweep3").find("; amp=5 at step "), std::string::npos)
        << "the pulse dialog opened during sweep 3: " << comment_of(replayed, "sweep3");

    // Replayed as JSON, the traces are the same doubles to the last bit.
    std::istringstream lines(runner("--replay '" + at("endplate-session-001.txt").string() + "'"));
    int compared = 0;
    for (std::string line; std::getline(lines, line);) {
        const json sweep = json::parse(line);
        const std::string name = "sweep" + std::to_string(sweep["sweep"].get<int>());
        if (!saved.columns.contains(name)) continue;
        ASSERT_EQ(sweep["trace"].size(), 799u);
        for (std::size_t k = 0; k < 799; ++k) {
            const double from_csv = std::strtod(saved.columns.at(name)[k].c_str(), nullptr);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(sweep["trace"][k].get<double>()), std::bit_cast<std::uint64_t>(from_csv))
                << name << " step " << k;
        }
        ++compared;
    }
    EXPECT_EQ(compared, 2);

    if (!have_python()) GTEST_SKIP() << "python3 is not installed: the CSV was not read by its csv module";
    std::ofstream(at("check.py")) <<
        "import csv, sys\n"
        "lines = open(sys.argv[1], newline='').read().splitlines()\n"
        "comments = [l for l in lines if l.startswith('#')]\n"
        "rows = list(csv.DictReader(l for l in lines if not l.startswith('#')))\n"
        "assert len(comments) == 3, comments\n"
        "assert comments[0].startswith('# Endplate sweeps: membrane potential in mV'), comments[0]\n"
        "assert comments[1].startswith('# sweep2: na=120 k=5 ca=0.5 mg=1 tub=2e-07'), comments[1]\n"
        "assert list(rows[0].keys()) == ['time_ms', 'sweep2', 'sweep4'], rows[0].keys()\n"
        "assert len(rows) == 799 and rows[0]['time_ms'] == '0.00' and rows[-1]['time_ms'] == '15.96'\n"
        "values = [float(r[c]) for r in rows for c in ('sweep2', 'sweep4')]\n"
        "assert all(-100 < v < 80 for v in values)\n"
        "print('ok')\n";
    const CommandRun python = run_command("python3 '" + at("check.py").string() + "' '" +
                                          at("endplate-sweeps-001.csv").string() + "'");
    EXPECT_EQ(python.out, "ok\n") << python.err;
}

TEST_F(Results, EachSaveTakesTheNextNumberAndLeavesTheEarlierFiles) {
    auto& r = run(session("key F2\npasses 850\nkey F5\n" + save_sweeps("first.json") + save_session("first-session.json") +
                          "key F2\npasses 850\n" + save_sweeps("second.json") + save_session("second-session.json")));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(message(dump("second.json")), "Sweeps saved in endplate-sweeps-002.csv");
    EXPECT_EQ(message(dump("second-session.json")), "Session saved in endplate-session-002.txt");
    EXPECT_EQ(read_table(slurp(at("endplate-sweeps-001.csv"))).names, (std::vector<std::string>{"time_ms", "sweep1"}));
    EXPECT_EQ(read_table(slurp(at("endplate-sweeps-002.csv"))).names,
              (std::vector<std::string>{"time_ms", "sweep1", "sweep2"}));
    EXPECT_EQ(slurp(at("endplate-session-001.txt")), "# endplate session of Ada: 1 sweep\nnerve\nkeep\n");
    EXPECT_EQ(slurp(at("endplate-session-002.txt")), "# endplate session of Ada: 2 sweeps\nnerve\nkeep\nnerve\n");
}

TEST_F(Results, NothingToSaveIsSaidAndWritesNothing) {
    auto& r = run(session(save_sweeps("sweeps.json") + save_session("session.json")));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(message(dump("sweeps.json")), "No sweep to save yet: stimulate first.");
    EXPECT_EQ(message(dump("session.json")), "Nothing to save yet: the session holds no command.");
    for (const auto& entry : fs::directory_iterator(run_.directory))
        EXPECT_FALSE(entry.path().filename().string().starts_with("endplate-")) << entry.path();
}

// The current directory takes no file, and neither the documents folder nor
// the home folder is there to fall back on: both saves say why, and leave
// nothing anywhere.
TEST_F(Results, ASaveIntoAFolderThatTakesNoFilesReportsTheFailure) {
    Folder dumps;
    const std::string d = dumps.path().string() + "/";
    auto& r = run(session("key F2\npasses 850\n" + save_sweeps(d + "sweeps.json") + save_session(d + "session.json")),
                  RunSetup{"HOME=" + d + "missing\nXDG_DOCUMENTS_DIR=" + d + "missing", "", "/proc"});
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream sweeps_dump(d + "sweeps.json"), session_dump(d + "session.json");
    const std::string sweeps = message(json::parse(sweeps_dump, nullptr, false));
    const std::string session = message(json::parse(session_dump, nullptr, false));
    EXPECT_TRUE(sweeps.starts_with("Sweeps not saved: cannot make a file in /proc: ")) << sweeps;
    EXPECT_TRUE(session.starts_with("Session not saved: cannot make a file in /proc: ")) << session;
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(dumps.path())) left.push_back(entry.path().filename());
    for (const auto& entry : fs::directory_iterator(run_.directory)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"glyph-cache", "session.json", "session.script", "sweeps.json"}));
}

// A current directory that takes no file sends the saves to the documents
// folder, else the home folder; the message names the file as the student
// finds it: under the home folder from "~", and a path too long for the
// popup's 72 characters by its end.
TEST_F(Results, TheMessageNamesAFileSavedElsewhereAsTheStudentFindsIt) {
    Folder home, elsewhere;
    const fs::path documents = elsewhere.path() / std::string(60, 'd');
    fs::create_directories(documents);
    const std::string far = (documents / "endplate-sweeps-001.csv").string();
    struct Case {
        const char* name;
        std::string environment;
        fs::path file;
        std::string message;
    };
    const Case cases[] = {
        {"the home folder", "HOME=" + home.path().string(), home.path() / "endplate-sweeps-001.csv",
         "Sweeps saved in ~/endplate-sweeps-001.csv"},
        {"a documents folder with a long path",
         "HOME=" + home.path().string() + "\nXDG_DOCUMENTS_DIR=" + documents.string(), far,
         "Sweeps saved in ..." + far.substr(far.size() - (72 - 19))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder dumps;
        auto& r = run(session("key F2\npasses 850\n" + save_sweeps(dumps.path().string() + "/sweeps.json")),
                      RunSetup{c.environment, "", "/proc"});
        ASSERT_EQ(r.status, 0) << r.output;
        std::ifstream in(dumps.path() / "sweeps.json");
        EXPECT_EQ(message(json::parse(in, nullptr, false)), c.message);
        EXPECT_TRUE(fs::is_regular_file(c.file)) << c.file;
    }
}

// A seed from the command line or from the student's own profile starts the
// stream elsewhere, the command line winning; without one the stream is the
// one every start shares, which the runner draws without a seed too.
TEST_F(Results, SeedsFromTheCommandLineOrTheProfile) {
    struct Case {
        const char* name;
        const char* arguments;
        const char* profile;       // ~/.config/endplate/hardcopy.pro, or none
        const char* seed;          // the session's first line after the heading; empty for none
        const char* start_message;  // shown after the name prompt
    };
    const Case cases[] = {
        {"no seed", "", nullptr, "", nullptr},
        {"the command line", "--seed 7", nullptr, "7", nullptr},
        {"the student's own profile", "", "printer none\nseed 11\n", "11", nullptr},
        {"the command line wins", "--seed=7", "seed 11\n", "7", nullptr},
        {"a profile that cannot be read", "", "seed eleven\n", "",
         "No seed taken: hardcopy.pro:1: seed is a whole number below 2^64"},
    };
    std::map<std::string, double> quanta;  // the first sweep's quantal content by seed line
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder home;
        if (c.profile != nullptr) home.write(".config/endplate/hardcopy.pro", c.profile);
        // A message at the start comes after the name prompt.
        const std::string start = c.start_message != nullptr ? "passes 1\ndump start.json\nkey Enter\n" : "";
        auto& r = run("text Ada\nkey Enter\n" + start +
                          session("key F2\npasses 850\n" + save_sweeps("sweeps.json") + save_session("session.json"))
                              .substr(std::string("text Ada\nkey Enter\n").size()),
                      RunSetup{"HOME=" + home.path().string(), c.arguments, ""});
        ASSERT_EQ(r.status, 0) << r.output;
        if (c.start_message != nullptr) {
            EXPECT_EQ(message(dump("start.json")), c.start_message);
        }
        const std::string text = slurp(at("endplate-session-001.txt"));
        const std::string seed_line = std::string(c.seed).empty() ? "" : std::string("seed=") + c.seed + "\n";
        EXPECT_EQ(text, "# endplate session of Ada: 1 sweep\n" + seed_line + "nerve\n");

        // The same sweep as the runner's with the same seed.
        const std::string seed_option = std::string(c.seed).empty() ? "" : std::string("--seed ") + c.seed + " ";
        const Table saved = read_table(slurp(at("endplate-sweeps-001.csv")));
        const Table alone = read_table(runner("--csv " + seed_option + "nerve"));
        EXPECT_EQ(saved.columns.at("sweep1"), alone.columns.at("sweep1"));
        const json first = json::parse(runner("--replay '" + at("endplate-session-001.txt").string() + "'"));
        quanta[c.seed] = first["quantal_content"].get<double>();
    }
    ASSERT_EQ(quanta.size(), 3u);
    EXPECT_EQ(quanta[""], 45) << "the stream every start shares";
    EXPECT_NE(quanta["7"], quanta[""]);
    EXPECT_NE(quanta["11"], quanta[""]);
}

}  // namespace
}  // namespace endplate::shell::testing
