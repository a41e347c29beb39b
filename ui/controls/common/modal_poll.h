#pragma once

// The kit's modal poll as the controls and the menu bar receive it.

#include <functional>

#include "platform/backends/backend.h"

namespace endplate::ui {

// Input for a loop that runs while a control or a menu is operated: an open
// menu, a ring's list, a held arrow button, a dragged thumb or cursor. The
// kit's poll records a Quit and, while one is recorded, returns Quit at once
// without asking the back-end; a loop that gets a Quit ends as if cancelled,
// so that the loops around it end too.
using ModalPoll = std::function<platform::InputEvent(bool wait)>;

}  // namespace endplate::ui
