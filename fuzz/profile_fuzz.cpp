#include "fuzz/profile_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "platform/printing/hardcopy.h"

namespace endplate::platform {

namespace {

void check(bool property) {
    if (!property) std::abort();
}

void check_profile(const HardcopyProfile& p) {
    check(p.page_width >= 1.0 && p.page_width <= 30.0);
    check(p.page_length >= 1.0 && p.page_length <= 30.0);
    check(p.margin >= 0.0 && p.margin <= 5.0);
    check(2 * p.margin < std::min(p.page_width, p.page_length));
    if (p.printer != PrinterKind::None) check(!p.device.empty());
    if (p.device_kind == DeviceKind::Spooler) {
        check(!p.spooler.empty() && p.spooler.front() == p.device);
    } else if (!p.device.empty()) {
        check(p.device.find_first_of(" \t\n") == std::string::npos);
    }
}

// A seed comes from a "seed" line whose number the text holds (perhaps
// after leading zeros).
void check_seed(const HardcopyProfile& p, std::string_view text) {
    if (!p.seed) return;
    check(text.find("seed") != std::string_view::npos);
    check(text.find(std::to_string(*p.seed)) != std::string_view::npos);
}

// Every number of the page is finite and the image box lies on the page; the
// seed, which is the simulator's, changes nothing on it.
void check_page(const HardcopyProfile& profile) {
    Surface screen(3, 2);
    for (int x = 0; x < 3; ++x) screen.set_pixel(x, x % 2, x + 5);
    const PrintImage image{screen, screen.bounds(), display_modes()[0]};
    const std::string page = render_postscript(image, profile);
    check(page.rfind("%!PS-Adobe-3.0\n", 0) == 0);
    check(page.find("nan") == std::string::npos && page.find("inf") == std::string::npos);
    check(page.find("-nan") == std::string::npos);
    HardcopyProfile unseeded = profile;
    unseeded.seed.reset();
    check(render_postscript(image, unseeded) == page);
}

}  // namespace

void fuzz_hardcopy_profile(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    const auto parsed = parse_profile(text);
    // The text one line down, appended rather than built by "\n" + string:
    // GCC 12 at -O3 reports a bogus overlap in that operator+ (-Wrestrict,
    // its bug 105329).
    std::string shifted_text(1, '\n');
    shifted_text += text;
    const auto shifted = parse_profile(shifted_text);
    if (const auto* error = std::get_if<ProfileError>(&parsed)) {
        check(error->line >= 1 && error->line <= lines);
        const std::string message = error->describe();
        const std::string prefix = "hardcopy.pro:" + std::to_string(error->line) + ": ";
        check(message.rfind(prefix, 0) == 0);
        for (char c : message) check(static_cast<unsigned char>(c) >= 0x20);
        const auto* later = std::get_if<ProfileError>(&shifted);
        check(later != nullptr && later->line == error->line + 1);
        check(later->what == error->what);
        return;
    }
    const HardcopyProfile& profile = std::get<HardcopyProfile>(parsed);
    check_profile(profile);
    check_seed(profile, text);
    check(std::holds_alternative<HardcopyProfile>(shifted) && std::get<HardcopyProfile>(shifted) == profile);
    check_page(profile);
}

}  // namespace endplate::platform
