// Waits until a process sleeps in its wait for a key (key_wait PID): a script
// presses a key at the moment it counts, and knows the program is waiting for
// one, instead of sleeping for a while first. Status 0 then; 1 with a message
// when the process ended first or did not get there within ten seconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/ProgramWaits.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: key_wait PID\n");
        return 2;
    }
    using program_waits::Place;
    const pid_t pid = static_cast<pid_t>(std::atol(argv[1]));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const Place place = program_waits::placeOf(pid);
        if (place == Place::KeyWait) return 0;
        if (place == Place::Gone) {
            std::fprintf(stderr, "key_wait: %ld ended before it waited for a key\n",
                         static_cast<long>(pid));
            return 1;
        }
        if (std::chrono::steady_clock::now() >= until) {
            std::fprintf(stderr, "key_wait: %ld did not come to wait for a key\n",
                         static_cast<long>(pid));
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
