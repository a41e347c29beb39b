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

// The message of a file saved at `path`, which lies outside the home
// folder: named whole, or by its end when the popup's 72 characters cannot
// hold it.
std::string saved_in(const std::string& what, const fs::path& path) {
    const std::string lead = what + " saved in ";
    const std::string p = path.string();
    return lead.size() + p.size() <= 72 ? lead + p : lead + "..." + p.substr(p.size() - (72 - lead.size() - 3));
}

std::string message(const json& dump) {
    if (!dump.is_object() || dump["popups"].size() != 1) return "(no message): " + dump.dump().substr(0, 200);
    return dump["panels"].back()["controls"][0].value("value", "");
}


// The comment line of one sweep ("# sweep2: ...").
std::string comment_of(const Table& t, const std::string& sweep) {
    for (const auto& c : t.comments)
        if (c.starts_with("# " + sweep + ":")) return c;
    return "";
}

bool have_python() { return std::system("python3 -c 'import csv' >/dev/null 2>&1") == 0; }

using Results = ProgramTest;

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
    EXPECT_EQ(message(dump("sweeps.json")), saved_in("Sweeps", at("endplate-sweeps-001.csv")));
    EXPECT_EQ(message(dump("session.json")), saved_in("Session", at("endplate-session-001.txt")));

    const std::string session_text = slurp(at("endplate-session-001.txt"));
    EXPECT_TRUE(session_text.starts_with("# endplate session 2\n# of Ada: 4 sweeps\nca=0.5\ntub=2e-07\nnerve\nnerve@"))
        << session_text;
    for (const char* word : {"\nmg=2\nresume@", "\nk=7\nresume\n", "\nnerve@", "\namp=5\ndur=0.5\ndirect\n"})
        EXPECT_NE(session_text.find(word), std::string::npos) << word << " in\n" << session_text;

    // The kept sweep 2 and the last sweep 4, as the runner writes them.
    const Table saved = read_table(slurp(at("endplate-sweeps-001.csv")));
    const Table replayed = read_table(runner("--csv --replay '" + at("endplate-session-001.txt").string() + "'"));
    EXPECT_EQ(saved.names, (std::vector<std::string>{"time_ms", "sweep2", "sweep4"}));
    EXPECT_EQ(replayed.names, (std::vector<std::string>{"time_ms", "sweep1", "sweep2", "sweep3", "sweep4"}));
    // The heading, the student and the seed alike.
    ASSERT_GE(saved.comments.size(), 3u);
    ASSERT_GE(replayed.comments.size(), 3u);
    EXPECT_EQ(saved.comments[1], "# student: Ada");
    EXPECT_EQ(saved.comments[2], "# seed: none (the stream every start shares)");
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(saved.comments[i], replayed.comments[i]);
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
        "assert len(comments) == 5, comments\n"
        "assert comments[0].startswith('# Endplate sweeps: membrane potential in mV'), comments[0]\n"
        "assert comments[1] == '# student: Ada', comments[1]\n"
        "assert comments[3].startswith('# sweep2: na=120 k=5 ca=0.5 mg=1 tub=2e-07'), comments[3]\n"
        "assert list(rows[0].keys()) == ['time_ms', 'sweep2', 'sweep4'], rows[0].keys()\n"
        "assert len(rows) == 799 and rows[0]['time_ms'] == '0.00' and rows[-1]['time_ms'] == '15.96'\n"
        "values = [float(r[c]) for r in rows for c in ('sweep2', 'sweep4')]\n"
        "assert all(-100 < v < 80 for v in values)\n"
        "print('ok')\n";
    const CommandRun python = run_command("python3 '" + at("check.py").string() + "' '" +
                                          at("endplate-sweeps-001.csv").string() + "'");
    EXPECT_EQ(python.out, "ok\n") << python.err;
}

// The name is typed in the screen's code page and saved in UTF-8, in the
// session and in the CSV table; the runner reads it back from the session.
TEST_F(Results, TheStudentsNameIsSavedInUtf8AndReadBack) {
    const std::string name = "Zo\u00eb \u00c5ngstr\u00f6m";
    auto& r = run(session("key F2\npasses 850\n" + save_sweeps("sweeps.json") + save_session("session.json"), name));
    ASSERT_EQ(r.status, 0) << r.output;
    const fs::path session_file = at("endplate-session-001.txt");
    EXPECT_EQ(slurp(session_file), "# endplate session 2\n# of " + name + ": 1 sweep\nnerve\n");
    const Table saved = read_table(slurp(at("endplate-sweeps-001.csv")));
    ASSERT_GE(saved.comments.size(), 2u);
    EXPECT_EQ(saved.comments[1], "# student: " + name);
    const Table replayed = read_table(runner("--csv --replay '" + session_file.string() + "'"));
    ASSERT_GE(replayed.comments.size(), 2u);
    EXPECT_EQ(replayed.comments[1], "# student: " + name);
    EXPECT_EQ(saved.columns, replayed.columns);

    if (!have_python()) GTEST_SKIP() << "python3 is not installed: the files were not read as UTF-8 by it";
    const CommandRun python = run_command(
        "python3 -c 'import sys; [open(f, encoding=\"utf-8\", errors=\"strict\").read() for f in sys.argv[1:]]; "
        "print(open(sys.argv[1], encoding=\"utf-8\").readlines()[1].strip())' '" +
        session_file.string() + "' '" + at("endplate-sweeps-001.csv").string() + "'");
    EXPECT_EQ(python.out, "# of " + name + ": 1 sweep\n") << python.err;
}

TEST_F(Results, EachSaveTakesTheNextNumberAndLeavesTheEarlierFiles) {
    auto& r = run(session("key F2\npasses 850\nkey F5\n" + save_sweeps("first.json") + save_session("first-session.json") +
                          "key F2\npasses 850\n" + save_sweeps("second.json") + save_session("second-session.json")));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(message(dump("second.json")), saved_in("Sweeps", at("endplate-sweeps-002.csv")));
    EXPECT_EQ(message(dump("second-session.json")), saved_in("Session", at("endplate-session-002.txt")));
    EXPECT_EQ(read_table(slurp(at("endplate-sweeps-001.csv"))).names, (std::vector<std::string>{"time_ms", "sweep1"}));
    EXPECT_EQ(read_table(slurp(at("endplate-sweeps-002.csv"))).names,
              (std::vector<std::string>{"time_ms", "sweep1", "sweep2"}));
    EXPECT_EQ(slurp(at("endplate-session-001.txt")), "# endplate session 2\n# of Ada: 1 sweep\nnerve\nkeep\n");
    EXPECT_EQ(slurp(at("endplate-session-002.txt")), "# endplate session 2\n# of Ada: 2 sweeps\nnerve\nkeep\nnerve\n");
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
    EXPECT_TRUE(sweeps.starts_with("Sweeps not saved in /proc: ")) << sweeps;
    EXPECT_TRUE(session.starts_with("Session not saved in /proc: ")) << session;
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(dumps.path())) left.push_back(entry.path().filename());
    for (const auto& entry : fs::directory_iterator(run_.directory)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"glyph-cache", "session.json", "session.script", "sweeps.json"}));
}

// Saved files go where the printouts go. A current directory that takes no
// file, or that is the home folder or the root (where a desktop menu starts
// the program), sends them to the documents folder, else the home folder; a
// profile whose printouts go to a folder of its own sends them there. The
// message names the file as the student finds it: under the home folder
// from "~", elsewhere whole (by its end when too long for the popup's 72
// characters), with a letter the screen's font lacks shown without its
// accent.
TEST_F(Results, SavesGoWhereThePrintoutsGoAndTheMessageNamesThemAsTheStudentFindsThem) {
    Folder home, elsewhere, config;
    const fs::path documents = elsewhere.path() / std::string(60, 'd');
    fs::create_directories(documents);
    fs::create_directories(home.path() / "Documents");
    fs::create_directories(home.path() / "\u0141\u00f3d\u017a");
    fs::create_directories(elsewhere.path() / "prints");
    fs::create_directories(elsewhere.path() / "pages");
    const std::string far = (documents / "endplate-sweeps-001.csv").string();
    const std::string h = "HOME=" + home.path().string();
    const std::string profile_here = "XDG_CONFIG_HOME=" + config.path().string();
    struct Case {
        const char* name;
        std::string environment;
        std::string profile;            // the user's hardcopy.pro; empty for none
        std::string working_directory;  // empty: the run's own folder, which takes files
        fs::path file;                  // relative: in the run's own folder
        std::string message;            // empty: the file named whole
    };
    const Case cases[] = {
        {"a current directory that takes no file: the home folder", h, "", "/proc",
         home.path() / "endplate-sweeps-001.csv", "Sweeps saved in ~/endplate-sweeps-001.csv"},
        {"a documents folder with a long path", h + "\nXDG_DOCUMENTS_DIR=" + documents.string(), "", "/proc", far,
         "Sweeps saved in ..." + far.substr(far.size() - (72 - 19))},
        {"started in the home folder: the documents folder",
         h + "\nXDG_DOCUMENTS_DIR=" + (home.path() / "Documents").string(), "", home.path().string(),
         home.path() / "Documents/endplate-sweeps-001.csv", "Sweeps saved in ~/Documents/endplate-sweeps-001.csv"},
        {"started in the home folder without a documents folder: the home folder", h, "", home.path().string(),
         home.path() / "endplate-sweeps-001.csv", "Sweeps saved in ~/endplate-sweeps-001.csv"},
        {"started from the root: named from ~, not from the root",
         h + "\nXDG_DOCUMENTS_DIR=" + (home.path() / "Documents").string(), "", "/",
         home.path() / "Documents/endplate-sweeps-001.csv", "Sweeps saved in ~/Documents/endplate-sweeps-001.csv"},
        {"a folder with letters the font lacks",
         h + "\nXDG_DOCUMENTS_DIR=" + (home.path() / "\u0141\u00f3d\u017a").string(), "", "/proc",
         // "Lódz": the dump writes each byte of the code page as the
         // character of that number, and 0xA2 is the code page's "ó".
         home.path() / "\u0141\u00f3d\u017a/endplate-sweeps-001.csv",
         "Sweeps saved in ~/L\u00a2dz/endplate-sweeps-001.csv"},
        {"a profile that numbers its printouts elsewhere", h + "\n" + profile_here,
         "printer postscript\ndevice numbered " + (elsewhere.path() / "prints/page-###.ps").string() + "\n", "",
         elsewhere.path() / "prints/endplate-sweeps-001.csv", ""},
        {"a profile that prints into a file elsewhere", h + "\n" + profile_here,
         "printer bitmap\ndevice file " + (elsewhere.path() / "pages/screen.png").string() + "\n", "",
         elsewhere.path() / "pages/endplate-sweeps-001.csv", ""},
        {"a profile with a spooler: the output folder", h + "\n" + profile_here,
         "printer postscript\ndevice spooler lpr -P office\n", "", "endplate-sweeps-001.csv", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(config.path() / "endplate");
        if (!c.profile.empty()) config.write("endplate/hardcopy.pro", c.profile);
        Folder dumps;
        auto& r = run(session("key F2\npasses 850\n" + save_sweeps(dumps.path().string() + "/sweeps.json")),
                      RunSetup{c.environment, "", c.working_directory});
        ASSERT_EQ(r.status, 0) << r.output;
        const fs::path file = c.file.is_absolute() ? c.file : at(c.file.string());
        std::ifstream in(dumps.path() / "sweeps.json");
        EXPECT_EQ(message(json::parse(in, nullptr, false)), c.message.empty() ? saved_in("Sweeps", file) : c.message);
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
        if (c.working_directory.empty() && c.file.is_absolute()) {
            EXPECT_FALSE(fs::exists(at("endplate-sweeps-001.csv"))) << "left in the working folder";
        }
        fs::remove(file);
    }
}

// Every message that names a long path keeps its reason whole: the path is
// shortened from its front.
TEST_F(Results, ALongPathIsShortenedFromItsFrontAndTheReasonStaysWhole) {
    Folder far, config;
    const fs::path deep = far.path() / std::string(60, 'd') / std::string(40, 'e');
    fs::create_directories(deep / "config/endplate");
    std::ofstream(deep / "config/endplate/hardcopy.pro") << std::string(64 * 1024 + 1, '#');
    config.write("endplate/hardcopy.pro", "printer postscript\ndevice numbered " + (deep / "missing/page-###.ps").string() + "\n");
    struct Message {
        const char* dump;
        std::string lead;
        std::string path;  // as the file system has it; outside the home folder, so shown whole
        std::string tail;
    };
    struct Case {
        const char* name;
        std::string environment;
        std::string script;
        std::vector<Message> messages;
    };
    const std::string profile = (deep / "config/endplate/hardcopy.pro").string();
    const std::string missing = (deep / "missing").string();
    const Case cases[] = {
        {"a profile too large, at a long path", "XDG_CONFIG_HOME=" + (deep / "config").string(),
         "text Ada\nkey Enter\npasses 1\ndump start.json\nkey Enter\npasses 1\n"
         "key Alt+P\npasses 5\ndump print.json\nkey Enter\npasses 1\nkey Alt+X\npasses 1\nkey Enter\n",
         {{"start.json", "No seed taken: ", profile, ": larger than 64 KiB"},
          {"print.json", "ERROR: ", profile, ": larger than 64 KiB"}}},
        {"saves into a long folder that is missing", "XDG_CONFIG_HOME=" + config.path().string(),
         session("key F2\npasses 850\n" + save_sweeps("sweeps.json") + save_session("session.json")),
         {{"sweeps.json", "Sweeps not saved in ", missing, ": No such file or directory"},
          {"session.json", "Session not saved in ", missing, ": No such file or directory"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& r = run(c.script, RunSetup{c.environment, "", ""});
        ASSERT_EQ(r.status, 0) << r.output;
        for (const Message& m : c.messages) {
            SCOPED_TRACE(m.dump);
            const std::string shown = message(dump(m.dump));
            EXPECT_LE(shown.size(), 72u) << shown;
            ASSERT_TRUE(shown.starts_with(m.lead + "...")) << shown;
            ASSERT_TRUE(shown.ends_with(m.tail)) << shown;
            const std::string kept = shown.substr(m.lead.size() + 3, shown.size() - m.lead.size() - 3 - m.tail.size());
            EXPECT_GE(kept.size(), 16u) << shown;
            EXPECT_TRUE(m.path.ends_with(kept)) << "\"" << kept << "\" is not the end of " << m.path;
        }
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
        const char* start_message;  // how the message shown after the name prompt ends
    };
    const Case cases[] = {
        {"no seed", "", nullptr, "", nullptr},
        {"the command line", "--seed 7", nullptr, "7", nullptr},
        {"the student's own profile", "", "printer none\nseed 11\n", "11", nullptr},
        {"the command line wins", "--seed=7", "seed 11\n", "7", nullptr},
        {"a profile that cannot be read", "", "seed eleven\n", "",
         "/hardcopy.pro:1: seed is a whole number below 2^64"},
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
            // The profile is named by its path, shortened from its front.
            const std::string shown = message(dump("start.json"));
            EXPECT_TRUE(shown.starts_with("No seed taken: ") && shown.ends_with(c.start_message)) << shown;
        }
        const std::string text = slurp(at("endplate-session-001.txt"));
        const std::string seed_line = std::string(c.seed).empty() ? "" : std::string("seed=") + c.seed + "\n";
        EXPECT_EQ(text, "# endplate session 2\n# of Ada: 1 sweep\n" + seed_line + "nerve\n");

        // The same sweep as the runner's with the same seed.
        const std::string seed_option = std::string(c.seed).empty() ? "" : std::string("--seed ") + c.seed + " ";
        const Table saved = read_table(slurp(at("endplate-sweeps-001.csv")));
        const Table alone = read_table(runner("--csv " + seed_option + "nerve"));
        EXPECT_EQ(saved.columns.at("sweep1"), alone.columns.at("sweep1"));
        ASSERT_EQ(saved.comments.size(), 4u);
        EXPECT_EQ(saved.comments[2], std::string(c.seed).empty() ? "# seed: none (the stream every start shares)"
                                                                 : std::string("# seed: ") + c.seed);
        EXPECT_EQ(saved.comments[2], alone.comments[1]) << "the runner's seed line";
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
