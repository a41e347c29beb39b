// uirc and uirdump run as programs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ui/resource/reader.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Tools : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("uir_tools_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs a command line; returns its exit status, with stderr in `err_`.
    int run(const std::string& command) {
        const std::string line = command + " 2>" + (dir_ / "stderr").string();
        const int status = std::system(line.c_str());
        err_ = slurp(dir_ / "stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
    std::string err_;
};

TEST_F(Tools, CompiledDumpedAndCompiledAgainGivesTheSameFile) {
    const std::string description = std::string(TOOLS_DATA) + "/every_control.json";
    for (const char* version : {"2", "5"}) {
        SCOPED_TRACE(version);
        ASSERT_EQ(run(std::string(UIRC) + " " + description + " -o " + at("a.uir") + " --format-version " + version), 0) << err_;
        ASSERT_EQ(run(std::string(UIRDUMP) + " " + at("a.uir") + " -o " + at("dump.json")), 0) << err_;
        EXPECT_TRUE(fs::exists(at("dump.panel0.control12.pcx")));
        ASSERT_EQ(run(std::string(UIRC) + " " + at("dump.json") + " -o " + at("b.uir")), 0) << err_;
        EXPECT_EQ(slurp(at("a.uir")), slurp(at("b.uir")));
        // Without -o the picture is embedded; that compiles to the same file as well.
        ASSERT_EQ(run(std::string(UIRDUMP) + " " + at("a.uir") + " > " + at("embedded.json")), 0) << err_;
        ASSERT_EQ(run(std::string(UIRC) + " " + at("embedded.json") + " -o " + at("c.uir")), 0) << err_;
        EXPECT_EQ(slurp(at("a.uir")), slurp(at("c.uir")));
    }
    // What uirc writes, the kit loads.
    endplate::uir::ReaderState state;
    auto panel = endplate::uir::load_panel_record(state, at("a.uir"), 0);
    ASSERT_TRUE(panel.ok());
    EXPECT_EQ(panel->panel.controls.size(), 17u);
    EXPECT_TRUE(endplate::uir::load_menu_bar_record(state, at("a.uir"), 0).ok());
}

TEST_F(Tools, SingleResourcesAreDumpedAsTheKitLoadsThem) {
    const std::string description = std::string(TOOLS_DATA) + "/every_control.json";
    ASSERT_EQ(run(std::string(UIRC) + " " + description + " -o " + at("a.uir")), 0) << err_;
    ASSERT_EQ(run(std::string(UIRDUMP) + " " + at("a.uir") + " --panel 1 --pixels 640x480 -o " + at("p.json")), 0) << err_;
    const std::string dump = slurp(at("p.json"));
    // Stored 2500/2500/5000/5000 becomes 160/114/320/229 on 640 x 480.
    EXPECT_NE(dump.find("\"usable_height\": 457"), std::string::npos);
    EXPECT_NE(dump.find("\"left\": 160"), std::string::npos);
    EXPECT_NE(dump.find("\"height\": 229"), std::string::npos);
    ASSERT_EQ(run(std::string(UIRDUMP) + " " + at("a.uir") + " --menu-bar 0 -o " + at("m.json")), 0) << err_;
    EXPECT_NE(slurp(at("m.json")).find("\"command_id\": 99"), std::string::npos);

    EXPECT_EQ(run(std::string(UIRDUMP) + " " + at("a.uir") + " --panel 2"), 1);
    EXPECT_NE(err_.find("ResourceIdOutOfRange (-24)"), std::string::npos) << err_;
    EXPECT_EQ(run(std::string(UIRDUMP) + " " + at("missing.uir") + " --menu-bar 0"), 1);
    EXPECT_NE(err_.find("FileOpenFailed (-19)"), std::string::npos) << err_;
}

TEST_F(Tools, ErrorsAreOneLineWithTheFileAndThePath) {
    std::ofstream(at("bad.json")) << R"({"panels": [{"controls": [{"control_type": "EntryControl",
        "attributes": {"max_length": 300}}]}]})";
    EXPECT_EQ(run(std::string(UIRC) + " " + at("bad.json") + " -o " + at("bad.uir")), 1);
    EXPECT_EQ(err_, at("bad.json") +
                        ": /panels/0/controls/0/attributes/max_length: expected an integer from 0 to 255, got 300\n");
    EXPECT_FALSE(fs::exists(at("bad.uir")));

    std::ofstream(at("syntax.json")) << "{\"panels\": [}";
    EXPECT_EQ(run(std::string(UIRC) + " " + at("syntax.json") + " -o " + at("bad.uir")), 1);
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    EXPECT_NE(err_.find("line 1"), std::string::npos) << err_;
}

}  // namespace
