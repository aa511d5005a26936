#pragma once

#include <cstdint>
#include <exception>
#include <source_location>

namespace tav {

// Where the dialogue called the failing operation. The pair is derived from the
// caller's file and line, so it is the same in every run and a report can be
// traced back to the call that failed.
struct Site {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;

    static Site of(const std::source_location& where);
    friend bool operator==(const Site&, const Site&) = default;
};

// What a failing operation raises. `code` 1..255 is an error number; 0x9000 and
// above is a fixed condition. It never returns to the caller: the run's top
// level reports it and ends the run.
class RuntimeError : public std::exception {
public:
    RuntimeError(std::uint16_t code, Site site) : code_(code), site_(site) {}

    std::uint16_t code() const { return code_; }
    Site site() const { return site_; }
    const char* what() const noexcept override;

private:
    std::uint16_t code_;
    Site site_;
};

[[noreturn]] void raise(std::uint16_t code,
                        const std::source_location& where = std::source_location::current());

// The error numbers and fixed conditions this program raises.
namespace err {
inline constexpr std::uint16_t kIllegalFunctionCall = 5;
inline constexpr std::uint16_t kOutOfMemory = 7;
inline constexpr std::uint16_t kOutOfStringSpace = 14;
inline constexpr std::uint16_t kDeviceFault = 25;
inline constexpr std::uint16_t kBadFileNameOrNumber = 52;
inline constexpr std::uint16_t kFileNotFound = 53;
inline constexpr std::uint16_t kFileAlreadyOpen = 55;
inline constexpr std::uint16_t kDeviceIoError = 57;
inline constexpr std::uint16_t kDiskFull = 61;
inline constexpr std::uint16_t kInputPastEndOfFile = 62;
inline constexpr std::uint16_t kBadRecordNumber = 63;
inline constexpr std::uint16_t kTooManyFiles = 67;
inline constexpr std::uint16_t kDeviceUnavailable = 68;
inline constexpr std::uint16_t kPermissionDenied = 70;
inline constexpr std::uint16_t kDiskNotReady = 71;
inline constexpr std::uint16_t kDiskMediaError = 72;
inline constexpr std::uint16_t kPathFileAccessError = 75;
inline constexpr std::uint16_t kPathNotFound = 76;

inline constexpr std::uint16_t kStringSpaceCorrupt = 0x9000;
inline constexpr std::uint16_t kOutOfMemoryAtStart = 0x9802;
}  // namespace err

// Ways a run ends other than a normal return or a RuntimeError. Each unwinds
// to the run's top level, which runs the one end-of-run sequence.
struct BreakRequest {};  // Ctrl-C or Ctrl-Break at a prompt
struct SignalStop {
    int signal = 0;
};  // SIGTERM, SIGHUP, SIGINT by kill, or the terminal gone

}  // namespace tav
