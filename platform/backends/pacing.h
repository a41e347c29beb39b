#pragma once

// How the window and the page pace the program's passes through its input
// loop. While the surface changes or input arrives, a pass that does not
// wait takes about busy_pass_ms, so a sweep of 799 steps is drawn over about
// a second. After busy_spell_ms without either, passes wait up to
// idle_pass_ms (input ends the wait); the window, after quiet_spell_ms, up to
// quiet_pass_ms, so that the idle program hardly uses the processor. A
// waiting poll wakes up every wait_slice_ms even without events.

namespace endplate::platform::pacing {

inline constexpr int busy_pass_ms = 1;
inline constexpr int busy_spell_ms = 500;
inline constexpr int idle_pass_ms = 10;
inline constexpr int quiet_spell_ms = 3000;
inline constexpr int quiet_pass_ms = 40;
inline constexpr int wait_slice_ms = 250;

}  // namespace endplate::platform::pacing
