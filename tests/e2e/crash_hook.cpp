// Linked only into the tests' build of the program (tavconfig_crash, with
// -Wl,--wrap=poll): once the file named by TAV_CRASH_TRIGGER exists, the
// next wait of the program that returns raises the fault TAV_CRASH names
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT) right there, as a fault of
// the program's own code would, so its crash handler is what gives the
// terminal back.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

// The names the linker's --wrap gives the real call and its stand-in.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int __real_poll(pollfd* fds, nfds_t count, int timeout);

namespace {

// A write to a page mapped for reading only (a write through a null pointer
// the compiler may take for unreachable).
[[noreturn]] void segmentationFault() {
    auto* page = static_cast<volatile char*>(
        ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    page[0] = 1;
    std::abort();
}

// A mapping beyond the end of its (empty) file.
[[noreturn]] void busError() {
    char name[] = "/tmp/tav-crash-XXXXXX";
    const int fd = ::mkstemp(name);
    ::unlink(name);
    auto* page = static_cast<volatile char*>(
        ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    page[0] = 1;
    std::abort();
}

// Both operands unknown to the compiler, so that a real division is made.
[[noreturn]] void arithmeticFault() {
    volatile int dividend = 1;
    volatile int zero = 0;
    volatile int quotient = dividend / zero;
    (void)quotient;
    std::abort();
}

[[noreturn]] void raiseFault(const char* which) {
    if (std::strcmp(which, "SIGSEGV") == 0) segmentationFault();
    if (std::strcmp(which, "SIGBUS") == 0) busError();
    if (std::strcmp(which, "SIGFPE") == 0) arithmeticFault();
    if (std::strcmp(which, "SIGILL") == 0) __builtin_trap();
    std::abort();
}

}  // namespace

// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int __wrap_poll(pollfd* fds, nfds_t count, int timeout) {
    const int result = __real_poll(fds, count, timeout);
    const char* trigger = std::getenv("TAV_CRASH_TRIGGER");
    const char* which = std::getenv("TAV_CRASH");
    if (trigger && which && ::access(trigger, F_OK) == 0) raiseFault(which);
    return result;
}
