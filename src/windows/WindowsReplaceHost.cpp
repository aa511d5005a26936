#include "windows/WindowsReplaceHost.h"

#include <string>

#include <windows.h>

#include "windows/WindowsFileHost.h"

namespace tav {

namespace {

constexpr DWORD kSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
// What the new file takes over from the old one.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

HostRefusal lastRefusal(HostStage stage) {
    return refusalOfSystemError(::GetLastError(), stage);
}

HANDLE systemHandle(FileHandle handle) {
    return ::LongToHandle(handle);
}

// Whether the file system cannot hold what is asked of it.
bool isUnsupported(DWORD code) {
    return code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_PARAMETER ||
           code == ERROR_INVALID_FUNCTION || code == ERROR_CALL_NOT_IMPLEMENTED;
}

}  // namespace

WindowsReplaceHost::~WindowsReplaceHost() {
    for (PlaceId place = 0; place < static_cast<PlaceId>(places_.size()); ++place) release(place);
    if (door_ != nullptr) ::CloseHandle(door_);
}

HostResult<std::string> WindowsReplaceHost::openDoorDirectory() {
    if (door_ != nullptr) return doorName_;
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return lastRefusal(HostStage::OpenDirectory);
    std::wstring directory(needed, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(needed, directory.data());
    if (length == 0 || length >= needed) return lastRefusal(HostStage::OpenDirectory);
    directory.resize(length);
    if (directory.size() > 3 && directory.back() == L'\\') directory.pop_back();
    // Held without FILE_SHARE_DELETE: nobody renames or removes it meanwhile.
    const HANDLE handle = ::CreateFileW(directory.c_str(), FILE_READ_ATTRIBUTES, kSharing, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastRefusal(HostStage::OpenDirectory);
    door_ = handle;
    doorPath_ = directory;
    doorName_ = narrowed(directory);
    return doorName_;
}

HostResult<WindowsReplaceHost::Held> WindowsReplaceHost::look(const std::string& name) {
    if (const auto opened = openDoorDirectory(); !opened) return opened.refusal();
    const auto wideName = widened(name);
    if (!wideName) return refusalOfName(HostStage::LookAtName);
    Held entry;
    entry.path = doorPath_ + (doorPath_.back() == L'\\' ? L"" : L"\\") + *wideName;
    entry.live = true;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(entry.path.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) return entry;
        return refusalOfSystemError(code, HostStage::LookAtName);
    }
    entry.attributes = data.dwFileAttributes;
    const bool other =
        (data.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0;
    entry.kind = other ? PlaceKind::Other : PlaceKind::Regular;
    return entry;
}

WindowsReplaceHost::Held* WindowsReplaceHost::held(PlaceId place) {
    if (place < 0 || place >= static_cast<PlaceId>(places_.size())) return nullptr;
    Held& entry = places_[static_cast<std::size_t>(place)];
    return entry.live ? &entry : nullptr;
}

// The old file must be one this run could write: opened for writing once, as
// the open in place would be.
HostResult<Place> WindowsReplaceHost::findPlace(const std::string& name) {
    auto found = look(name);
    if (!found) return found.refusal();
    if (found->kind == PlaceKind::Regular) {
        const auto probe = openFileForWriting(found->path, FileAccess::WriteOnly);
        if (!probe) {
            HostRefusal refused = probe.refusal();
            refused.stage = HostStage::OpenOld;
            return refused;
        }
        ::CloseHandle(systemHandle(*probe));
    }
    places_.push_back(*found);
    return Place{static_cast<PlaceId>(places_.size() - 1), found->kind};
}

HostResult<FileHandle> WindowsReplaceHost::openInPlace(PlaceId place, FileAccess access) {
    Held* entry = held(place);
    if (entry == nullptr) return HostFailure::OtherDiskFailure;
    auto opened = openFileForWriting(entry->path, access);
    if (opened) return opened;
    HostRefusal refused = opened.refusal();
    if (refused.stage == HostStage::Unnamed) refused.stage = HostStage::OpenInPlace;
    return refused;
}

HostResult<FileHandle> WindowsReplaceHost::makeNewFile(PlaceId place) {
    Held* entry = held(place);
    if (entry == nullptr) return HostFailure::OtherDiskFailure;
    const auto slash = entry->path.find_last_of(L'\\');
    const std::wstring stem = entry->path.substr(0, slash + 1) + L"." +
                              entry->path.substr(slash + 1) + L"." +
                              std::to_wstring(::GetCurrentProcessId()) + L"-";
    for (int attempt = 0; attempt < kMaxNewNames; ++attempt) {
        const std::wstring path = stem + std::to_wstring(attempt) + L".tmp";
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kSharing,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
            return refusalOfSystemError(code, HostStage::MakeNew);
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(file, &info)) {
            const HostRefusal refused = lastRefusal(HostStage::MakeNew);
            ::CloseHandle(file);
            ::DeleteFileW(path.c_str());
            return refused;
        }
        entry->newPath = path;
        entry->newFile =
            Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
        return ::HandleToLong(file);
    }
    return HostRefusal{HostFailure::AlreadyExists, HostStage::MakeNew,
                       "every name tried for it is taken"};
}

// The same file as the one made: the same volume and the same file index.
HostResult<FileHandle> WindowsReplaceHost::openNewFile(PlaceId place, FileAccess access) {
    Held* entry = held(place);
    if (entry == nullptr || entry->newPath.empty()) return HostFailure::OtherDiskFailure;
    const DWORD rights =
        access == FileAccess::WriteOnly ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
    const HANDLE file = ::CreateFileW(entry->newPath.c_str(), rights, kSharing, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastRefusal(HostStage::OpenNew);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) {
        const HostRefusal refused = lastRefusal(HostStage::OpenNew);
        ::CloseHandle(file);
        return refused;
    }
    if (!(Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow} ==
          entry->newFile)) {
        ::CloseHandle(file);
        return HostRefusal{HostFailure::AccessDenied, HostStage::OpenNew,
                           "another file is under the new file's name"};
    }
    return ::HandleToLong(file);
}

HostStatus WindowsReplaceHost::keepAttributes(PlaceId place, FileHandle handle) {
    Held* entry = held(place);
    if (entry == nullptr) return HostFailure::OtherDiskFailure;
    const DWORD kept = entry->attributes & kKeptAttributes;
    if (entry->kind != PlaceKind::Regular || kept == 0) return Done{};
    FILE_BASIC_INFO info{};  // times of 0 are left as they are
    info.FileAttributes = kept;
    if (!::SetFileInformationByHandle(systemHandle(handle), FileBasicInfo, &info, sizeof info)) {
        const DWORD code = ::GetLastError();
        if (isUnsupported(code)) return Done{};
        return refusalOfSystemError(code, HostStage::KeepAttributes);
    }
    return Done{};
}

// Renamed only if the new name still holds the file made: nothing put there
// since is put in the old file's place.
HostStatus WindowsReplaceHost::putInPlace(PlaceId place) {
    Held* entry = held(place);
    if (entry == nullptr || entry->newPath.empty()) return HostFailure::OtherDiskFailure;
    const HANDLE file =
        ::CreateFileW(entry->newPath.c_str(), FILE_READ_ATTRIBUTES, kSharing | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastRefusal(HostStage::Rename);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool looked = ::GetFileInformationByHandle(file, &info) != 0;
    const HostRefusal refused = looked ? HostRefusal{} : lastRefusal(HostStage::Rename);
    ::CloseHandle(file);
    if (!looked) return refused;
    if (!(Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow} ==
          entry->newFile)) {
        return HostRefusal{HostFailure::AccessDenied, HostStage::Rename,
                           "another file is under the new file's name"};
    }
    if (!::MoveFileExW(entry->newPath.c_str(), entry->path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return lastRefusal(HostStage::Rename);
    }
    entry->newPath.clear();
    return Done{};
}

// The rename is written through; a directory has nothing more to flush here.
HostStatus WindowsReplaceHost::flushDirectory(PlaceId) {
    return Done{};
}

void WindowsReplaceHost::release(PlaceId place) {
    Held* entry = held(place);
    if (entry == nullptr) return;
    if (!entry->newPath.empty()) ::DeleteFileW(entry->newPath.c_str());
    entry->live = false;
}

HostResult<std::optional<std::string>> WindowsReplaceHost::readDoorFile(const std::string& name) {
    const auto found = look(name);
    if (!found) return found.refusal();
    if (found->kind == PlaceKind::Missing) return std::optional<std::string>{};
    // A device under the name (NUL) holds no lines; nothing is opened.
    if (found->kind == PlaceKind::Other) {
        if ((found->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return std::optional<std::string>{""};
        return HostRefusal{HostFailure::AccessDenied, HostStage::Read, "it is a directory"};
    }
    const HANDLE file = ::CreateFileW(found->path.c_str(), GENERIC_READ, kSharing, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) return std::optional<std::string>{};
        return lastRefusal(HostStage::Read);
    }
    std::string bytes;
    char chunk[4096];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            const HostRefusal refused = lastRefusal(HostStage::Read);
            ::CloseHandle(file);
            return refused;
        }
        if (got == 0) break;
        bytes.append(chunk, got);
        if (bytes.size() > kMaxDoorFileBytes) {
            ::CloseHandle(file);
            return HostRefusal{HostFailure::AccessDenied, HostStage::Read,
                               "it is larger than any door file"};
        }
    }
    ::CloseHandle(file);
    return std::optional<std::string>{std::move(bytes)};
}

}  // namespace tav
