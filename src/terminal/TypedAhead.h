#pragma once

#include <string>

namespace tav {

// How the shell's terminal settings turned typed line ends into queued bytes
// (ICRNL, INLCR, IGNCR of the settings the program replaced).
struct ShellLineEnds {
    bool crToLf = false;    // a typed Enter (CR) was queued as LF
    bool lfToCr = false;    // a typed line feed was queued as CR
    bool ignoreCr = false;  // a typed CR was dropped
};

// Bytes queued before the program took the terminal over were typed under
// the shell's settings: each becomes the key it was typed as, so an Enter
// that the shell's settings queued as LF is an Enter again. Bytes typed
// since are taken as they come, a line feed being no Enter.
void retypeShellLineEnds(std::string& bytes, const ShellLineEnds& settings);

}  // namespace tav
