#include "windows/WindowsFileHost.h"

#include <array>
#include <limits>
#include <string>

#include <windows.h>

namespace tav {

namespace {

// Not in every set of system headers.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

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

HostFailure lastFailure() {
    return failureOfSystemError(::GetLastError());
}

HANDLE systemHandle(FileHandle handle) {
    // The system's handles fit in 32 bits, also in a 64-bit process.
    return ::LongToHandle(handle);
}

bool noSpaceLeft(DWORD code) {
    return failureOfSystemError(code) == HostFailure::NoSpace;
}

// A directory under the name, or a file whose read-only attribute is set.
bool refusesWriting(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;  // the open says why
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
    return HostFailure::OtherDiskFailure;
}

std::wstring widened(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), units);
    return wide;
}

std::string narrowed(const std::wstring& utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

HostResult<std::string> WindowsFileHost::currentDirectory() {
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return lastFailure();
    std::wstring directory(needed, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(needed, directory.data());
    if (length == 0 || length >= needed) return lastFailure();
    directory.resize(length);
    // The root keeps its separator ("C:\"); any other directory has none at the end.
    if (directory.size() > 3 && directory.back() == L'\\') directory.pop_back();
    return narrowed(directory);
}

HostResult<FileHandle> WindowsFileHost::openExisting(const std::string& path, FileAccess access) {
    const std::wstring wide = widened(path);
    if (refusesWriting(wide)) return HostFailure::AccessDenied;
    const DWORD rights =
        access == FileAccess::WriteOnly ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
    const HANDLE file = ::CreateFileW(wide.c_str(), rights, kSharing, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastFailure();
    return ::HandleToLong(file);
}

HostStatus WindowsFileHost::create(const std::string& path) {
    const HANDLE file = ::CreateFileW(widened(path).c_str(), GENERIC_WRITE, kSharing, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastFailure();
    return close(::HandleToLong(file));
}

HostStatus WindowsFileHost::close(FileHandle handle) {
    if (!::CloseHandle(systemHandle(handle))) return lastFailure();
    return Done{};
}

bool WindowsFileHost::isRegularFile(FileHandle handle) {
    return ::GetFileType(systemHandle(handle)) == FILE_TYPE_DISK;
}

HostResult<std::uint64_t> WindowsFileHost::length(FileHandle handle) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(systemHandle(handle), &size)) return lastFailure();
    return static_cast<std::uint64_t>(size.QuadPart);
}

HostStatus WindowsFileHost::seek(FileHandle handle, std::uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(systemHandle(handle), to, nullptr, FILE_BEGIN)) return lastFailure();
    return Done{};
}

HostResult<std::size_t> WindowsFileHost::read(FileHandle handle, std::span<char> into) {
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
            if (noSpaceLeft(code) || stored > 0) return stored;
            return failureOfSystemError(code);
        }
        if (put == 0) return stored;
        stored += put;
    }
    return stored;
}

HostStatus WindowsFileHost::truncate(FileHandle handle, std::uint64_t newLength) {
    if (const auto moved = seek(handle, newLength); !moved) return moved;
    if (!::SetEndOfFile(systemHandle(handle))) return lastFailure();
    return Done{};
}

HostStatus WindowsFileHost::sync(FileHandle handle) {
    if (!::FlushFileBuffers(systemHandle(handle))) return lastFailure();
    return Done{};
}

HostResult<EntryInfo> WindowsFileHost::inspect(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(widened(path).c_str(), GetFileExInfoStandard, &data)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) return EntryInfo{};
        return failureOfSystemError(code);
    }
    const DWORD attributes = data.dwFileAttributes;
    EntryInfo info;
    info.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Directory
                : (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0
                    ? EntryKind::Other
                    : EntryKind::Regular;
    info.permissions = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    return info;
}

HostResult<std::string> WindowsFileHost::linkTarget(const std::string&) {
    return HostFailure::OtherDiskFailure;
}

std::string WindowsFileHost::runTag() {
    return std::to_string(::GetCurrentProcessId());
}

HostResult<FileHandle> WindowsFileHost::createExclusive(const std::string& path) {
    const HANDLE file = ::CreateFileW(widened(path).c_str(), GENERIC_WRITE, kSharing, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastFailure();
    return ::HandleToLong(file);
}

// The same file as `created`: the same volume and the same file index.
HostResult<FileHandle> WindowsFileHost::reopenCreated(const std::string& path, FileHandle created,
                                                      FileAccess access) {
    const DWORD rights =
        access == FileAccess::WriteOnly ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
    const HANDLE file = ::CreateFileW(widened(path).c_str(), rights, kSharing, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastFailure();
    BY_HANDLE_FILE_INFORMATION opened{};
    BY_HANDLE_FILE_INFORMATION original{};
    if (!::GetFileInformationByHandle(file, &opened) ||
        !::GetFileInformationByHandle(systemHandle(created), &original) ||
        opened.dwVolumeSerialNumber != original.dwVolumeSerialNumber ||
        opened.nFileIndexHigh != original.nFileIndexHigh ||
        opened.nFileIndexLow != original.nFileIndexLow) {
        ::CloseHandle(file);
        return HostFailure::AccessDenied;
    }
    return ::HandleToLong(file);
}

// A file that is replaced was writable, and a new one is: nothing to set.
HostStatus WindowsFileHost::setPermissions(FileHandle, const EntryInfo*) {
    return Done{};
}

HostStatus WindowsFileHost::rename(const std::string& from, const std::string& to) {
    if (!::MoveFileExW(widened(from).c_str(), widened(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return lastFailure();
    }
    return Done{};
}

// The rename is written through; a directory has nothing more to flush here.
HostStatus WindowsFileHost::syncDirectory(const std::string&) {
    return Done{};
}

HostStatus WindowsFileHost::remove(const std::string& path) {
    if (!::DeleteFileW(widened(path).c_str())) return lastFailure();
    return Done{};
}

}  // namespace tav
