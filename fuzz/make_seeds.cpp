// Writes the seed corpus of the resource file fuzzer: files made with the
// writer, one per version, and single panels and menu bars.

#include <fstream>
#include <iostream>
#include <string>

#include "tests/ui/resource/fixtures.h"

using namespace endplate::uir;

static void put(const std::string& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_seeds DIRECTORY\n";
        return 1;
    }
    const std::string dir = argv[1];
    for (std::uint16_t version = 2; version <= 5; ++version)
        put(dir, "sample_v" + std::to_string(version) + ".uir", test::written(test::sample_file(version)));
    ResourceFile menu_only;
    menu_only.menu_bars.push_back(test::sample_menu_bar());
    put(dir, "menu_bar.uir", test::written(menu_only));
    ResourceFile empty;
    put(dir, "empty.uir", test::written(empty));
    PanelRecord small;
    small.title = "t";
    small.controls.push_back(test::make_control(ControlType::TextMessage, TextMessageAttributes{}));
    put(dir, "small_panel.uir", test::file_with_panel(small, 4));
    return 0;
}
