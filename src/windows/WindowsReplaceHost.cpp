#include "windows/WindowsReplaceHost.h"

#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include <aclapi.h>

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

// The refusals that mean this user may not give a file that owner or group.
bool isNotPermitted(DWORD code) {
    return code == ERROR_ACCESS_DENIED || code == ERROR_INVALID_OWNER ||
           code == ERROR_PRIVILEGE_NOT_HELD || code == ERROR_INVALID_PRIMARY_GROUP;
}

constexpr SECURITY_INFORMATION kOwnerAndGroup =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;

// The owner, group and access list of an open file, as one self-relative
// security descriptor; nothing where the file system keeps none.
HostResult<std::vector<unsigned char>> securityOf(HANDLE file) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD code =
        ::GetSecurityInfo(file, SE_FILE_OBJECT, kOwnerAndGroup | DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, nullptr, nullptr, &descriptor);
    if (code != ERROR_SUCCESS) {
        if (isUnsupported(code)) return std::vector<unsigned char>{};
        return refusalOfSystemError(code, HostStage::KeepAttributes);
    }
    const auto* bytes = static_cast<const unsigned char*>(descriptor);
    std::vector<unsigned char> kept(bytes, bytes + ::GetSecurityDescriptorLength(descriptor));
    ::LocalFree(descriptor);
    return kept;
}

bool sameSid(PSID a, PSID b) {
    if (a == nullptr || b == nullptr) return a == b;
    return ::EqualSid(a, b) != 0;
}

// The old file's owner and group, where they differ and this user may give
// them; the system decides who may, and a refusal for want of that right
// leaves the new file the running user's.
HostStatus giveOwner(HANDLE file, PSECURITY_DESCRIPTOR was) {
    PSID owner = nullptr;
    PSID group = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetSecurityDescriptorOwner(was, &owner, &defaulted) ||
        !::GetSecurityDescriptorGroup(was, &group, &defaulted) || owner == nullptr) {
        return Done{};
    }
    const auto now = securityOf(file);
    if (!now) return now.refusal();
    if (now->empty()) return Done{};
    PSECURITY_DESCRIPTOR current = const_cast<unsigned char*>(now->data());
    PSID newOwner = nullptr;
    PSID newGroup = nullptr;
    ::GetSecurityDescriptorOwner(current, &newOwner, &defaulted);
    ::GetSecurityDescriptorGroup(current, &newGroup, &defaulted);
    if (sameSid(owner, newOwner) && sameSid(group, newGroup)) return Done{};
    const HANDLE owned = ::ReOpenFile(file, WRITE_OWNER, kSharing, 0);
    if (owned == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (isNotPermitted(code) || isUnsupported(code)) return Done{};
        return refusalOfSystemError(code, HostStage::KeepAttributes);
    }
    const DWORD code = ::SetSecurityInfo(
        owned, SE_FILE_OBJECT, group != nullptr ? kOwnerAndGroup : OWNER_SECURITY_INFORMATION,
        owner, group, nullptr, nullptr);
    ::CloseHandle(owned);
    if (code == ERROR_SUCCESS || isNotPermitted(code) || isUnsupported(code)) return Done{};
    return refusalOfSystemError(code, HostStage::KeepAttributes);
}

// The old file's access list, protected from the directory's inheritance or
// not as the old one was: where it was not, the directory's inherited entries
// come again from the same directory.
HostStatus giveAccessList(HANDLE file, PSECURITY_DESCRIPTOR was) {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    if (!::GetSecurityDescriptorDacl(was, &present, &list, &defaulted) || !present) return Done{};
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(was, &control, &revision);
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                            : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const DWORD code =
        ::SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, list, nullptr);
    if (code == ERROR_SUCCESS || isUnsupported(code)) return Done{};
    return refusalOfSystemError(code, HostStage::KeepAttributes);
}

// The path of an open directory as the system opened it, every link and
// junction on the way replaced by what it led to (as opened, not spelt anew:
// no directory on the way need be readable); by a volume's name where the
// volume has no drive letter. Empty where the file system cannot say.
HostResult<std::wstring> finalPathOf(HANDLE directory) {
    DWORD code = ERROR_SUCCESS;
    for (const DWORD volume : {VOLUME_NAME_DOS, VOLUME_NAME_GUID}) {
        const DWORD flags = FILE_NAME_OPENED | volume;
        const DWORD needed = ::GetFinalPathNameByHandleW(directory, nullptr, 0, flags);
        if (needed != 0) {
            std::wstring path(needed, L'\0');
            const DWORD length = ::GetFinalPathNameByHandleW(directory, path.data(), needed, flags);
            if (length != 0 && length < needed) {
                path.resize(length);
                return path;
            }
        }
        code = ::GetLastError();
    }
    if (isUnsupported(code)) return std::wstring();
    return refusalOfSystemError(code, HostStage::OpenDirectory);
}

HostRefusal linkRefusal() {
    return HostRefusal{HostFailure::AccessDenied, HostStage::LinkRefused,
                       "no link or junction under a door name is followed on Windows"};
}

// The reparse tag of an open file, 0 where it is none.
HostResult<std::uint32_t> reparseTagOf(HANDLE file, HostStage stage) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info)) {
        // A file system without the query keeps no reparse points.
        if (isUnsupported(::GetLastError())) return 0u;
        return lastRefusal(stage);
    }
    return (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? info.ReparseTag : 0;
}

// The reparse tag of what is under a path, itself.
HostResult<std::uint32_t> reparseTagAt(const std::wstring& path) {
    const HANDLE file = ::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, kSharing | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastRefusal(HostStage::LookAtName);
    auto tag = reparseTagOf(file, HostStage::LookAtName);
    ::CloseHandle(file);
    return tag;
}

// Opens, by `open`, what was looked at under a name, the name not followed:
// a link put there since is refused, and a reparse point of another kind is
// opened again through it, to reach its data. A device has no tag to ask.
template <class Open>
HostResult<FileHandle> openLooked(Open open, HostStage stage) {
    auto opened = open(Links::Opened);
    if (!opened || ::GetFileType(systemHandle(*opened)) != FILE_TYPE_DISK) return opened;
    const auto tag = reparseTagOf(systemHandle(*opened), stage);
    if (tag && *tag == 0) return opened;
    ::CloseHandle(systemHandle(*opened));
    if (!tag) return tag.refusal();
    if (!placeKindOf(FILE_ATTRIBUTE_REPARSE_POINT, *tag)) return linkRefusal();
    return open(Links::Followed);
}

}  // namespace

std::optional<PlaceKind> placeKindOf(std::uint32_t attributes, std::uint32_t reparseTag) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparseTag)) {
        return std::nullopt;
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return PlaceKind::Other;
    }
    return PlaceKind::Regular;
}

WindowsReplaceHost::~WindowsReplaceHost() {
    for (PlaceId place = 0; place < static_cast<PlaceId>(places_.size()); ++place) release(place);
    if (door_ != nullptr) ::CloseHandle(door_);
}

HostResult<std::string> WindowsReplaceHost::openDoorDirectory() {
    if (door_ != nullptr) return doorName_;
    const auto current = currentDirectoryWide(HostStage::OpenDirectory);
    if (!current) return current.refusal();
    const std::wstring& directory = *current;
    // Refused, not mended: the door paths are spelt from this name, and one
    // with U+FFFD for a lone surrogate names another directory.
    auto name = nameOfDirectory(directory, HostStage::OpenDirectory);
    if (!name) return name.refusal();
    // Held without FILE_SHARE_DELETE: nobody renames or removes it meanwhile.
    const HANDLE handle = ::CreateFileW(directory.c_str(), FILE_READ_ATTRIBUTES, kSharing, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastRefusal(HostStage::OpenDirectory);
    // The door paths are spelt from the directory held, not from the name it
    // was reached by: a link or a junction on the way, swapped meanwhile,
    // then leads nowhere else. A file system that cannot say keeps the name.
    const auto held = finalPathOf(handle);
    if (!held) {
        ::CloseHandle(handle);
        return held.refusal();
    }
    door_ = handle;
    doorPath_ = held->empty() ? directory : *held;
    doorName_ = *name;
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
    std::uint32_t tag = 0;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        const auto looked = reparseTagAt(entry.path);
        if (!looked) return looked.refusal();
        tag = *looked;
    }
    const auto kind = placeKindOf(data.dwFileAttributes, tag);
    if (!kind) return linkRefusal();
    entry.kind = *kind;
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
    const auto found = look(name);
    if (!found) return found.refusal();
    Held entry = *found;
    if (entry.kind == PlaceKind::Regular) {
        const auto probe = openLooked(
            [&](Links links) {
                return openFileForWriting(entry.path, FileAccess::WriteOnly, links);
            },
            HostStage::OpenOld);
        if (!probe) {
            HostRefusal refused = probe.refusal();
            if (refused.stage != HostStage::LinkRefused) refused.stage = HostStage::OpenOld;
            return refused;
        }
        // Read from the file checked, as it is now: what the new file is to keep.
        auto security = securityOf(systemHandle(*probe));
        ::CloseHandle(systemHandle(*probe));
        if (!security) return security.refusal();
        entry.security = *security;
    }
    places_.push_back(std::move(entry));
    return Place{static_cast<PlaceId>(places_.size() - 1), places_.back().kind};
}

HostResult<FileHandle> WindowsReplaceHost::openInPlace(PlaceId place, FileAccess access) {
    Held* entry = held(place);
    if (entry == nullptr) return HostFailure::OtherDiskFailure;
    auto opened =
        openLooked([&](Links links) { return openFileForWriting(entry->path, access, links); },
                   HostStage::OpenInPlace);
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
    // Over an old file, with leave to give it the old one's access list: the
    // creator owns it, and an owner may always be given that. Else it is
    // made as any new file.
    const DWORD rights =
        GENERIC_READ | GENERIC_WRITE | (entry->kind == PlaceKind::Regular ? WRITE_DAC : 0);
    for (int attempt = 0; attempt < kMaxNewNames; ++attempt) {
        const std::wstring path = stem + std::to_wstring(attempt) + L".tmp";
        const HANDLE file = ::CreateFileW(path.c_str(), rights, kSharing, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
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
    if (entry->kind != PlaceKind::Regular) return Done{};
    const HANDLE file = systemHandle(handle);
    if (!entry->security.empty()) {
        PSECURITY_DESCRIPTOR was = entry->security.data();
        // The owner first: changing it leaves the access list as it is.
        if (const auto owned = giveOwner(file, was); !owned) return owned;
        if (const auto listed = giveAccessList(file, was); !listed) return listed;
    }
    const DWORD kept = entry->attributes & kKeptAttributes;
    if (kept == 0) return Done{};
    FILE_BASIC_INFO info{};  // times of 0 are left as they are
    info.FileAttributes = kept;
    if (!::SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info)) {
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
    const auto opened = openLooked(
        [&](Links links) -> HostResult<FileHandle> {
            const HANDLE file = ::CreateFileW(
                found->path.c_str(), GENERIC_READ, kSharing, nullptr, OPEN_EXISTING,
                links == Links::Followed ? FILE_ATTRIBUTE_NORMAL : FILE_FLAG_OPEN_REPARSE_POINT,
                nullptr);
            if (file == INVALID_HANDLE_VALUE) return lastRefusal(HostStage::Read);
            return ::HandleToLong(file);
        },
        HostStage::Read);
    if (!opened) {
        if (opened.failure() == HostFailure::NotFound) return std::optional<std::string>{};
        return opened.refusal();
    }
    const HANDLE file = systemHandle(*opened);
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
