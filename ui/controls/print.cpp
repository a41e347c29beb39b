// Printing the screen through the hardcopy facility.

#include "ui/controls/kit_state.h"

namespace endplate::ui {

int Kit::print_hardcopy(int mode, std::string_view device_name, int scope, int panel) {
    (void)mode;
    (void)device_name;
    (void)scope;
    const Panel* p = state_->find(panel);
    // An unknown panel and a hidden one get the same error, so the caller cannot tell them apart.
    if (!p || !p->flag(uir::panel_visible)) return wrong_control_type;
    return 0;
}

int Kit::set_hardcopy_options(std::string_view device_name, int orientation, double page_width, double page_length,
                              bool eject) {
    HardcopySettings& h = state_->hardcopy;
    // An empty name keeps the device chosen before, while the other four settings are overwritten
    // on every call.
    if (!device_name.empty()) h.device_name = std::string(device_name);
    h.orientation = orientation;
    h.page_width = page_width;
    h.page_length = page_length;
    h.eject = eject;
    return 0;
}

}  // namespace endplate::ui
