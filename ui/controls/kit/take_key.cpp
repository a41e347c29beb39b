// The key check of work that runs inside a command, as printing's.

#include "ui/controls/kit/kit.h"
#include "ui/controls/kit/kit_state.h"

namespace endplate::ui {

int Kit::take_key() {
    State& s = *state_;
    if (s.quit) return code(KitResult::PopupFailed);
    if (!s.started) return 0;
    s.refresh();
    switch (s.poll_key()) {
        case platform::InputEvent::Kind::Quit: return code(KitResult::PopupFailed);
        case platform::InputEvent::Kind::Key: return 1;
        default: return 0;
    }
}

}  // namespace endplate::ui
