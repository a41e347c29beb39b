// Printing the screen through the hardcopy facility.

#include <variant>

#include "platform/printing/hardcopy.h"
#include "ui/controls/kit/kit_state.h"
#include "ui/controls/common/number_text.h"

namespace endplate::ui {

namespace {

// A device name given to the kit: a pattern with "#" numbers the printouts.
void use_device(platform::HardcopyProfile& profile, const std::string& name) {
    profile.device_kind = name.find('#') != std::string::npos ? platform::DeviceKind::Numbered
                                                               : platform::DeviceKind::File;
    profile.device = name;
}

}  // namespace

int Kit::print_hardcopy(int mode, std::string_view device_name, int scope, int panel) {
    State& s = *state_;
    const Panel* p = s.find(panel);
    if (!p || !p->flag(uir::panel_visible)) return code(KitResult::WrongControlType);
    if (mode != 0 || (scope != 0 && scope != 1)) return code(KitResult::ValueOutOfRange);
    HardcopySettings& h = s.hardcopy;

    // The profile is read once; a line it cannot read is reported at every
    // attempt to print, and nothing is printed.
    if (!h.profile_read) {
        h.profile_read = true;
        auto loaded = platform::load_profile();
        if (auto* error = std::get_if<platform::ProfileError>(&loaded)) {
            h.profile_error = error->describe();
            h.profile_file = error->file;
        } else {
            h.profile = std::get<platform::HardcopyProfile>(loaded);
        }
        // Settings the working folder's profile may not make are named once;
        // printing goes on with those of the next profile.
        for (const auto& refused : h.profile.refused)
            if (refused.setting != "seed") show_message(refused.message);
    }
    if (!h.profile_error.empty()) {
        // The profile's path is shortened, never the reason.
        show_message_naming("ERROR: " + h.profile_error, h.profile_file);
        return code(KitResult::PrintFailed);
    }

    platform::HardcopyProfile profile = h.profile;
    if (!h.device_name.empty()) {
        use_device(profile, h.device_name);
        profile.landscape = h.orientation == 1;
        if (h.page_width >= 1.0 && h.page_width <= 30.0) profile.page_width = h.page_width;
        if (h.page_length >= 1.0 && h.page_length <= 30.0) profile.page_length = h.page_length;
        profile.eject = h.eject;
    }
    if (!device_name.empty()) use_device(profile, std::string(device_name));

    // What the student sees is what is printed.
    s.refresh(true);
    const platform::Rect area = scope == 1 ? p->screen_rect() : s.screen->bounds();
    // The printout is taken from a copy: the questions asked while it is
    // written are drawn on the screen itself.
    platform::Surface picture = *s.screen;

    // A key brings up "Halt printing?". A Quit (through the kit's poll, like
    // every other wait) halts the printout: the facility drops the page and
    // its temporary file, and both questions end as soon as one arrives.
    platform::PrintDialog dialog;
    dialog.key_pressed = [&s] { return s.poll_key() == platform::InputEvent::Kind::Key; };
    dialog.quitting = [&s] { return s.quit; };
    // A question that a Quit ended gives a negative answer: halt, no retry.
    dialog.confirm_halt = [this](int percent) {
        const double done[] = {static_cast<double>(percent)};
        return ask_yes_no(format_text("Halt printing?  (%d%% complete)", done)) != 0;
    };
    dialog.retry_write = [this] { return ask_yes_no("ERROR: write failed or timed out. Retry?") == 1; };

    switch (platform::print_image({picture, area, s.display}, profile, dialog)) {
        case platform::PrintOutcome::Printed: return 0;
        case platform::PrintOutcome::NoPrinter: show_message("ERROR: no printer selected in hardcopy profile"); break;
        case platform::PrintOutcome::OpenFailed: show_message("ERROR: unable to open output device"); break;
        case platform::PrintOutcome::WriteFailed:
        case platform::PrintOutcome::Halted: break;
    }
    return code(KitResult::PrintFailed);
}

int Kit::set_hardcopy_options(std::string_view device_name, int orientation, double page_width, double page_length,
                              bool eject) {
    // Only a named device is taken; without one the profile's settings stand.
    if (device_name.empty()) return code(KitResult::ValueOutOfRange);
    if (orientation != 0 && orientation != 1) return code(KitResult::ValueOutOfRange);
    auto page_ok = [](double v) { return v == 0.0 || (v >= 1.0 && v <= 30.0); };
    if (!page_ok(page_width) || !page_ok(page_length)) return code(KitResult::ValueOutOfRange);
    HardcopySettings& h = state_->hardcopy;
    h.device_name = std::string(device_name);
    h.orientation = orientation;
    h.page_width = page_width;
    h.page_length = page_length;
    h.eject = eject;
    return 0;
}

}  // namespace endplate::ui
