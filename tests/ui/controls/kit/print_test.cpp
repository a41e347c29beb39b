// Printing through the kit: the profile read in the current directory, the
// facility's messages and questions, and what is left on disk.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/ui/controls/kit/kit_fixtures.h"

namespace endplate::ui::test {
namespace {

namespace fs = std::filesystem;
namespace keys = platform::keys;
using nlohmann::json;

// Runs a test in a fresh directory with the given profile in it.
class PrintDirectory {
public:
    explicit PrintDirectory(const std::string& profile) {
        std::string t = (fs::temp_directory_path() / "endplate-print-XXXXXX").string();
        path_ = ::mkdtemp(t.data());
        old_ = fs::current_path();
        fs::current_path(path_);
        std::ofstream("hardcopy.pro") << profile;
    }
    ~PrintDirectory() {
        fs::current_path(old_);
        fs::remove_all(path_);
    }
    // The printouts, without the profile.
    std::vector<std::string> printouts() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(path_))
            if (e.path().filename() != "hardcopy.pro") names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    fs::path path_, old_;
};

// The texts of the kit's own popups, as they were shown.
struct MessageWatch {
    explicit MessageWatch(KitFixture& f) {
        f.input->before_poll = [this, &f] {
            json d = f.dump();
            if (d["popups"].empty()) return;
            std::string text = d["panels"].back()["controls"][0]["value"];
            if (texts.empty() || texts.back() != text) texts.push_back(text);
        };
    }
    std::vector<std::string> texts;
};

TEST(KitPrint, WritesThePageNamedByTheProfile) {
    PrintDirectory dir("printer postscript\ndevice numbered page-##.ps\n");
    KitFixture f({panel(0, 0, 10000, 10000, "Main"), panel(-1, -1, 4000, 4000, "Small")});
    const int main = f.load(0), small = f.load(1);
    EXPECT_EQ(f.kit->print_hardcopy(0, "", 0, main), code(KitResult::WrongControlType)) << "a panel that is not shown";
    f.kit->show_panel(main);
    EXPECT_EQ(f.kit->set_hardcopy_options("", 1, 8.0, 10.0, true), code(KitResult::ValueOutOfRange));
    EXPECT_EQ(f.kit->print_hardcopy(0, "", 0, main), 0);
    f.kit->show_panel(small);
    EXPECT_EQ(f.kit->print_hardcopy(0, "", 1, small), 0);
    ASSERT_EQ(dir.printouts(), (std::vector<std::string>{"page-01.ps", "page-02.ps"}));
    // The whole screen, then the small panel's area only; in the profile's portrait orientation.
    EXPECT_NE(dir.read("page-01.ps").find("/Width 640 /Height 480"), std::string::npos);
    EXPECT_NE(dir.read("page-02.ps").find("/Width 256 /Height 183"), std::string::npos);
    EXPECT_EQ(dir.read("page-01.ps").find("rotate"), std::string::npos);

    // A named device with landscape pages overrides the profile.
    EXPECT_EQ(f.kit->set_hardcopy_options("named.ps", 1, 0.0, 0.0, false), 0);
    EXPECT_EQ(f.kit->print_hardcopy(0, "", 0, main), 0);
    std::string named = dir.read("named.ps");
    EXPECT_NE(named.find("90 rotate"), std::string::npos);
    EXPECT_EQ(named.find("showpage"), std::string::npos);
}

TEST(KitPrint, ReportsTheFacilitysProblems) {
    struct Case {
        const char* name;
        const char* profile;
        const char* message;
    };
    const Case cases[] = {
        {"no printer", "printer none\n", "ERROR: no printer selected in hardcopy profile"},
        {"device cannot be opened", "printer bitmap\ndevice file no/such/dir/page.png\n",
         "ERROR: unable to open output device"},
        {"bad profile line", "printer postscript\ndevice numbered p-#.ps\npaper a3\n",
         // The profile is named by its path, shortened from its front.
         "ERROR: */hardcopy.pro:3: unknown setting \"paper\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintDirectory dir(c.profile);
        KitFixture f({panel(0, 0, 10000, 10000, "Main")});
        const int main = f.load(0);
        f.kit->show_panel(main);
        MessageWatch watch(f);
        f.input->key(keys::enter);  // OK
        EXPECT_EQ(f.kit->print_hardcopy(0, "", 0, main), code(KitResult::PrintFailed));
        ASSERT_EQ(watch.texts.size(), 1u);
        const std::string expected = c.message;
        const std::size_t star = expected.find('*');
        if (star == std::string::npos) {
            EXPECT_EQ(watch.texts[0], expected);
        } else {
            const std::string& got = watch.texts[0];
            const std::string head = expected.substr(0, star), tail = expected.substr(star + 1);
            EXPECT_TRUE(got.size() >= head.size() + tail.size() && got.starts_with(head) && got.ends_with(tail))
                << got;
        }
        EXPECT_TRUE(dir.printouts().empty());
        EXPECT_TRUE(f.dump()["popups"].empty());
    }
}

TEST(KitPrint, ASettingTheWorkingFolderMayNotMakeIsNamedOnceAndTheNextProfilesIsUsed) {
    PrintDirectory dir("printer postscript\ndevice spooler sh -c exit\n");
    KitFixture f({panel(0, 0, 10000, 10000, "Main")});
    const int main = f.load(0);
    f.kit->show_panel(main);
    MessageWatch watch(f);
    f.input->key(keys::enter);  // OK
    EXPECT_EQ(f.kit->print_hardcopy(0, "", 0, main), 0);
    EXPECT_EQ(f.kit->print_hardcopy(0, "", 0, main), 0);
    ASSERT_EQ(watch.texts.size(), 1u);
    EXPECT_TRUE(watch.texts[0].starts_with((fs::current_path() / "hardcopy.pro").string() + ": \"device spooler"))
        << watch.texts[0];
    // The profile beside the program gives the device.
    EXPECT_EQ(dir.printouts(), (std::vector<std::string>{"endplate-001.ps", "endplate-002.ps"}));
}

TEST(KitPrint, AKeyPressedWhilePrintingAsksToHalt) {
    PrintDirectory dir("printer postscript\ndevice numbered p-#.ps\n");
    for (bool halt : {true, false}) {
        SCOPED_TRACE(halt ? "halted" : "carried on");
        KitFixture f({panel(0, 0, 10000, 10000, "Main")});
        const int main = f.load(0);
        f.kit->show_panel(main);
        MessageWatch watch(f);
        f.input->key('x');  // pressed while printing
        if (!halt) f.input->key(keys::tab);  // to No
        f.input->key(keys::enter);
        EXPECT_EQ(f.kit->print_hardcopy(0, "", 0, main), halt ? code(KitResult::PrintFailed) : 0);
        EXPECT_EQ(watch.texts, std::vector<std::string>{"Halt printing?  (0% complete)"});
    }
    EXPECT_EQ(dir.printouts(), std::vector<std::string>{"p-1.ps"}) << "only the printout that was not halted";
}

// A Quit halts the printout wherever it comes: nothing is left on disk, no
// temporary file either, and no question or message follows it.
TEST(KitPrint, AQuitWhilePrintingLeavesNothing) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> keys;  // before the Quit
        std::vector<std::string> questions;
    };
    const Case cases[] = {
        {"while the page is written", {}, {}},
        {"while Halt printing? is open", {'x'}, {"Halt printing?  (0% complete)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintDirectory dir("printer postscript\ndevice numbered p-#.ps\n");
        KitFixture f({panel(0, 0, 10000, 10000, "Main")});
        const int main = f.load(0);
        f.kit->show_panel(main);
        MessageWatch watch(f);
        for (auto k : c.keys) f.input->key(k);
        f.input->quit();
        EXPECT_EQ(f.kit->print_hardcopy(0, "", 0, main), code(KitResult::PrintFailed));
        EXPECT_TRUE(f.kit->quit_requested());
        EXPECT_EQ(watch.texts, c.questions);
        EXPECT_TRUE(dir.printouts().empty()) << dir.printouts().front();
        EXPECT_TRUE(f.dump()["popups"].empty());
    }
}

}  // namespace
}  // namespace endplate::ui::test
