// Where a process is, read from /proc: asleep in
// a poll without a time limit (the program's wait for a key), asleep in a
// poll with one (a wait that ends by itself), or elsewhere. A
// script waits for one of these states instead of sleeping for a while and
// hoping the program has got there.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>

#include <fstream>
#include <string>

namespace program_waits {

enum class Place { Elsewhere, TimedWait, KeyWait, Gone };

inline Place placeOf(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid);
    std::ifstream stat(dir + "/stat");
    std::string skip;
    char state = 0;
    // The name field is in parentheses and may hold spaces: skip past its end.
    if (!std::getline(stat, skip, ')') || !(stat >> state) || state == 'Z' || state == 'X')
        return Place::Gone;
    std::ifstream syscall(dir + "/syscall");
    std::string number;
    std::string arg1;
    std::string arg2;
    std::string arg3;
    // "running" while on a processor; otherwise the call and its arguments.
    if (!(syscall >> number >> arg1 >> arg2 >> arg3)) return Place::Elsewhere;
    const long call = std::stol(number);
    const unsigned long long third = std::stoull(arg3, nullptr, 16);
#ifdef SYS_poll
    if (call == SYS_poll) {
        // The time limit is an int: only the register's low half is it.
        const int limit = static_cast<int>(static_cast<unsigned int>(third & 0xffffffffULL));
        if (limit < 0) return Place::KeyWait;
        return limit == 0 ? Place::Elsewhere : Place::TimedWait;
    }
#endif
#ifdef SYS_ppoll
    // The time limit is a pointer, null for none.
    if (call == SYS_ppoll) return third == 0 ? Place::KeyWait : Place::TimedWait;
#endif
    return Place::Elsewhere;
}

}  // namespace program_waits
