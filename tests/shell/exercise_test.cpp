// Exercises and reopened sessions in the real program on the headless
// back-end: instructions, per-student streams, unknown drugs, the teacher's
// key against the student's files, and resuming work.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "experiment/exercise.h"
#include "program_runner.h"

namespace endplate::shell::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string exercises = EXERCISES_DIR;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Answers the name prompt and closes the instructions.
std::string opened(const std::string& body, const std::string& name = "Ada") {
    return "text " + name + "\nkey Enter\npasses 2\nkey Esc\npasses 2\n" + body + "\nkey Alt+X\npasses 1\nkey Enter\n";
}
const std::string save_sweeps = "key Ctrl+S\npasses 2\nkey Enter\npasses 2\n";
const std::string save_session = "key Ctrl+E\npasses 2\nkey Enter\npasses 2\n";
const std::string nerve_sweep = "key F2\npasses 850\n";

std::string argument(const fs::path& path) {
    std::string quoted(1, '\'');
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

// The table of a saved sweeps file without its '#' lines.
std::string rows(const std::string& csv) {
    std::string out;
    std::size_t at = 0;
    while (at < csv.size()) {
        const std::size_t end = csv.find('\n', at);
        const std::string line = csv.substr(at, end - at);
        if (!line.starts_with("#")) out += line + "\n";
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

class Exercises : public ::testing::Test {
protected:
    void TearDown() override {
        for (const ProgramRun& r : runs_) {
            if (!r.directory.empty() && !HasFailure()) fs::remove_all(r.directory);
        }
    }
    const ProgramRun& run(const std::string& script, const std::string& arguments) {
        runs_.push_back(run_program(script, RunSetup{"", arguments, ""}));
        return runs_.back();
    }
    std::deque<ProgramRun> runs_;  // references to earlier runs stay valid
};

TEST_F(Exercises, EachShippedExerciseOpensWithItsInstructions) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(exercises)) {
        SCOPED_TRACE(entry.path().filename().string());
        const run::ReadExercise read = run::parse_exercise(slurp(entry.path()));
        ASSERT_TRUE(read.exercise);
        const auto lines = run::instruction_lines(read.exercise->paragraphs);
        const ProgramRun& r = run("text Ada\nkey Enter\npasses 2\ndump open.json\nkey Esc\npasses 2\n"
                                  "key Alt+H\nkey e\nkey Enter\npasses 2\ndump again.json\nkey Esc\npasses 2\n"
                                  "key Alt+X\npasses 1\nkey Enter\n",
                                  argument(entry.path()));
        ASSERT_EQ(r.status, 0) << r.output;
        for (const char* dump : {"open.json", "again.json"}) {
            SCOPED_TRACE(dump);
            const json d = read_dump(r, dump);
            const json* panel = find_panel(d, read.exercise->title);
            ASSERT_NE(panel, nullptr) << "the instructions are shown with the exercise's title";
            std::string text;
            for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
            EXPECT_EQ((*find_control(*panel, 0))["value"], text) << "every line of the instructions";
        }
        ++count;
    }
    EXPECT_EQ(count, 5);

    // Without an exercise the Help item has nothing to show.
    const ProgramRun& plain = run(session("dump plain.json"), "");
    ASSERT_EQ(plain.status, 0) << plain.output;
    const json dump = read_dump(plain, "plain.json");
    const json& help = dump["menu_bar"]["menus"][6]["items"].back();
    EXPECT_EQ(help["command_id"], 1539);
    EXPECT_EQ(help["enabled"], false);
}

// A CSV table without its line naming the student as typed.
std::string without_student(const std::string& csv) {
    const std::size_t at = csv.find("\n# student: ");
    if (at == std::string::npos) return csv;
    return csv.substr(0, at) + csv.substr(csv.find('\n', at + 1));
}

// Each student's stream is their own; the runner gives any student's sweeps
// from the name, value for value.
TEST_F(Exercises, TheNameGivesTheStreamAndTheTeacherRegeneratesIt) {
    const fs::path low = fs::path(exercises) / "low-calcium-quanta.endplate";
    const std::string work = nerve_sweep + "key F5\n" + nerve_sweep + "key F5\n" + nerve_sweep + save_sweeps + save_session;
    const ProgramRun& ada = run(opened(work, "Ada Lovelace"), argument(low));
    const ProgramRun& again = run(opened(work, "  ada  LOVELACE"), argument(low));
    const ProgramRun& bob = run(opened(work, "Bob"), argument(low));
    for (const ProgramRun* r : {&ada, &again, &bob}) ASSERT_EQ(r->status, 0) << r->output;
    const std::string ada_csv = slurp(ada.directory / "endplate-sweeps-001.csv");
    ASSERT_NE(ada_csv.find("# sweep3: na=120 k=5 ca=0.5 mg=2 "), std::string::npos) << ada_csv;
    EXPECT_NE(ada_csv.find("\n# exercise: low-calcium-quanta.endplate\n"), std::string::npos) << ada_csv;
    EXPECT_EQ(without_student(slurp(again.directory / "endplate-sweeps-001.csv")), without_student(ada_csv));
    EXPECT_NE(rows(slurp(bob.directory / "endplate-sweeps-001.csv")), rows(ada_csv));

    const CommandRun key = run_command("'" ENDPLATE_RUN "' --exercise " + argument(low) +
                                       " --student 'Ada Lovelace' --csv 'nerve*3'");
    ASSERT_EQ(key.status, 0) << key.err;
    EXPECT_EQ(without_student(key.out), without_student(ada_csv)) << "the runner gives the student's sweeps";
    const CommandRun replayed = run_command("'" ENDPLATE_RUN "' --exercise " + argument(low) + " --replay " +
                                            argument(ada.directory / "endplate-session-001.txt") + " --csv");
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.err, "") << "the session's seed is the one the student's name gives";
    EXPECT_TRUE(replayed.out == ada_csv) << "the submitted session replays to the student's sweeps";

    // --seed wins over the exercise's stream.
    const ProgramRun& seeded = run(opened(save_session + nerve_sweep + save_session), "--seed 77 " + argument(low));
    ASSERT_EQ(seeded.status, 0) << seeded.output;
    const std::string text = slurp(seeded.directory / "endplate-session-002.txt");
    EXPECT_NE(text.find("\nseed=77\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("derived-seed"), std::string::npos) << text;
}

// The unknown is nowhere but as its letter: not in the dialog, the status
// box or the saved files; the teacher's key shows it.
TEST_F(Exercises, AnUnknownDrugIsOnlyItsLetter) {
    const ProgramRun& setup = run("", "--version");
    const fs::path file = setup.directory / "curare.endplate";
    std::ofstream(file) << "# endplate exercise 1\ntitle Which drug?\nseed 12\nunknown X tubocurarine 1e-6\n"
                           "instructions\nFind X.\nend\n";
    const std::string tub_dialog = "key Alt+D\nkey t\nkey Enter\npasses 1\n";
    const ProgramRun& r = run(opened(nerve_sweep + "key F5\ndump start.json\n" + tub_dialog + "dump dialog.json\n"
                                     "text 2e-07\nkey Tab\nkey Enter\npasses 2\ndump own.json\n" +
                                     nerve_sweep + "key F5\n" + save_sweeps + save_session +
                                     "key Alt+D\nkey w\nkey Enter\npasses 2\ndump washed.json\n" + tub_dialog +
                                     "dump washed-dialog.json\nkey Esc\npasses 2\n"),
                              argument(file));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(status_text(read_dump(r, "start.json")).substr(0, 16), "Ada (X applied)\n");
    const json dialog_dump = read_dump(r, "dialog.json");
    const json* dialog = find_panel(dialog_dump, "Drug concentration");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ((*find_control(*dialog, 4))["value"], "0.00e+0") << "the dialog shows the student's own part";
    const std::string own = status_text(read_dump(r, "own.json"));
    EXPECT_NE(own.find("TUB= 0.2uM"), std::string::npos) << own;
    EXPECT_TRUE(own.starts_with("Ada (X applied)\n")) << own;
    const std::string washed = status_text(read_dump(r, "washed.json"));
    EXPECT_TRUE(washed.starts_with("Ada\n")) << washed;
    const json washed_dump = read_dump(r, "washed-dialog.json");
    const json* washed_dialog = find_panel(washed_dump, "Drug concentration");
    ASSERT_NE(washed_dialog, nullptr);
    EXPECT_EQ((*find_control(*washed_dialog, 4))["value"], "0.00e+0");

    const std::string csv = slurp(r.directory / "endplate-sweeps-001.csv");
    const std::string saved = slurp(r.directory / "endplate-session-001.txt");
    for (const std::string* text : {&csv, &saved}) {
        EXPECT_NE(text->find("unknown=X"), std::string::npos) << *text;
        for (const char* secret : {"1e-06", "1.2e-06", "tubocurarine"}) {
            EXPECT_EQ(text->find(secret), std::string::npos) << secret << " in\n" << *text;
        }
    }
    EXPECT_NE(csv.find("# sweep2: na=120 k=5 ca=2 mg=1 tub=2e-07 "), std::string::npos) << csv;

    // The teacher's key: the real drug, the same sweeps.
    const std::string session_file = argument(r.directory / "endplate-session-001.txt");
    const CommandRun refused = run_command("'" ENDPLATE_RUN "' --replay " + session_file);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("replay it with --exercise curare.endplate"), std::string::npos) << refused.err;
    const CommandRun key = run_command("'" ENDPLATE_RUN "' --exercise " + argument(file) + " --replay " +
                                       session_file + " --csv");
    ASSERT_EQ(key.status, 0) << key.err;
    EXPECT_NE(key.out.find("# sweep2: na=120 k=5 ca=2 mg=1 tub=1.2e-06 "), std::string::npos) << key.out;
    EXPECT_TRUE(rows(key.out) == rows(csv)) << "the key's sweeps are the student's";
}

// A saved session opened again replays to where it stopped, with its own
// seed whatever name is typed, and going on gives what one sitting gives.
TEST_F(Exercises, AReopenedSessionGoesOnWhereItStopped) {
    const fs::path low = fs::path(exercises) / "low-calcium-quanta.endplate";
    const std::string calcium = "key Alt+B\nkey c\nkey Enter\ntext 1\nkey Tab\nkey Enter\npasses 2\n";
    const std::string first = nerve_sweep + "key F5\n" + calcium + "key F2\npasses 300\nkey F5\npasses 600\n";
    const std::string then = nerve_sweep + "key F5\nkey F2\npasses 200\n";
    const ProgramRun& part = run(opened(first + "dump stopped.json\n" + save_session), argument(low));
    ASSERT_EQ(part.status, 0) << part.output;
    const fs::path saved = part.directory / "endplate-session-001.txt";
    const ProgramRun& resumed =
        run("text Zed\nkey Enter\npasses 2\nkey Esc\npasses 2\ndump resumed.json\n" + then + save_sweeps + save_session +
                "key Alt+X\npasses 1\nkey Enter\n",
            argument(saved));
    const ProgramRun& whole = run(opened(first + then + save_sweeps + save_session), argument(low));
    ASSERT_EQ(resumed.status, 0) << resumed.output;
    ASSERT_EQ(whole.status, 0) << whole.output;

    const json stopped = read_dump(part, "stopped.json");
    const json back = read_dump(resumed, "resumed.json");
    EXPECT_EQ(readout(back), readout(stopped)) << "the last sweep ends where it did";
    for (int control : {0, 3}) {
        SCOPED_TRACE(control);
        EXPECT_EQ(main_control(back, control), main_control(stopped, control));
    }
    EXPECT_EQ(status_text(back).substr(status_text(back).find('\n')),
              status_text(stopped).substr(status_text(stopped).find('\n')));

    // The name typed at the prompt heads the files; all else is the same.
    EXPECT_EQ(without_student(slurp(resumed.directory / "endplate-sweeps-001.csv")),
              without_student(slurp(whole.directory / "endplate-sweeps-001.csv")));
    const std::string a = slurp(resumed.directory / "endplate-session-001.txt");
    const std::string b = slurp(whole.directory / "endplate-session-001.txt");
    const auto after_heading = [](const std::string& text) { return text.substr(text.find("\nexercise ")); };
    EXPECT_EQ(after_heading(a), after_heading(b));
    EXPECT_NE(a.find("\nstudent Ada\n"), std::string::npos) << "the session keeps the student whose seed it has";
}

TEST_F(Exercises, BadFilesAreRefusedWithTheirLine) {
    const ProgramRun& setup = run("", "--version");
    const fs::path dir = setup.directory;
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    ::mkfifo((dir / "fifo").c_str(), 0600);
    fs::create_directory(dir / "folder");
    struct Case {
        const char* name;
        std::string file;
        std::string says;
    };
    const Case cases[] = {
        {"a bad statement", write("bad.endplate", "# endplate exercise 1\ntitle T\ncolour red\n"),
         "bad.endplate:3: \"colour\" is not a statement"},
        {"a value the dialog refuses", write("big.endplate", "# endplate exercise 1\ntitle T\nstart tub=1\n"),
         "big.endplate:3: \"tub=1\": tubocurarine must lie between 0 and 0.001 mol/l"},
        {"a character the screen lacks",
         write("arrow.endplate", "# endplate exercise 1\ntitle T \u2192 U\ninstructions\nx\nend\n"),
         "arrow.endplate:2: the character U+2192 cannot be shown"},
        {"binary", write("binary.endplate", std::string("# endplate exercise 1\n\x01\x02", 24)),
         "binary.endplate:2: a control character"},
        {"neither", write("notes.txt", "shopping list\n"), "notes.txt:1: neither an exercise"},
        {"a folder", (dir / "folder").string(), "folder: cannot be read: "},
        {"a FIFO", (dir / "fifo").string(), "fifo: cannot be read: a FIFO"},
        {"a session without its exercise",
         write("lost.txt", "# endplate session of Ada: 1 sweep\nexercise gone.endplate\nunknown=X\nnerve\n"),
         "lost.txt:3: the session applies unknown X of the exercise \"gone.endplate\""},
        {"a bad session", write("session.txt", "# endplate session\nk=0.001\n"),
         "session.txt:2: \"k=0.001\": potassium must lie between"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun& r = run("", "'" + c.file + "'");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.output.find("endplate: " + (dir / "").string() + c.says), 0u) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << "one line";
    }

    // A menu item the menu bar lacks is told once the menu bar is there.
    const std::string locked = write("locked.endplate", "# endplate exercise 1\ntitle T\ndisable 4242\n"
                                                        "instructions\nx\nend\n");
    const ProgramRun& r = run("text Ada\nkey Enter\npasses 2\n", "'" + locked + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("locked.endplate:3: the menu bar has no item of command id 4242"), std::string::npos)
        << r.output;
}

}  // namespace
}  // namespace endplate::shell::testing
