#pragma once

// With use-after-return detection on, the address sanitizer gives each
// instrumented frame a slot of its own in a fake stack and poisons the slot
// when the function returns. An exception unwinds frames without returning, so
// their slots stay taken until the sanitizer collects them, and it collects
// only slots below the frame it next gives one to: a slot left just under a
// catch stays for good. Run after run the fake stack fills, each new frame
// looks longer for a free slot, and once it is full frames go onto the real
// stack, where a use after return goes unseen. At the start of a run no
// instrumented frame is live, so a collection asked for there frees every
// leftover slot. Each collection scans the whole fake stack, so it is asked
// for once in 32 runs: the leftovers of 32 runs are a few dozen slots.

#include <sanitizer/asan_interface.h>

namespace tav::fuzz {

inline void collectLeakedFrames() {
    constexpr unsigned kRunsPerCollection = 32;
    static unsigned runs = 0;
    if (++runs % kRunsPerCollection == 0) {
        // Tells the sanitizer a frame was left without returning: it collects
        // at the next frame it places, the shallowest of this run.
        __asan_handle_no_return();
    }
}

}  // namespace tav::fuzz
