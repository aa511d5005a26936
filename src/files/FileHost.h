#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "files/HostFailure.h"

namespace tav {

// A refusal as the host gave it: the kind the file layer sorts it into, the
// step of the host's own that met it (when the call has several), and the
// system's own words for it, which the line explaining a failed run quotes.
struct HostRefusal {
    HostFailure kind = HostFailure::OtherDiskFailure;
    HostStage stage = HostStage::Unnamed;
    std::string reason;
};

// A value, or the refusal that came instead. Never thrown. Asking a refusal
// for its value, or a value for its refusal, throws std::bad_variant_access.
//
// Every file call answers with one, so it is kept plain: the value, if any,
// beside a refusal that stays empty while there is a value.
template <class T>
class [[nodiscard]] HostResult {
public:
    HostResult(const T& value) : value_(value) {}
    HostResult(T&& value) : value_(std::move(value)) {}
    HostResult(HostFailure failure) : refusal_{failure, HostStage::Unnamed, {}} {}
    HostResult(HostRefusal refusal) : refusal_(std::move(refusal)) {}

    explicit operator bool() const { return value_.has_value(); }
    const T& value() const {
        if (!value_) throw std::bad_variant_access();
        return *value_;
    }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }
    HostFailure failure() const { return refusal().kind; }
    const HostRefusal& refusal() const {
        if (value_) throw std::bad_variant_access();
        return refusal_;
    }

private:
    std::optional<T> value_;
    HostRefusal refusal_;
};

struct Done {};
using HostStatus = HostResult<Done>;

using FileHandle = int;

enum class FileAccess : std::uint8_t { WriteOnly, ReadWrite };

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
    // data to flush. A query that fails is a refusal, never an answer.
    virtual HostResult<bool> isRegularFile(FileHandle handle) = 0;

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
};

}  // namespace tav
