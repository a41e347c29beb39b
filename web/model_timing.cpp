// For the page's bench: the model alone, timed inside the page, to set
// beside the native program's time for the same sweeps.

#include <emscripten.h>

#include "model/junction_model.h"

namespace {

// The potentials are summed so that no step can be left out.
double sink = 0.0;

}  // namespace

// The milliseconds that `sweeps` default nerve sweeps take, each of its
// 799 steps computed as the simulator computes them.
extern "C" EMSCRIPTEN_KEEPALIVE double endplate_time_sweeps(int sweeps) {
    endplate::model::JunctionModel model;
    endplate::model::init_model(model);
    const double start = emscripten_get_now();
    for (int i = 0; i < sweeps; ++i) {
        endplate::model::start_nerve_sweep(model);
        while (model.sweep.running) sink += endplate::model::advance_sweep(model);
    }
    return emscripten_get_now() - start;
}
