#include "platform/backends/backend.h"

namespace endplate::platform {

void queue_input(std::deque<InputEvent>& queue, const InputEvent& e) {
    if (e.kind == InputEvent::Kind::MouseMove && !queue.empty() && queue.back().kind == InputEvent::Kind::MouseMove) {
        queue.back() = e;
        return;
    }
    queue.push_back(e);
}

}  // namespace endplate::platform
