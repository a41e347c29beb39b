// Records of the kit's own popups.

#include "ui/controls/kit/built_in_panels.h"

namespace endplate::ui::built_in {

using uir::ControlMode;
using uir::ControlRecord;
using uir::ControlType;

// Combines the enabled bit with the mode's bits; no other flag is set, so a control built here is
// not hidden.
std::uint16_t flags_for(ControlMode mode, bool enabled) {
    return static_cast<std::uint16_t>((enabled ? uir::control_enabled : 0) | uir::control_mode_bits(mode));
}

// The display-only mode means the message never reports an event. Coordinates are narrowed to 16
// bits without a check, so they must fit; the same holds for the other builders.
ControlRecord text_message(int x, int y, std::string text, const uir::ColourScheme& scheme) {
    ControlRecord c;
    c.control_type = static_cast<std::uint16_t>(ControlType::TextMessage);
    c.control_x = static_cast<std::int16_t>(x);
    c.control_y = static_cast<std::int16_t>(y);
    c.label_colour = scheme.at(24);
    c.control_flags = flags_for(ControlMode::DisplayOnly);
    uir::TextMessageAttributes a;
    a.text_colour = scheme.at(22);
    a.text = std::move(text);
    c.attributes = std::move(a);
    return c;
}

// Label and control share one position, as the caption belongs to the button itself. The width is
// stored in 8 bits and must lie between 0 and 255. A disabled button is still built in full, only
// without its enabled bit.
ControlRecord command_button(int x, int y, std::string caption, int width_chars, bool enabled,
                             const uir::ColourScheme& scheme) {
    ControlRecord c;
    c.control_type = static_cast<std::uint16_t>(ControlType::CommandButton);
    c.label_x = c.control_x = static_cast<std::int16_t>(x);
    c.label_y = c.control_y = static_cast<std::int16_t>(y);
    c.label_colour = scheme.at(28);
    c.control_flags = flags_for(ControlMode::EventInput, enabled);
    c.label = std::move(caption);
    uir::CommandButtonAttributes a;
    a.visible_width = static_cast<std::uint8_t>(width_chars);
    a.face_colour = scheme.at(30);
    c.attributes = a;
    return c;
}

// The caller fills in the entry's own attributes, such as its value and format; both colours are
// overwritten from the scheme, whatever the caller set.
ControlRecord entry_control(int x, int y, uir::EntryAttributes a, const uir::ColourScheme& scheme) {
    ControlRecord c;
    c.control_type = static_cast<std::uint16_t>(ControlType::EntryControl);
    c.control_x = static_cast<std::int16_t>(x);
    c.control_y = static_cast<std::int16_t>(y);
    c.label_colour = scheme.at(24);
    c.control_flags = flags_for(ControlMode::EventInput);
    a.background_colour = scheme.at(26);
    a.text_colour = scheme.at(20);
    c.attributes = std::move(a);
    return c;
}

// The returned record has no controls yet: the caller adds them and then calls `number_controls`.
// With `pixels` the record is marked as converted, so width and height must be given in pixels
// already.
uir::PanelRecord popup_record(int width, int height, bool pixels, const uir::ColourScheme& scheme) {
    uir::PanelRecord p;
    p.storage_class = 1;
    p.panel_flags = static_cast<std::uint16_t>(uir::panel_enabled | uir::panel_frame_style.of(1) |
                                               (pixels ? uir::panel_converted : 0));
    p.left = -1;
    p.top = -1;
    p.width = static_cast<std::int16_t>(width);
    p.height = static_cast<std::int16_t>(height);
    p.title_text_colour = scheme.at(12);
    p.title_bar_colour = scheme.at(14);
    p.frame_colour = scheme.at(16);
    p.background_colour = scheme.at(18);
    return p;
}

// Must run again after controls are added, removed or reordered, because events report a control
// by its position in the list and the ids have to agree with it. The count is stored in 8 bits, so
// a popup can have at most 255 controls.
void number_controls(uir::PanelRecord& p) {
    for (std::size_t i = 0; i < p.controls.size(); ++i) p.controls[i].control_id = static_cast<std::int16_t>(i);
    p.control_count = static_cast<std::uint8_t>(p.controls.size());
}

}  // namespace endplate::ui::built_in
