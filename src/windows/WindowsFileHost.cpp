/*
 * Does file work through the Windows API and reports failures as returned values, their kind
 * looked up in one table of system error codes. Paths arrive as UTF-8 and are converted strictly
 * to UTF-16 before a call; the current directory's name goes back in the same strict way. An
 * opened file travels as a FileHandle, a 32-bit form of the system's handle, which the caller
 * holds until it gives it to close. Reads, writes, seeks and truncation share the position the
 * system keeps for that handle, so their order matters.
 */
#include "windows/WindowsFileHost.h"

#include <array>
#include <limits>
#include <string>
#include <utility>

#include <windows.h>

namespace tav {

namespace {

// Not in every set of system headers.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

// One row of the table that failureOfSystemError searches. Several codes may share a kind, but a
// code should stand in one row only, as the first match wins.
struct SystemErrorKind {
    DWORD code;
    HostFailure kind;
};

// Everything not listed is a disk-level failure of no particular kind (CRC,
// sector and seek errors, read faults, general failure among them).
constexpr std::array kSystemErrorKinds{
    SystemErrorKind{ERROR_FILE_NOT_FOUND, HostFailure::NotFound},
    SystemErrorKind{ERROR_PATH_NOT_FOUND, HostFailure::PathNotFound},
    SystemErrorKind{ERROR_BAD_NETPATH, HostFailure::PathNotFound},
    SystemErrorKind{ERROR_TOO_MANY_OPEN_FILES, HostFailure::NoFreeHandle},
    SystemErrorKind{ERROR_ACCESS_DENIED, HostFailure::AccessDenied},
    SystemErrorKind{ERROR_INVALID_DRIVE, HostFailure::InvalidUnit},
    SystemErrorKind{ERROR_BAD_UNIT, HostFailure::InvalidUnit},
    SystemErrorKind{ERROR_DEV_NOT_EXIST, HostFailure::InvalidUnit},
    SystemErrorKind{ERROR_WRITE_PROTECT, HostFailure::WriteProtected},
    SystemErrorKind{ERROR_NOT_READY, HostFailure::DriveNotReady},
    SystemErrorKind{ERROR_NO_MEDIA_IN_DRIVE, HostFailure::DriveNotReady},
    SystemErrorKind{ERROR_NOT_DOS_DISK, HostFailure::UnknownMedium},
    SystemErrorKind{ERROR_UNRECOGNIZED_MEDIA, HostFailure::UnknownMedium},
    SystemErrorKind{ERROR_WRITE_FAULT, HostFailure::WriteFault},
    SystemErrorKind{ERROR_SHARING_VIOLATION, HostFailure::SharingViolation},
    SystemErrorKind{ERROR_LOCK_VIOLATION, HostFailure::SharingViolation},
    SystemErrorKind{ERROR_DISK_FULL, HostFailure::NoSpace},
    SystemErrorKind{ERROR_HANDLE_DISK_FULL, HostFailure::NoSpace},
    SystemErrorKind{kErrorDiskQuotaExceeded, HostFailure::NoSpace},
    SystemErrorKind{ERROR_CANNOT_MAKE, HostFailure::NoSpace},
    SystemErrorKind{ERROR_FILE_EXISTS, HostFailure::AlreadyExists},
    SystemErrorKind{ERROR_ALREADY_EXISTS, HostFailure::AlreadyExists},
};

// Has to be called directly after the failing call: another system call in between may replace the
// thread's last error code.
HostRefusal lastFailure(HostStage stage = HostStage::Unnamed) {
    return refusalOfSystemError(::GetLastError(), stage);
}

HANDLE systemHandle(FileHandle handle) {
    // The system's handles fit in 32 bits, also in a 64-bit process.
    return ::LongToHandle(handle);
}

// Asks the table instead of comparing codes, so that a full disk, a full quota and the other
// NoSpace rows are treated alike by write.
bool noSpaceLeft(DWORD code) {
    return failureOfSystemError(code) == HostFailure::NoSpace;
}

// A directory under the name, or a file whose read-only attribute is set. A
// missing name is left to the open to say; any other failed look is a
// refusal, never taken for "writable".
HostResult<bool> refusesWriting(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return false;
        return refusalOfSystemError(code, HostStage::OpenInPlace);
    }
    // Either bit is enough: attributes 0x21 (archive and read-only) masked with 0x11 leave 0x01,
    // so writing is refused.
    return (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0;
}

// Other programs may read and write the file while it is open, as they could
// under the system's default sharing; nobody takes a lock.
constexpr DWORD kSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

}  // namespace

HostFailure failureOfSystemError(std::uint32_t code) {
    for (const auto& entry : kSystemErrorKinds) {
        if (entry.code == code) return entry.kind;
    }
    // A code without a row, such as ERROR_CRC, ends here, so the search has an answer for any
    // number.
    return HostFailure::OtherDiskFailure;
}

// Builds the refusal from a code the caller has already fetched, so the system calls made here
// cannot disturb it. The kind comes from the table, the words from the system.
HostRefusal refusalOfSystemError(std::uint32_t code, HostStage stage) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and writes its address into the pointer,
    // which is why the pointer's own address is passed under a cast. The text is copied into a
    // string before LocalFree gives the memory back.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length != 0 && text != nullptr ? std::wstring(text, length) : L"";
    if (text != nullptr) ::LocalFree(text);
    // System messages end in a full stop and a line end: "Access is denied.\r\n" becomes "Access
    // is denied", which can stand inside a longer sentence.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L'.' || message.back() == L' ')) {
        message.pop_back();
    }
    if (message.empty()) message = L"system error " + std::to_wstring(code);
    return HostRefusal{failureOfSystemError(code), stage, narrowed(message)};
}

// Opens a file that must already exist; a missing name passes the attribute check and then fails
// in CreateFileW, which supplies the refusal. On success the caller owns the handle.
HostResult<FileHandle> openFileForWriting(const std::wstring& path, FileAccess access,
                                          Links links) {
    const auto refused = refusesWriting(path);
    // Two questions: the first test is whether the attributes could be read at all, the second, on
    // the value itself, whether they forbid writing.
    if (!refused) return refused.refusal();
    if (*refused) {
        return HostRefusal{HostFailure::AccessDenied, HostStage::Unnamed,
                           "the file is read-only or a directory"};
    }
    const DWORD rights =
        access == FileAccess::WriteOnly ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
    // Without Followed, the flag opens the link itself and not the file it leads to.
    const DWORD flags =
        links == Links::Followed ? FILE_ATTRIBUTE_NORMAL : FILE_FLAG_OPEN_REPARSE_POINT;
    const HANDLE file =
        ::CreateFileW(path.c_str(), rights, kSharing, nullptr, OPEN_EXISTING, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastFailure();
    return ::HandleToLong(file);
}

std::optional<std::wstring> widened(const std::string& utf8) {
    // The conversion call treats a length of 0 as an error, so an empty string is answered before
    // it.
    if (utf8.empty()) return std::wstring();
    const int size = static_cast<int>(utf8.size());
    // The first call counts the units, the second fills them in: the two bytes C3 A9 (é) give one
    // unit. Bytes that are not UTF-8 make the count 0, and the result is nothing instead of a name
    // with replacement characters.
    const int units =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (units <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(),
                              units) != units) {
        return std::nullopt;
    }
    return wide;
}

HostRefusal refusalOfName(HostStage stage) {
    return HostRefusal{HostFailure::BadName, stage,
                       "the name is not UTF-8 text, so no Windows file name stands for it"};
}

// The lenient conversion, fit for messages: a lone surrogate becomes the replacement character
// U+FFFD. A name that must lead back to the same file needs narrowedExactly.
std::string narrowed(const std::wstring& utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

std::optional<std::string> narrowedExactly(const std::wstring& utf16) {
    if (utf16.empty()) return std::string();
    const int size = static_cast<int>(utf16.size());
    // The flag makes a lone surrogate an error, so two different names cannot end up as the same
    // UTF-8 text.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size,
                                            nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::nullopt;
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, narrow.data(),
                              bytes, nullptr, nullptr) != bytes) {
        return std::nullopt;
    }
    return narrow;
}

HostResult<std::wstring> currentDirectoryWide(HostStage stage) {
    // The size asked for here counts the terminating null, while the length of the filled text
    // does not: for C:\Work the first call gives 8 and the second 7. That is why a good length is
    // below the size.
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return lastFailure(stage);
    std::wstring directory(needed, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(needed, directory.data());
    if (length == 0 || length >= needed) return lastFailure(stage);
    directory.resize(length);
    if (directory.size() > 3 && directory.back() == L'\\') directory.pop_back();
    return directory;
}

HostResult<std::string> nameOfDirectory(const std::wstring& directory, HostStage stage) {
    // The strict conversion is used because the caller may open this name again; a changed
    // character would lead elsewhere or nowhere.
    auto name = narrowedExactly(directory);
    if (!name) {
        return HostRefusal{HostFailure::BadName, stage,
                           "its name is not valid UTF-16 (it holds a lone surrogate), so no "
                           "UTF-8 name stands for it"};
    }
    return std::move(*name);
}

HostResult<std::string> WindowsFileHost::currentDirectory() {
    const auto directory = currentDirectoryWide(HostStage::Unnamed);
    if (!directory) return directory.refusal();
    return nameOfDirectory(*directory, HostStage::Unnamed);
}

HostResult<FileHandle> WindowsFileHost::openExisting(const std::string& path, FileAccess access) {
    const auto wide = widened(path);
    // A name that cannot be converted is refused before the system is asked, so no other file is
    // touched in its place.
    if (!wide) return refusalOfName();
    return openFileForWriting(*wide, access);
}

HostStatus WindowsFileHost::create(const std::string& path) {
    const auto wide = widened(path);
    if (!wide) return refusalOfName();
    // CREATE_ALWAYS empties a file that already exists. The new file is closed again at once, so a
    // caller that wants to write to it has to call openExisting next.
    const HANDLE file = ::CreateFileW(wide->c_str(), GENERIC_WRITE, kSharing, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastFailure();
    return close(::HandleToLong(file));
}

HostStatus WindowsFileHost::close(FileHandle handle) {
    if (!::CloseHandle(systemHandle(handle))) return lastFailure();
    return Done{};
}

// FILE_TYPE_UNKNOWN is also the answer of a failed query: told apart by the
// error code, and a failure is a refusal, never "no disk file".
HostResult<bool> WindowsFileHost::isRegularFile(FileHandle handle) {
    ::SetLastError(NO_ERROR);
    const DWORD type = ::GetFileType(systemHandle(handle));
    // The last error was cleared before the query, so a code left by an earlier call cannot make a
    // true "unknown" look like a failure.
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) {
        return lastFailure(HostStage::Position);
    }
    return type == FILE_TYPE_DISK;
}

HostResult<std::uint64_t> WindowsFileHost::length(FileHandle handle) {
    LARGE_INTEGER size{};
    // Asks for the size directly and leaves the handle's position where it was.
    if (!::GetFileSizeEx(systemHandle(handle), &size)) return lastFailure();
    return static_cast<std::uint64_t>(size.QuadPart);
}

HostStatus WindowsFileHost::seek(FileHandle handle, std::uint64_t offset) {
    LARGE_INTEGER to{};
    // The system takes a signed offset: a value above the signed 64-bit maximum turns negative and
    // the call fails. A position past the end is accepted, and the file does not grow by the move
    // alone.
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(systemHandle(handle), to, nullptr, FILE_BEGIN)) return lastFailure();
    return Done{};
}

HostResult<std::size_t> WindowsFileHost::read(FileHandle handle, std::span<char> into) {
    // One call can ask for at most 4294967295 bytes, so a larger span is cut to that. The result
    // may be less than the span holds, and 0 bytes for a span that is not empty means the end of
    // the file.
    const auto wanted =
        static_cast<DWORD>(std::min<std::size_t>(into.size(), std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    if (!::ReadFile(systemHandle(handle), into.data(), wanted, &got, nullptr)) {
        return lastFailure();
    }
    return static_cast<std::size_t>(got);
}

// Stores as much as the device takes; a full disk shows as fewer bytes stored.
HostResult<std::size_t> WindowsFileHost::write(FileHandle handle, std::span<const char> bytes) {
    std::size_t stored = 0;
    while (stored < bytes.size()) {
        const auto wanted = static_cast<DWORD>(
            std::min<std::size_t>(bytes.size() - stored, std::numeric_limits<DWORD>::max()));
        DWORD put = 0;
        if (!::WriteFile(systemHandle(handle), bytes.data() + stored, wanted, &put, nullptr)) {
            const DWORD code = ::GetLastError();
            // Once something is stored, the count is returned whatever the error: if 4096 of 10000
            // bytes went out before a failure, the answer is 4096. A full disk is no refusal even
            // at 0 bytes, so callers have to compare the count with what they asked for.
            if (noSpaceLeft(code) || stored > 0) return stored;
            return failureOfSystemError(code);
        }
        // A call that succeeds without storing anything would otherwise repeat for ever.
        if (put == 0) return stored;
        stored += put;
    }
    return stored;
}

HostStatus WindowsFileHost::truncate(FileHandle handle, std::uint64_t newLength) {
    // The system sets the end of the file at the current position, so the move has to come first.
    // The position stays at newLength afterwards, and a newLength beyond the present end makes the
    // file longer.
    if (const auto moved = seek(handle, newLength); !moved) return moved;
    if (!::SetEndOfFile(systemHandle(handle))) return lastFailure();
    return Done{};
}

HostStatus WindowsFileHost::sync(FileHandle handle) {
    // Returns after the system has flushed its buffers for the file. The call needs a handle with
    // write access, which both kinds of access in openFileForWriting include.
    if (!::FlushFileBuffers(systemHandle(handle))) return lastFailure();
    return Done{};
}

}  // namespace tav
