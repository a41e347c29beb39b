#include "platform/backends/backend.h"

#include "platform/files/termination.h"

namespace endplate::platform {

void queue_input(std::deque<InputEvent>& queue, const InputEvent& e) {
    if (e.kind == InputEvent::Kind::MouseMove && !queue.empty() && queue.back().kind == InputEvent::Kind::MouseMove) {
        queue.back() = e;
        return;
    }
    queue.push_back(e);
}

std::optional<InputEnd> terminated_input() {
    const int signal = termination_signal();
    if (signal == 0) return std::nullopt;
    return InputEnd{InputEnd::Reason::Terminated, signal_name(signal)};
}

}  // namespace endplate::platform
