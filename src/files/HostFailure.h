#pragma once

#include <cstdint>

namespace tav {

// The kinds into which the file layer sorts every refusal of the host. The host
// seam reports only these; which error number a kind raises depends on the step
// that met it (`errorNumberFor`).
enum class HostFailure : std::uint8_t {
    NotFound,          // the file does not exist
    PathNotFound,      // a directory on the path does not exist
    AccessDenied,      // refused for a read-only file, a directory under the name, ...
    SharingViolation,  // a sharing or lock violation
    NoSpace,           // the directory has no room for an entry; when writing, the disk is full
    NoFreeHandle,      // no file handle left
    ShortWrite,        // a write stored fewer bytes than asked
    // Disk-level failures: never retried, the same number at every step.
    WriteProtected,
    DriveNotReady,
    UnknownMedium,
    WriteFault,
    InvalidUnit,
    OtherDiskFailure,
    AlreadyExists,  // an exclusive create found something under the name
    NotPossible,    // not for this file (a position out of range, an argument it
                    // does not take): no failure of the disk, the step's own number
    BadName,        // a name the system has no form of (not UTF-8 where it needs
                    // UTF-16): a bad file name at whatever step meets it
};

// The host's own steps, named in the line that explains a failed run. A call
// of several steps says which one was refused; for the others the caller
// knows.
enum class HostStage : std::uint8_t {
    Unnamed,
    OpenDirectory,   // opening the directory the run works in, or reading its name
    LookAtName,      // looking at what is under a name
    FollowLink,      // following a link under the name: its text, where it leads
    LinkRefused,     // a link under the name that the rule does not follow
    SecondName,      // a file with a second name where others may write
    OpenOld,         // opening the old file, to check that this run may write it
    OpenInPlace,     // opening a device or pipe under the name
    MakeNew,         // creating the new file beside the old one
    OpenNew,         // opening the new file again for a line
    Write,           // writing or cutting a file
    Position,        // finding a file's kind or length, or moving its position
    Read,            // reading a file
    Flush,           // putting a file's data on the device
    Close,           // closing a file
    KeepAttributes,  // giving the new file the old one's mode, owner and attributes
    Rename,          // putting the new file in the old one's place
    FlushDirectory,  // putting the directory's record of its names on the device
};

// Whether a channel was opened for output (emptied) or for appending.
enum class OpenMode : std::uint8_t { Output, Append };

// The step of opening, writing or closing at which a refusal came.
enum class FileStep : std::uint8_t {
    FirstOpen,  // opening the existing file
    Create,     // creating it after it was not found
    Reopen,     // opening it again right after creating it
    Position,   // finding the length or moving the position to append
    ReadTail,   // reading the end of the file to find where appending starts
    WriteOut,   // cutting the file or writing the buffer
    Close,      // flushing to the device or closing the file
    Replace,    // putting a whole new file in place of the old one
};

// The error number that a refusal of the given kind raises at the given step.
std::uint16_t errorNumberFor(FileStep step, OpenMode mode, HostFailure kind);

// A write that stored less than asked, or found the disk full: the channel is
// released before its error is raised.
constexpr bool isDiskFullOnWrite(HostFailure kind) {
    return kind == HostFailure::ShortWrite || kind == HostFailure::NoSpace;
}

}  // namespace tav
