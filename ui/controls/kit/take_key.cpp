// The key check of work that runs inside a command, as printing's.

#include "ui/controls/kit/kit.h"
#include "ui/controls/kit/kit_state.h"

namespace endplate::ui {

int Kit::take_key() {
    State& s = *state_;
    if (s.quit) return code(KitResult::PopupFailed);
    if (!s.started) return 0;
    s.refresh();
    for (;;) {
        const platform::InputEvent e = s.modal_poll(false);
        switch (e.kind) {
            case platform::InputEvent::Kind::None: return 0;
            case platform::InputEvent::Kind::Quit: return code(KitResult::PopupFailed);
            case platform::InputEvent::Kind::Key: return 1;
            default: break;  // the mouse is not a key
        }
    }
}

}  // namespace endplate::ui
