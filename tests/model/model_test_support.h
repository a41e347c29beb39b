#pragma once

#include <cstdint>

#include "model/junction_model.h"

namespace endplate::model::testing {

// A model in its start-up state.
inline JunctionModel started_model() {
    JunctionModel model;
    init_model(model);
    return model;
}

inline void run_to_end(JunctionModel& model) {
    while (model.sweep.running) advance_sweep(model);
}

inline void run_until_step(JunctionModel& model, int step) {
    while (model.sweep.running && (model.sweep.first_step || model.sweep.step < step)) {
        advance_sweep(model);
    }
}

// The state that precedes `state` in the generator's sequence.
inline std::uint32_t previous_state(std::uint32_t state) {
    std::uint32_t inverse = 214013u;  // Newton's iteration for 1/214013 mod 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
    return (state - 2531011u) * inverse;
}

// A stream whose next draws are `skipped` arbitrary ones and then `draw`.
inline RandomStream stream_drawing(int draw, int skipped) {
    std::uint32_t state = static_cast<std::uint32_t>(draw) << 16;
    for (int i = 0; i <= skipped; ++i) state = previous_state(state);
    return RandomStream{state};
}

}  // namespace endplate::model::testing
