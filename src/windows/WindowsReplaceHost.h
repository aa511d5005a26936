#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/ReplaceHost.h"

namespace tav {

// The whole replacement on Windows. The door directory is opened once and held
// without leave to delete it, which also keeps it from being renamed or
// replaced while the run goes on: the paths built from its name then keep
// naming it. A name that is a directory or a device is opened in place. A
// link or a junction under a door name is refused, never followed: nothing
// here tells who made it. The new file takes the old one's
// hidden, system and archive attributes and its access list, and its owner and
// group where this user may give them.
// What a door name holds, from the attributes and the reparse tag of what is
// under it, looked at without following it: nothing for a reparse point that
// stands for another name (a symbolic link, a junction). Any other reparse
// point (a file kept in the cloud, deduplicated or compressed) is the file.
std::optional<PlaceKind> placeKindOf(std::uint32_t attributes, std::uint32_t reparseTag);

class WindowsReplaceHost final : public ReplaceHost {
public:
    WindowsReplaceHost() = default;
    ~WindowsReplaceHost() override;
    WindowsReplaceHost(const WindowsReplaceHost&) = delete;
    WindowsReplaceHost& operator=(const WindowsReplaceHost&) = delete;

    HostResult<std::string> openDoorDirectory() override;
    HostResult<Place> findPlace(const std::string& name) override;
    HostResult<FileHandle> openInPlace(PlaceId place, FileAccess access) override;
    HostResult<FileHandle> makeNewFile(PlaceId place) override;
    HostResult<FileHandle> openNewFile(PlaceId place, FileAccess access) override;
    HostStatus keepAttributes(PlaceId place, FileHandle handle) override;
    HostStatus putInPlace(PlaceId place) override;
    HostStatus flushDirectory(PlaceId place) override;
    void release(PlaceId place) override;
    HostResult<std::optional<std::string>> readDoorFile(const std::string& name) override;

    // Names tried for the new file before giving up.
    static constexpr int kMaxNewNames = 100;

private:
    struct Identity {
        std::uint32_t volume = 0;
        std::uint32_t indexHigh = 0;
        std::uint32_t indexLow = 0;
        friend bool operator==(const Identity&, const Identity&) = default;
    };
    struct Held {
        std::wstring path;  // the door file
        PlaceKind kind = PlaceKind::Missing;
        std::uint32_t attributes = 0;         // the old file's
        std::vector<unsigned char> security;  // the old file's owner, group and access list
        std::wstring newPath;                 // the new file, until put in place
        Identity newFile;
        bool live = false;
    };

    HostResult<Held> look(const std::string& name);
    Held* held(PlaceId place);

    void* door_ = nullptr;  // the directory's handle
    std::wstring doorPath_;
    std::string doorName_;
    std::vector<Held> places_;
};

}  // namespace tav
