#pragma once

// Records of the kit's own popups, built in code and drawn in the colour
// scheme: offset 12 title text, 14 title bar, 16 frame, 18 background; of the
// control colours, 20 is the text of entry controls, 22 the text of text
// messages, 24 every label, 26 the background of entry controls, 28 the
// label of command buttons and 30 their face.

#include <cstdint>
#include <string>

#include "ui/resource/records.h"

namespace endplate::ui::built_in {

std::uint16_t flags_for(uir::ControlMode mode, bool enabled = true);
uir::ControlRecord text_message(int x, int y, std::string text, const uir::ColourScheme& scheme);
uir::ControlRecord command_button(int x, int y, std::string caption, int width_chars, bool enabled,
                                  const uir::ColourScheme& scheme);
uir::ControlRecord entry_control(int x, int y, uir::EntryAttributes a, const uir::ColourScheme& scheme);
// A popup record; `pixels`: its geometry is already in pixels.
uir::PanelRecord popup_record(int width, int height, bool pixels, const uir::ColourScheme& scheme);
// Control ids are the controls' positions.
void number_controls(uir::PanelRecord& p);

}  // namespace endplate::ui::built_in
