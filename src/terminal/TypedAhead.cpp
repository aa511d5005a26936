#include "terminal/TypedAhead.h"

namespace tav {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

}  // namespace

void retypeShellLineEnds(std::string& bytes, const ShellLineEnds& settings) {
    // With CRs turned into LFs or dropped, a queued LF ended a line for the
    // shell: an Enter. A queued CR can then only be a line feed that INLCR
    // turned round; without either, each byte is what was typed.
    const bool lfWasEnter = settings.crToLf || settings.ignoreCr;
    const bool crWasLineFeed = settings.lfToCr && lfWasEnter;
    for (char& byte : bytes) {
        if (byte == kLf && lfWasEnter) {
            byte = kCr;
        } else if (byte == kCr && crWasLineFeed) {
            byte = kLf;
        }
    }
}

}  // namespace tav
