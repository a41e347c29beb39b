// Exercises in the runner: unknown drugs in the model and in what is saved,
// and the teacher's key (--exercise, --student, --class).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "experiment/exercise.h"
#include "experiment/formats.h"
#include "experiment/shortest_decimal.h"

namespace endplate::run {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<KeptSweep> run_kept(const std::string& text, const RunOptions& options = {}, std::uint64_t seed = 5) {
    model::JunctionModel model;
    model::init_model(model);
    model::seed_random_stream(model.random, seed);
    Conditions conditions = start_up_conditions();
    SweepKeeper keeper;
    const ParsedProtocol protocol = parse_protocol(text);
    EXPECT_TRUE(protocol.ok()) << protocol.error.what;
    run_protocol(model, conditions, protocol, keeper, options);
    return keeper.sweeps;
}

std::string csv_of(const std::vector<KeptSweep>& sweeps) {
    std::string text;
    Output out(text);
    write_csv(out, sweeps);
    out.flush();
    return text;
}

// The hidden amount is added to the student's own value in the model, named
// only by its letter in what is written, and washed out with the drugs.
TEST(UnknownDrug, AddsToTheOwnValueAndWashesOut) {
    const UnknownDrug unknowns[] = {{'X', Action::set_tubocurarine, 1e-6}, {'Y', Action::set_neostigmine, 3e-7}};
    const RunOptions options{unknowns, false};
    const auto hidden = run_kept("tub=2e-7 unknown=X nerve reset-drugs nerve", options);
    ASSERT_EQ(hidden.size(), 2u);
    char sum[max_number_length + 1] = {};
    write_number(sum, 2e-7 + 1e-6);
    const auto plain = run_kept(std::string("tub=") + sum + " nerve tub=0 nerve");
    EXPECT_EQ(hidden[0].trace, plain[0].trace) << "the model ran with the own value plus the hidden amount";
    EXPECT_EQ(hidden[1].trace, plain[1].trace) << "Wash out all drugs removes the unknown";

    const std::string csv = csv_of(hidden);
    EXPECT_NE(csv.find("# sweep1: na=120 k=5 ca=2 mg=1 tub=2e-07 ttx=0 ctx=0 neo=0 dap=0 linc=0 amp=2 dur=1 unknown=X nerve"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("# sweep2: na=120 k=5 ca=2 mg=1 tub=0 ttx=0 ctx=0 neo=0 dap=0 linc=0 amp=2 dur=1 nerve"),
              std::string::npos)
        << csv;
    EXPECT_EQ(csv.find(sum), std::string::npos) << "the real amount is written nowhere";
    EXPECT_EQ(csv.find("1e-06"), std::string::npos);

    // The teacher's key shows the drug as the model ran it.
    const auto key = run_kept("tub=2e-7 unknown=X unknown=Y nerve", {unknowns, true});
    const std::string shown = csv_of(key);
    EXPECT_NE(shown.find(std::string("tub=") + sum + " ttx=0 ctx=0 neo=3e-07 "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("unknown="), std::string::npos) << shown;
}

TEST(UnknownDrug, SessionLinesNameTheExerciseAndTheStudent) {
    const ParsedProtocol p = parse_protocol(
        "# endplate session 2\nexercise unknown-drug.endplate\nstudent Ada  Lovelace\nderived-seed 1005\n"
        "seed=42\nunknown=Z\nnerve\n");
    ASSERT_TRUE(p.ok()) << p.error.what;
    EXPECT_EQ(p.origin.exercise, "unknown-drug.endplate");
    EXPECT_EQ(p.origin.student, "Ada  Lovelace");
    EXPECT_TRUE(p.origin.seed_derived);
    EXPECT_EQ(p.origin.exercise_seed, 1005u);
    ASSERT_EQ(p.commands.size(), 3u);
    EXPECT_EQ(command_text(p.commands[1]), "unknown=Z");
    for (const char* bad : {"unknown=W", "unknown=XY", "derived-seed ten", "exercise"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_protocol(bad).ok());
    }
}

// ---------------------------------------------------------------- the program

class TeachersKey : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("endplate_key_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    int run(const std::string& arguments) {
        const std::string line = "cd '" + dir_.string() + "' && '" ENDPLATE_RUN "' " + arguments + " >out 2>err";
        const int status = std::system(line.c_str());
        out_ = slurp(dir_ / "out");
        err_ = slurp(dir_ / "err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
    static std::string exercise(const std::string& name) { return std::string("'" EXERCISES_DIR "/") + name + "'"; }
    // The quantal contents of a --summary.
    std::vector<std::string> quanta() const {
        std::vector<std::string> column;
        std::istringstream rows(out_);
        std::string row;
        std::getline(rows, row);
        while (std::getline(rows, row)) {
            std::istringstream cells(row);
            std::string cell;
            for (int i = 0; i <= 16; ++i) std::getline(cells, cell, ',');
            column.push_back(cell);
        }
        return column;
    }
    fs::path dir_;
    std::string out_;
    std::string err_;
};

TEST_F(TeachersKey, EachStudentHasAStreamOfTheirOwn) {
    const std::string low = exercise("low-calcium-quanta.endplate");
    ASSERT_EQ(run("--exercise " + low + " --student Ada --summary 'nerve*12'"), 0) << err_;
    const auto ada = quanta();
    ASSERT_EQ(ada.size(), 12u);
    EXPECT_NE(out_.find(",120,5,0.5,2,"), std::string::npos) << "the exercise's start bath";
    ASSERT_EQ(run("--exercise " + low + " --student '  ADA ' --summary 'nerve*12'"), 0) << err_;
    EXPECT_EQ(quanta(), ada);
    ASSERT_EQ(run("--exercise " + low + " --student Bob --summary 'nerve*12'"), 0) << err_;
    EXPECT_NE(quanta(), ada);
}

TEST_F(TeachersKey, AClassPoolsItsSweeps) {
    write("names.txt", "Ada\n\n  Bob Smith \n");
    ASSERT_EQ(run("--exercise " + exercise("low-calcium-quanta.endplate") +
                  " --class names.txt --quantal 'nerve*15'"), 0)
        << err_;
    const nlohmann::json report = nlohmann::json::parse(out_);
    EXPECT_EQ(report["sweeps"], 30);
    ASSERT_EQ(report["class"].size(), 2u);
    EXPECT_EQ(report["class"][1]["name"], "Bob Smith");
    EXPECT_EQ(report["class"][1]["seed"].get<std::uint64_t>(), student_seed(1002, "bob smith"));
}

TEST_F(TeachersKey, ASessionWithAnUnknownNeedsItsExercise) {
    write("session.txt", "# endplate session 2\nexercise unknown-drug.endplate\nstudent Ada\nderived-seed 1005\n"
                         "seed=99\nunknown=X\nnerve\n");
    EXPECT_EQ(run("--replay session.txt"), 2);
    EXPECT_NE(err_.find("session.txt: the session applies unknown X of the exercise \"unknown-drug.endplate\": "
                        "replay it with --exercise unknown-drug.endplate"),
              std::string::npos)
        << err_;
    ASSERT_EQ(run("--exercise " + exercise("unknown-drug.endplate") + " --replay session.txt --csv"), 0) << err_;
    EXPECT_NE(out_.find("neo=5e-07"), std::string::npos) << "the key shows the real drug";
    EXPECT_NE(err_.find("warning: seed=99 is not the stream that"), std::string::npos) << err_;
    EXPECT_NE(err_.find("gives \"Ada\" (seed=" + std::to_string(student_seed(1005, "Ada")) + ")"), std::string::npos)
        << err_;
}

TEST_F(TeachersKey, RefusesWhatItCannotRun) {
    write("bad.endplate", "# endplate exercise 1\ntitle T\nstart ca=400\ninstructions\nx\nend\n");
    ::mkfifo((dir_ / "fifo").c_str(), 0600);
    fs::create_directory(dir_ / "folder");
    write("latin1.txt", "Ada\nZo\xeb\n");
    const std::string low = exercise("low-calcium-quanta.endplate");
    struct Case {
        std::string arguments;
        const char* says;
    };
    const Case cases[] = {
        {"--student Ada nerve", "--student takes the student's stream of an exercise"},
        {"--exercise bad.endplate nerve", "bad.endplate:3: \"ca=400\": calcium must lie between"},
        {"--exercise fifo nerve", "fifo: cannot be read: a FIFO"},
        {"--exercise folder nerve", "folder: cannot be read"},
        {"--exercise " + low + " nerve", "gives each student a stream of their own: give --student NAME"},
        {"--exercise " + low + " --student Ada 'unknown=Y nerve'", "defines no unknown Y"},
        {"--exercise " + low + " --class names.txt --summary nerve", "use it with --quantal"},
        {"--exercise " + low + " --class missing.txt --quantal nerve", "missing.txt: cannot be read"},
        {"--exercise " + low + " --class latin1.txt --quantal nerve", "latin1.txt:2: the name is not UTF-8"},
        {"--exercise " + low + " --student Ada --replay s.txt", "--student starts a run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(run(c.arguments), 2);
        EXPECT_NE(err_.find(c.says), std::string::npos) << err_;
        EXPECT_EQ(out_, "");
    }
}

}  // namespace
}  // namespace endplate::run
