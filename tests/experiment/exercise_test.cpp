#include "experiment/exercise.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace endplate::run {
namespace {

constexpr std::string_view good = R"(# endplate exercise 1
# Comment lines and blank lines are skipped.

title Identify the unknown drug
start ca=0.5 mg=2 amp=3
seed per-student 20270103
unknown X tubocurarine 1e-6
unknown Y neo 2e-7
hide m_true regime
disable 257
disable "Drugs"
instructions
Stimulate the nerve and keep the sweep.
Then compare it with the normal bath.

Which drug was added?
end
)";

TEST(Exercise, ReadsEveryStatement) {
    const ReadExercise read = parse_exercise(good);
    ASSERT_TRUE(read.exercise) << read.error.line << ": " << read.error.what;
    const Exercise& e = *read.exercise;
    EXPECT_EQ(e.title, "Identify the unknown drug");
    ASSERT_EQ(e.paragraphs.size(), 2u);
    EXPECT_EQ(e.paragraphs[0], "Stimulate the nerve and keep the sweep. Then compare it with the normal bath.");
    EXPECT_EQ(e.paragraphs[1], "Which drug was added?");
    ASSERT_EQ(e.start.size(), 3u);
    EXPECT_EQ(e.start[0].action, Action::set_calcium);
    EXPECT_DOUBLE_EQ(e.start[0].value, 0.5);
    EXPECT_EQ(e.start[2].action, Action::set_amplitude);
    EXPECT_EQ(e.seed_rule, SeedRule::per_student);
    EXPECT_EQ(e.seed, 20270103u);
    ASSERT_EQ(e.unknowns.size(), 2u);
    EXPECT_EQ(e.unknowns[0].letter, 'X');
    EXPECT_EQ(e.unknowns[0].drug, Action::set_tubocurarine);
    EXPECT_DOUBLE_EQ(e.unknowns[0].concentration_M, 1e-6);
    EXPECT_EQ(e.unknowns[1].drug, Action::set_neostigmine);
    EXPECT_TRUE(e.hide_m_true);
    EXPECT_FALSE(e.hide_m_expected);
    EXPECT_TRUE(e.hide_regime);
    ASSERT_EQ(e.disabled.size(), 2u);
    EXPECT_EQ(e.disabled[0].command_id, 257);
    EXPECT_EQ(e.disabled[1].menu_title, "Drugs");
    EXPECT_EQ(e.disabled[1].line, 11);
    EXPECT_TRUE(looks_like_exercise(good));
    EXPECT_FALSE(looks_like_exercise("# endplate session 2\nnerve\n"));
}

// Each bad file is refused whole, naming the line at fault (0: the file).
TEST(Exercise, RefusesBadFilesWithTheirLine) {
    const std::string head = "# endplate exercise 1\ntitle T\n";
    const std::string tail = "instructions\nDo it.\nend\n";
    struct Case {
        const char* name;
        std::string text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"not an exercise", "# endplate session 2\nnerve\n", 1, "first line"},
        {"empty", "", 1, "first line"},
        {"unknown statement", head + "colour red\n" + tail, 3, "\"colour\" is not a statement"},
        {"bad number", head + "start ca=zero\n" + tail, 3, "ca=zero"},
        {"outside the dialog", head + "start k=0.001\n" + tail, 3, "between 0.01 and 300"},
        {"a sweep in the start", head + "start ca=1 nerve\n" + tail, 3, "not a setting"},
        {"title twice", head + "title U\n" + tail, 3, "given twice"},
        {"no title", "# endplate exercise 1\n" + tail, 0, "no title"},
        {"no instructions", head, 0, "no instructions"},
        {"instructions without end", head + "instructions\nDo it.\n", 3, "no line \"end\""},
        {"empty instructions", head + "instructions\nend\n", 3, "empty"},
        {"bad seed", head + "seed per-student -1\n" + tail, 3, "whole number"},
        {"unknown letter", head + "unknown A tubocurarine 1e-6\n" + tail, 3, "X, Y or Z"},
        {"unknown drug", head + "unknown X curare 1e-6\n" + tail, 3, "not a drug"},
        {"unknown too much", head + "unknown X tub 0.5\n" + tail, 3, "between 0 and 0.001"},
        {"unknown twice", head + "unknown X tub 1e-6\nunknown X neo 1e-6\n" + tail, 4, "given twice"},
        {"four unknowns",
         head + "unknown X tub 1e-6\nunknown Y neo 1e-6\nunknown Z dap 1e-6\nunknown Z ttx 1e-9\n" + tail, 6,
         "given twice"},
        {"hide what", head + "hide m_direct\n" + tail, 3, "cannot be hidden"},
        {"disable what", head + "disable Drugs\n" + tail, 3, "command id"},
        {"line too long", head + "title " + std::string(300, 'a') + "\n" + tail, 3, "longer than 200"},
        {"title too long", "# endplate exercise 1\ntitle " + std::string(61, 'a') + "\n" + tail, 2,
         "longer than 60"},
        {"binary", head + std::string("start \0\1", 8) + "\n" + tail, 3, "control character"},
        {"not UTF-8", head + "title \xff\xfe\n" + tail, 3, "not UTF-8"},
        {"overlong UTF-8", head + "title \xc0\xaf\n" + tail, 3, "not UTF-8"},
        {"UTF-8 surrogate", head + "title \xed\xa0\x80\n" + tail, 3, "not UTF-8"},
        {"UTF-8 cut short", head + "title \xe2\x82\n" + tail, 3, "not UTF-8"},
        {"too large", head + std::string(70 * 1024, '#') + "\n" + tail, 0, "larger than 64 KiB"},
        {"instructions taller than the panel", [&] {
             std::string text = head + "instructions\n";
             for (int i = 0; i < 10; ++i) text += "Paragraph.\n\n";
             return text + "end\n";
         }(), 3, "more than 18 lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadExercise read = parse_exercise(c.text);
        EXPECT_FALSE(read.exercise);
        EXPECT_EQ(read.error.line, c.line);
        EXPECT_NE(read.error.what.find(c.says), std::string::npos) << read.error.what;
    }
}

TEST(Exercise, RefusesCharactersTheScreenCannotShow) {
    const std::string text =
        "# endplate exercise 1\ntitle Zoë's test\ninstructions\nSet [Ca] to 0.5 mM \u2192 watch.\nend\n";
    const CanShow latin1_only = [](char32_t c) { return c < 0x100; };
    EXPECT_TRUE(parse_exercise(text).exercise);
    const ReadExercise read = parse_exercise(text, latin1_only);
    EXPECT_FALSE(read.exercise);
    EXPECT_EQ(read.error.line, 4);
    EXPECT_NE(read.error.what.find("U+2192"), std::string::npos) << read.error.what;
}

TEST(StudentSeed, OneNameOneSeedWhateverTheSpelling) {
    struct Case {
        const char* typed;
        const char* normalised;
    };
    const Case cases[] = {
        {"Ada Lovelace", "ada lovelace"},
        {"  ada   LOVELACE \t", "ada lovelace"},
        {"ZOË ÅNGSTRÖM", "zoë ångström"},
        {"Łukasz Żółć", "łukasz żółć"},
        {"ΣΩΚΡΑΤΗΣ", "σωκρατησ"},
        {"ИВАН", "иван"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(normalised_student_name(c.typed), c.normalised);
        EXPECT_EQ(student_seed(7, c.typed), student_seed(7, c.normalised));
    }
    EXPECT_NE(student_seed(7, "Ada Lovelace"), student_seed(7, "Ada Byron"));
    EXPECT_NE(student_seed(7, "Ada Lovelace"), student_seed(8, "Ada Lovelace"));
    EXPECT_NE(student_seed(7, "ab"), student_seed(7, "a b"));
}

// The mixing is documented and must never change: a teacher regenerates
// last year's sweeps from a student's name.
TEST(StudentSeed, IsStableAcrossReleases) {
    EXPECT_EQ(student_seed(0, ""), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(student_seed(20270103, "ada lovelace"), student_seed(20270103, "Ada  Lovelace"));
}

// The exercises shipped with the program all read, and none of them writes
// a character outside plain ASCII that a screen font could lack.
TEST(Exercise, ShippedExercisesRead) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(EXERCISES_DIR)) {
        if (entry.path().extension() != ".endplate") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const ReadExercise read = parse_exercise(text.str(), [](char32_t c) { return c < 0x80; });
        EXPECT_TRUE(read.exercise) << read.error.line << ": " << read.error.what;
        ++count;
    }
    EXPECT_EQ(count, 5);
}

}  // namespace
}  // namespace endplate::run
