#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "files/HostFailure.h"

namespace tav {

// A value, or the kind of refusal that came instead. Never thrown.
template <class T>
class [[nodiscard]] HostResult {
public:
    HostResult(T value) : state_(std::move(value)) {}
    HostResult(HostFailure failure) : state_(failure) {}

    explicit operator bool() const { return std::holds_alternative<T>(state_); }
    const T& value() const { return std::get<T>(state_); }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }
    HostFailure failure() const { return std::get<HostFailure>(state_); }

private:
    std::variant<T, HostFailure> state_;
};

struct Done {};
using HostStatus = HostResult<Done>;

using FileHandle = int;

enum class FileAccess : std::uint8_t { WriteOnly, ReadWrite };

// What is under a name, the name itself and not what a link there points to.
enum class EntryKind : std::uint8_t { Missing, Regular, SymbolicLink, Directory, Other };

struct EntryInfo {
    EntryKind kind = EntryKind::Missing;
    std::uint32_t permissions = 0;  // the mode's permission bits, 07777 at most
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint64_t links = 1;  // names of the same file
};

// The file system as the sequential files see it. It only carries bytes: every
// rule about what to open, when to cut and what an error number is lives in
// `SeqFile`. Paths are absolute, as `SeqFile` resolves them.
class FileHost {
public:
    virtual ~FileHost() = default;

    // The process's current directory, absolute, without a trailing separator
    // except for the root.
    virtual HostResult<std::string> currentDirectory() = 0;
    // How the host spells paths: the separator between a directory and a
    // name, and whether names that differ only in letter case are one file.
    virtual char separator() const { return '/'; }
    virtual bool namesIgnoreCase() const { return false; }

    // Opens an existing file; it is never created here. The position is 0.
    virtual HostResult<FileHandle> openExisting(const std::string& path, FileAccess access) = 0;
    // Creates an ordinary file of length 0 and closes it again.
    virtual HostStatus create(const std::string& path) = 0;
    virtual HostStatus close(FileHandle handle) = 0;

    // Whether the handle is a regular file: only those have a length to cut and
    // data to flush.
    virtual bool isRegularFile(FileHandle handle) = 0;

    virtual HostResult<std::uint64_t> length(FileHandle handle) = 0;
    // Moves the position to `offset` from the start of the file.
    virtual HostStatus seek(FileHandle handle, std::uint64_t offset) = 0;
    // Reads at the position; fewer bytes than asked only at the end of the file.
    virtual HostResult<std::size_t> read(FileHandle handle, std::span<char> into) = 0;
    // Writes at the position and returns how many bytes were stored: fewer than
    // asked when the disk is full.
    virtual HostResult<std::size_t> write(FileHandle handle, std::span<const char> bytes) = 0;
    virtual HostStatus truncate(FileHandle handle, std::uint64_t length) = 0;
    // Puts the file's data on the device.
    virtual HostStatus sync(FileHandle handle) = 0;

    // For replacing a file whole: a new file beside it, written, then renamed
    // over it.

    // Opens an existing file as `openExisting` does, but refuses a link under
    // the name instead of following it.
    virtual HostResult<FileHandle> openNoFollow(const std::string& path, FileAccess access) = 0;
    // What is under the name, without following a link; nothing there is
    // `EntryKind::Missing`, not a failure.
    virtual HostResult<EntryInfo> inspect(const std::string& path) = 0;
    // The text of the symbolic link under the name.
    virtual HostResult<std::string> linkTarget(const std::string& path) = 0;
    // The user the program runs as, in the numbers of `EntryInfo::owner`.
    virtual std::uint32_t runningUser() = 0;
    // A word no other run uses at the same time (such as the process number).
    virtual std::string runTag() = 0;
    // Creates a new file for writing where nothing is under the name (else
    // AlreadyExists), never through a link, readable and writable by the
    // running user alone.
    virtual HostResult<FileHandle> createExclusive(const std::string& path) = 0;
    // Opens the file made by `createExclusive` as `created` again under its
    // name, and refuses whatever else may be under that name now.
    virtual HostResult<FileHandle> reopenCreated(const std::string& path, FileHandle created,
                                                 FileAccess access) = 0;
    // Gives the file the permission bits of `like`, and its owner and group
    // where the running user may; without `like`, those of a new file.
    virtual HostStatus setPermissions(FileHandle handle, const EntryInfo* like) = 0;
    // Puts `from` in the place of `to` in one step; both in one directory.
    virtual HostStatus rename(const std::string& from, const std::string& to) = 0;
    // Puts the directory's record of its names on the device.
    virtual HostStatus syncDirectory(const std::string& path) = 0;
    virtual HostStatus remove(const std::string& path) = 0;
};

}  // namespace tav
