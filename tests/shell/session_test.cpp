// The simulator as a student uses it: scripted sessions on the headless
// back-end, checked through the kit's state dumps and screenshots.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "endplate/version.h"
#include "platform/drawing/png.h"
#include "program_runner.h"
#include "shell/shell.h"

namespace endplate::shell::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class Session : public ::testing::Test {
protected:
    void TearDown() override {
        if (!run_.directory.empty() && !HasFailure()) fs::remove_all(run_.directory);
    }
    const ProgramRun& run(const std::string& script) {
        run_ = run_program(script);
        return run_;
    }
    json dump(const std::string& name) { return read_dump(run_, name); }
    ProgramRun run_;
};

TEST_F(Session, StartsWithTheNameAndTheDefaultStatusLines) {
    auto& r = run("dump prompt.json\n" + session("dump start.json", "Ada Lovelace"));
    ASSERT_EQ(r.status, 0) << r.output;
    json prompt = dump("prompt.json");
    ASSERT_EQ(prompt["popups"].size(), 1u);
    EXPECT_EQ(prompt["panels"].back()["controls"][0]["value"], "Please enter your name");
    EXPECT_NE(find_panel(prompt, main_title), nullptr) << "the main panel is shown before the prompt";

    EXPECT_EQ(status_text(dump("start.json")),
              "Ada Lovelace\n"
              "[Na]= 120.0mM, [K]= 5.0mM\n"
              "[Ca]= 2.0mM, [Mg]= 1.0mM\n"
              "TTX= 0.0uM, CTX= 0.0uM, LINC= 0.0uM\n"
              "TUB= 0.0uM, DAP= 0.0uM, NEO= 0.0uM");
}

TEST_F(Session, ANameOfThirtyEightCharactersIsKeptWhole) {
    std::string name(38, 'x');
    name.replace(0, 5, "Maria");
    auto& r = run(session("dump start.json", name + "yz"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(status_text(dump("start.json")).substr(0, 39), name + "\n");
}

TEST_F(Session, ANerveStimulusDrawsAnActionPotential) {
    auto& r = run(session("key F2\npasses 850\ndump nerve.json\nscreenshot nerve.png"));
    ASSERT_EQ(r.status, 0) << r.output;
    json d = dump("nerve.json");
    EXPECT_NEAR(readout(d), -85.9, 0.1);

    // The trace is drawn in yellow; the overshoot reaches the top third of the chart.
    std::string error;
    auto image = platform::read_png((run_.directory / "nerve.png").string(), &error);
    ASSERT_TRUE(image) << error;
    const json& chart = main_control(d, 0)["rect"];
    int left = chart[0], top = chart[1], right = chart[2], bottom = chart[3];
    int highest = bottom;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (image->indices[static_cast<std::size_t>(y * image->width + x)] == 14) highest = std::min(highest, y);
    EXPECT_LT(highest, top + (bottom - top) / 3);
}

TEST_F(Session, AStimulusDuringASweepRestartsIt) {
    // 120 steps into a sweep the action potential is at its peak; a sweep
    // restarted 60 steps in, before the stimulus acts, is still at rest
    // 60 steps later.
    auto& r = run(session("key F2\npasses 120\ndump continued.json\n"
                          "passes 800\nkey F2\npasses 60\nkey F2\npasses 60\ndump restarted.json"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_GT(readout(dump("continued.json")), 0.0);
    EXPECT_NEAR(readout(dump("restarted.json")), -85.9, 0.2);
}

TEST_F(Session, TheIonDialogStoresOnAcceptOnly) {
    auto& r = run(session(
        // Calcium: type 0.5, then cancel with Esc.
        "key Alt+B\nkey c\nkey Enter\ntext 0.5\nkey Esc\npasses 1\ndump cancelled.json\n"
        // Magnesium: type 2, Tab to OK and press Enter.
        "key Alt+B\nkey m\nkey Enter\ntext 2\nkey Tab\nkey Enter\npasses 1\ndump accepted.json"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(status_text(dump("cancelled.json")).find("[Ca]= 2.0mM, [Mg]= 1.0mM"), std::string::npos);
    EXPECT_NE(status_text(dump("accepted.json")).find("[Ca]= 2.0mM, [Mg]= 2.0mM"), std::string::npos);
}

TEST_F(Session, TheDrugDialogTakesMolesPerLitre) {
    auto& r = run(session("key Alt+D\nkey e\nkey Enter\npasses 1\ndump dialog.json\n"
                          "text 1e-06\nkey Tab\nkey Enter\npasses 1\ndump after.json"));
    ASSERT_EQ(r.status, 0) << r.output;
    json dialog = dump("dialog.json");
    const json* panel = find_panel(dialog, "Drug concentration");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ((*find_control(*panel, 1))["value"], "Tetrodotoxin");
    EXPECT_EQ((*find_control(*panel, 2))["value"], "(Sodium channel blocker)");
    EXPECT_NE(status_text(dump("after.json")).find("TTX= 1.0uM, CTX= 0.0uM"), std::string::npos);
}

// Each drug item opens the dialog with its drug's name and what it does.
TEST_F(Session, EachDrugDialogNamesItsDrugAndItsAction) {
    struct Case {
        const char* title;
        const char* description;
    };
    const Case cases[] = {
        {"Tubocurarine", "(Nicotinic cholinoceptor antagonist)"},
        {"Tetrodotoxin", "(Sodium channel blocker)"},
        {"Neostigmine", "(Cholinesterase inhibitor)"},
        {"3,4 diaminopyridine", "(Potassium channel blocker)"},
        {"Lincomycin", "(Endplate ion channel blocker)"},
        {"Mu-conotoxin", "(Muscle-specific sodium channel blocker)"},
    };
    std::string script;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        script += "key Alt+D\n";
        for (std::size_t k = 0; k <= i; ++k) script += "key Down\n";
        script += "key Enter\npasses 1\ndump drug" + std::to_string(i) + ".json\nkey Esc\npasses 1\n";
    }
    auto& r = run(session(script));
    ASSERT_EQ(r.status, 0) << r.output;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].title);
        const json d = dump("drug" + std::to_string(i) + ".json");
        const json* panel = find_panel(d, "Drug concentration");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ((*find_control(*panel, 1))["value"], cases[i].title);
        EXPECT_EQ((*find_control(*panel, 2))["value"], cases[i].description);
    }
}

TEST_F(Session, TheStimulusDialogShowsAndStoresThePulse) {
    auto& r = run(session("key F3\npasses 1\ndump defaults.json\n"
                          "key Tab\ntext 5.0\nkey Tab\ntext 0.5\nkey Tab\nkey Enter\npasses 3\ndump running.json\n"
                          "passes 800\nkey F3\npasses 1\ndump again.json\nkey Enter\npasses 800"));
    ASSERT_EQ(r.status, 0) << r.output;
    auto values = [&](const json& d) {
        const json* panel = find_panel(d, "Direct stimulation");
        EXPECT_NE(panel, nullptr);
        if (panel == nullptr) return std::string();
        return (*find_control(*panel, 4))["value"].get<std::string>() + " " +
               (*find_control(*panel, 5))["value"].get<std::string>();
    };
    EXPECT_EQ(values(dump("defaults.json")), "2.0 1.0");
    EXPECT_EQ(values(dump("again.json")), "5.0 0.5");
    json running = dump("running.json");
    EXPECT_TRUE(running["popups"].empty());
    EXPECT_NEAR(readout(running), -85.9, 0.2) << "a direct sweep runs from rest";
}

TEST_F(Session, AValueOutsideTheLimitsBringsTheValueCheck) {
    auto& r = run(session("key Alt+B\nkey c\nkey Enter\ntext 1000\nkey Tab\nkey Enter\npasses 1\ndump check.json\n"
                          "text 3\nkey Enter\npasses 1\ndump after.json"));
    ASSERT_EQ(r.status, 0) << r.output;
    json check = dump("check.json");
    ASSERT_EQ(check["popups"].size(), 2u);
    const json& popup = check["panels"].back();
    EXPECT_EQ(popup["controls"][0]["value"], "A control value is invalid or out of range!");
    EXPECT_EQ(popup["controls"][8]["value"], "0.01");
    EXPECT_EQ(popup["controls"][9]["value"], "300.00");
    EXPECT_NE(status_text(dump("after.json")).find("[Ca]= 3.0mM"), std::string::npos);
}

TEST_F(Session, KeptSweepsAndRangesActOnBothDisplays) {
    auto& r = run(session("key F2\npasses 850\nkey F5\nkey F5\npasses 1\ndump kept.json\n"
                          "key F9\npasses 1\ndump narrow.json\nscreenshot narrow.png\n"
                          "key F6\npasses 1\ndump cleared.json"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(main_control(dump("kept.json"), 3)["value"], "2");
    EXPECT_EQ(main_control(dump("cleared.json"), 3)["value"], "0");
    json narrow = dump("narrow.json");
    for (int id : {0, 3}) {
        SCOPED_TRACE(id);
        const json& c = main_control(narrow, id);
        ASSERT_TRUE(c.contains("y_range")) << c.dump();
        EXPECT_EQ(c["y_range"], json::array({-90.0, -72.0}));
    }
}

TEST_F(Session, NoAtTheExitQuestionChangesNothing) {
    auto& r = run(session("key F2\npasses 100\nkey Alt+X\npasses 1\ndump question.json\nkey Tab\nkey Enter\n"
                          "passes 700\ndump after.json"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(dump("question.json")["popups"].size(), 1u);
    json after = dump("after.json");
    EXPECT_TRUE(after["popups"].empty());
    EXPECT_NEAR(readout(after), -85.9, 0.2) << "the sweep went on to its end";
}

// The window's close button or Ctrl+Q, wherever the student is: what was
// open unwinds as if cancelled and the exit question comes up. No goes on
// with nothing changed; the same Quit at the same place again, answered
// Yes, ends the program with status 0 before the script runs out.
TEST(SessionQuit, AQuitAnywhereAsksTheExitQuestion) {
    struct Case {
        const char* name;
        std::string open;  // brings the student to the place
        const char* quit;  // the script's line for the Quit
    };
    const Case cases[] = {
        {"the main screen", "", "quit"},
        {"the main screen, Ctrl+Q", "", "key Ctrl+Q"},
        {"an open menu", "key Alt+B\n", "quit"},
        {"an open menu, Ctrl+Q", "key Alt+B\n", "key Ctrl+Q"},
        {"the ion dialog, a value typed", "key Alt+B\nkey c\nkey Enter\ntext 0.5\n", "quit"},
        {"the value check", "key Alt+B\nkey c\nkey Enter\ntext 1000\nkey Tab\nkey Enter\n", "quit"},
        {"an information panel", "key F1\n", "key Ctrl+Q"},
        {"a page being printed", "key Alt+P\n", "quit"},
        {"Halt printing?", "key Alt+P\nkey x\n", "quit"},
        {"the quantal analysis", "key F10\n", "key Ctrl+Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string place = c.open + c.quit + "\n";
        const ProgramRun r = run_program("text Ada\nkey Enter\npasses 2\n" + place + "dump no.json\n" +
                                         "key Tab\nkey Enter\npasses 1\ndump after.json\n" + place +
                                         "dump yes.json\nkey Enter\n");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output, "");
        for (const char* name : {"no.json", "yes.json"}) {
            SCOPED_TRACE(name);
            const json question = read_dump(r, name);
            ASSERT_EQ(question["popups"].size(), 1u) << "the question alone: what was open has closed";
            EXPECT_EQ(question["panels"].back()["controls"][0]["value"], std::string(exit_question));
        }
        const json after = read_dump(r, "after.json");
        EXPECT_TRUE(after["popups"].empty());
        EXPECT_NE(status_text(after).find("[Ca]= 2.0mM"), std::string::npos) << "the dialog was cancelled";
        EXPECT_NEAR(readout(after), -85.9, 0.2);
        // A printout cut short leaves nothing behind, its temporary file
        // included.
        for (const auto& e : fs::directory_iterator(r.directory)) {
            const std::string file = e.path().filename().string();
            EXPECT_FALSE(file.starts_with(".endplate-print-") || file.ends_with(".ps")) << file;
        }
        if (!::testing::Test::HasFailure()) fs::remove_all(r.directory);
    }
}

// A Quit ends the pulse dialog as its buttons do: both values are stored
// and its sweep starts, and runs whole once No is answered; a value that
// does not read (the Quit came while it was being typed) leaves its field
// as it was.
TEST_F(Session, AQuitInThePulseDialogStoresItsValuesAndStartsItsSweep) {
    struct Case {
        const char* typed;
        const char* session;  // the saved session
        const char* pulse;    // the end of the saved sweep's comment line
    };
    const Case cases[] = {
        {"5", "# endplate session 2\n# of Ada: 1 sweep\namp=5\ndirect\n", " amp=5 dur=1 direct"},
        {"-", "# endplate session 2\n# of Ada: 1 sweep\ndirect\n", " amp=2 dur=1 direct"},
    };
    const auto slurp = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto& r = run(session(std::string("key F3\npasses 1\nkey Tab\ntext ") + c.typed +
                              "\nquit\nkey Tab\nkey Enter\npasses 850\n"
                              "key Ctrl+S\npasses 1\nkey Enter\nkey Ctrl+E\npasses 1\nkey Enter"));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(slurp(r.directory / "endplate-session-001.txt"), c.session);
        const std::string sweeps = slurp(r.directory / "endplate-sweeps-001.csv");
        const auto from = sweeps.find("# sweep1: ");
        ASSERT_NE(from, std::string::npos) << sweeps.substr(0, 300);
        const std::string comment = sweeps.substr(from, sweeps.find('\n', from) - from);
        EXPECT_TRUE(comment.ends_with(c.pulse)) << comment;
        if (!HasFailure()) fs::remove_all(r.directory);
    }
}

TEST_F(Session, PrintWritesNumberedPostScriptPagesIntoTheCurrentDirectory) {
    // The profile installed beside the program is the one in force here.
    // Printing looks for a key between the parts of the page it writes, so
    // the script leaves it passes without input.
    auto& r = run(session("key F2\npasses 850\nkey Alt+P\npasses 40\nkey Alt+P\npasses 40\ndump after.json"));
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* name : {"endplate-001.ps", "endplate-002.ps"}) {
        SCOPED_TRACE(name);
        std::ifstream in(run_.directory / name);
        std::string page(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(page.rfind("%!PS-Adobe-3.0", 0), 0u);
        EXPECT_NE(page.find("/Width 640 /Height 480"), std::string::npos);
        EXPECT_NE(page.find("showpage"), std::string::npos);
    }
    EXPECT_TRUE(dump("after.json")["popups"].empty());
}

TEST_F(Session, RunsRepeatExactly) {
    const std::string script =
        session("key F2\npasses 850\nkey F5\nkey Alt+B\nkey c\nkey Enter\ntext 0.8\nkey Tab\nkey Enter\n"
                "key F2\npasses 850\nkey F2\npasses 850\ndump end.json\nscreenshot end.png");
    auto first = run_program(script);
    auto second = run_program(script);
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(second.status, 0) << second.output;
    auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(first.directory / "end.json"), bytes(second.directory / "end.json"));
    EXPECT_EQ(bytes(first.directory / "end.png"), bytes(second.directory / "end.png"));
    fs::remove_all(first.directory);
    fs::remove_all(second.directory);
}

// Sweeps that run away through the real dialogs. Bath potassium of 1.0 mM
// alone makes the resting fibre unstable (the ion dialog's lower limit also
// serves calcium and magnesium); a pulse at the stimulus dialog's new limit
// runs away in a bath of 1.5 mM potassium, which alone is stable, and the
// dialog refuses the 13 nA that ran away in the default bath.
TEST_F(Session, ASweepThatRunsAwayIsStoppedAndTheNextOneIsSound) {
    const std::string potassium = "key Alt+B\nkey p\nkey Enter\ntext ";
    const std::string accept = "\nkey Tab\nkey Enter\npasses 1\n";
    struct Case {
        const char* name;
        std::string diverging;  // ends in the pass that diverges, or before it
        bool value_check;       // the dialog refused a value on the way
    };
    const Case cases[] = {
        {"potassium 1.0 mM, nerve stimulus",
         // Steps 0 to 59 are computed, step 60 runs away.
         potassium + "1" + accept + "key F2\npasses 59\nscreenshot before.png\ndump before.json\npasses 850\n", false},
        {"potassium 1.5 mM, a hyperpolarising pulse at the limit",
         potassium + "1.5" + accept +
             "key F3\npasses 1\nkey Tab\ntext -13\nkey Tab\nkey Tab\nkey Enter\npasses 1\ndump check.json\n"
             "text -5\nkey Enter\npasses 850\n",
         true},
    };
    std::string peaks;
    for (int i = 105; i <= 125; ++i) peaks += "passes 1\ndump peak" + std::to_string(i) + ".json\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& r = run(session(c.diverging +
                              "dump diverged.json\nkey Enter\npasses 1\ndump dismissed.json\nscreenshot after.png\n"
                              // Normal bath, then a nerve stimulus: 80 passes after it
                              // step 80, the last before the stimulus acts.
                              "key Alt+B\nkey n\nkey Enter\npasses 1\nkey F2\npasses 80\ndump rest.json\n"
                              "passes 24\n" + peaks + "passes 800\ndump end.json"));
        ASSERT_EQ(r.status, 0) << r.output;
        if (c.value_check) {
            json check = dump("check.json");
            ASSERT_EQ(check["popups"].size(), 2u);
            EXPECT_EQ(check["panels"].back()["controls"][8]["value"], "-5.0") << "the amplitude's new minimum";
        }

        json diverged = dump("diverged.json");
        ASSERT_EQ(diverged["popups"].size(), 1u);
        EXPECT_EQ(diverged["panels"].back()["controls"][0]["value"], std::string(diverged_message));
        EXPECT_EQ(main_control(diverged, 2)["value"], std::string(diverged_readout));
        json dismissed = dump("dismissed.json");
        EXPECT_TRUE(dismissed["popups"].empty());
        EXPECT_EQ(main_control(dismissed, 2)["value"], std::string(diverged_readout));

        json rest = dump("rest.json");
        EXPECT_NE(status_text(rest).find("[Na]= 120.0mM, [K]= 5.0mM"), std::string::npos);
        EXPECT_NEAR(readout(rest), -85.9, 0.1);
        double peak = -1e9;
        for (int i = 105; i <= 125; ++i) peak = std::max(peak, readout(dump("peak" + std::to_string(i) + ".json")));
        EXPECT_NEAR(peak, 46.0, 1.5);
        EXPECT_NEAR(readout(dump("end.json")), -85.9, 0.5);

        // The step that ran away drew nothing: after the message the chart
        // is the chart of the steps before it.
        if (fs::exists(run_.directory / "before.png")) {
            std::string error;
            auto before = platform::read_png((run_.directory / "before.png").string(), &error);
            auto after = platform::read_png((run_.directory / "after.png").string(), &error);
            ASSERT_TRUE(before && after) << error;
            json shown = dump("before.json");
            EXPECT_NE(main_control(shown, 2)["value"], std::string(diverged_readout));
            const json& chart = main_control(shown, 0)["rect"];
            int changed = 0;
            for (int y = chart[1]; y <= chart[3].get<int>(); ++y)
                for (int x = chart[0]; x <= chart[2].get<int>(); ++x) {
                    const auto at = static_cast<std::size_t>(y * before->width + x);
                    changed += before->indices[at] != after->indices[at];
                }
            EXPECT_EQ(changed, 0);
        }
        if (!HasFailure()) fs::remove_all(run_.directory);
    }
}

TEST_F(Session, FontsFromTheGlyphCacheOrTheBakedFileDrawTheSameScreen) {
    // A sweep drawn with rasterised fonts (which fills the run's glyph
    // cache), with that cache, and with the baked file of builds without
    // FreeType.
    const std::string script = session("key F2\npasses 850\nscreenshot end.png");
    auto rasterised = run_program(script);
    ASSERT_EQ(rasterised.status, 0) << rasterised.output;
    const fs::path cache = rasterised.directory / "glyph-cache";
    const fs::path cache_file = cache / "glyphs-640x480.cache";
    ASSERT_TRUE(fs::is_regular_file(cache_file));
    const auto written = fs::last_write_time(cache_file);
    auto cached = run_program(script, "ENDPLATE_CACHE_DIR=" + cache.string());
    auto baked = run_program(script, "ENDPLATE_GLYPH_FILE=" ENDPLATE_GLYPHS);
    ASSERT_EQ(cached.status, 0) << cached.output;
    ASSERT_EQ(baked.status, 0) << baked.output;
    EXPECT_EQ(fs::last_write_time(cache_file), written) << "the cache was rebuilt, not used";
    auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string screen = bytes(rasterised.directory / "end.png");
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(bytes(cached.directory / "end.png"), screen);
    EXPECT_EQ(bytes(baked.directory / "end.png"), screen);
    EXPECT_FALSE(fs::exists(baked.directory / "glyph-cache")) << "the baked file needs no cache";
    for (const auto* run : {&rasterised, &cached, &baked}) fs::remove_all(run->directory);
}

TEST_F(Session, TheHelpPanelShowsTheVersion) {
    auto& r = run(session("key F1\npasses 1\ndump help.json\nkey Esc"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(find_panel(dump("help.json"), std::string("The junction and how to use Endplate ") + endplate::version),
              nullptr);
}

// The options are read before any display is opened: without a desktop to
// open a window on, --help and --version still answer, and a bad option is
// refused before the window would be missed.
TEST(Program, HelpVersionAndBadOptionsOpenNoWindow) {
    const auto endplate = [](const std::string& arguments) {
        return run_command("env -u DISPLAY -u WAYLAND_DISPLAY -u ENDPLATE_DISPLAY '" ENDPLATE_PROGRAM "' " + arguments);
    };
    const CommandRun help = endplate("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: endplate [--seed N] [FILE]\n")) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const CommandRun version = endplate("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("endplate ") + endplate::version + "\n");

    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        {"--frobnicate", "endplate: unknown option \"--frobnicate\"\n"},
        {"-x", "endplate: unknown option \"-x\"\n"},
        {"--seed", "endplate: option \"--seed\" needs a value\n"},
        {"--seed -1", "endplate: --seed takes a whole number from 0 to 18446744073709551615, not \"-1\"\n"},
        {"--seed 12ab", "endplate: --seed takes a whole number from 0 to 18446744073709551615, not \"12ab\"\n"},
        {"--seed 18446744073709551616",
         "endplate: --seed takes a whole number from 0 to 18446744073709551615, not \"18446744073709551616\"\n"},
        {"--seed 3 lesson extra", "endplate: unexpected argument \"extra\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandRun bad = endplate(c.arguments);
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.out, "");
        EXPECT_EQ(bad.err, c.message + help.out) << "the message, then the usage";
    }
}

TEST_F(Session, AMissingResourceFileIsReportedWithEveryPlaceLookedAt) {
    // The program alone in a folder of its own, started from another one.
    std::string dir_template = (fs::temp_directory_path() / "endplate-no-uir-XXXXXX").string();
    const fs::path dir = fs::canonical(::mkdtemp(dir_template.data()));
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "here");
    fs::copy_file(ENDPLATE_PROGRAM, dir / "bin" / "endplate");
    std::ofstream(dir / "here" / "s.script") << "text x\nkey Enter\n";
    std::string command = "cd '" + (dir / "here").string() +
                          "' && ENDPLATE_DISPLAY=headless ENDPLATE_SCRIPT=s.script ENDPLATE_CACHE_DIR=glyph-cache ../bin/endplate 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = ::pclose(pipe);
    fs::remove_all(dir);
    if (fs::exists(ENDPLATE_INSTALLED_DATA_FOLDER "/zel.uir"))
        GTEST_SKIP() << "an installed zel.uir in " ENDPLATE_INSTALLED_DATA_FOLDER " is found";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string expected = "endplate: cannot find zel.uir (looked for " + (dir / "here" / "zel.uir").string() +
                                 ", " + (dir / "bin" / "zel.uir").string() + ", " ENDPLATE_INSTALLED_DATA_FOLDER
                                 "/zel.uir)\n";
    EXPECT_EQ(output, expected);
}

// A FIFO named zel.uir in the current directory is the first place looked
// at: it is refused before a byte of it is read, in one line, instead of
// the start waiting for a writer for ever.
TEST(Program, AFifoNamedLikeTheResourceFileEndsTheStartWithOneLine) {
    std::string dir_template = (fs::temp_directory_path() / "endplate-fifo-uir-XXXXXX").string();
    const fs::path dir = fs::canonical(::mkdtemp(dir_template.data()));
    ASSERT_EQ(::mkfifo((dir / "zel.uir").c_str(), 0600), 0);
    const ProgramRun run = run_program("text Ada\nkey Enter\n", RunSetup{"", "", dir.string()});
    fs::remove_all(dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_EQ(run.output,
              "endplate: " + (dir / "zel.uir").string() + ": a FIFO, not a regular file (FileReadFailed, -20)\n");
}

// How a session ends decides the exit status, and only the program's main
// decides it: the kit and the back-end report, they do not exit.
TEST(SessionEnd, TheExitStatusTellsHowTheSessionEnded) {
    struct Case {
        const char* name;
        std::string script;
        int status;
        const char* message;  // the one line on standard error; "" for none
    };
    const Case cases[] = {
        {"the exit confirmed", "text Ada\nkey Enter\nkey Alt+X\npasses 1\nkey Enter\n", 0, ""},
        {"the window closed, then Yes", "text Ada\nkey Enter\npasses 2\nquit\nkey Enter\n", 0, ""},
        {"the window closed twice", "text Ada\nkey Enter\npasses 2\nquit\nquit\n", 0, ""},
        {"the window closed in a dialog, then Yes",
         "text Ada\nkey Enter\npasses 2\nkey Alt+B\nkey c\nkey Enter\nquit\nkey Enter\n", 0, ""},
        {"the window closed at the name prompt, then Yes", "quit\nkey Enter\n", 0, ""},
        {"the script ended at the exit question", "text Ada\nkey Enter\npasses 2\nquit\n", 3,
         "endplate: the script ended while the program was waiting for input"},
        {"the script ended", "text Ada\nkey Enter\npasses 2\n", 3,
         "endplate: the script ended while the program was waiting for input"},
        {"the script ended in a dialog", "text Ada\nkey Enter\npasses 2\nkey Alt+B\nkey c\nkey Enter\n", 3,
         "endplate: the script ended while the program was waiting for input"},
        {"a screenshot that cannot be written", "text Ada\nkey Enter\nscreenshot no/such/dir.png\nkey Alt+X\n", 2,
         "endplate: SCRIPT:3: "},
        {"a script line that cannot be read", "text Ada\nkye Enter\n", 2,
         "endplate: SCRIPT:2: unknown command \"kye\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = run_program(c.script);
        EXPECT_EQ(r.status, c.status) << r.output;
        if (*c.message) {
            // The script is named by its path.
            std::string message = c.message;
            if (const auto at = message.find("SCRIPT"); at != std::string::npos)
                message.replace(at, 6, (r.directory / "session.script").string());
            EXPECT_EQ(r.output.rfind(message, 0), 0u) << r.output;
            EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        } else {
            EXPECT_EQ(r.output, "");
        }
        fs::remove_all(r.directory);
    }
}

}  // namespace
}  // namespace endplate::shell::testing
