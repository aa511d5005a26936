#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "files/ReplaceHost.h"

namespace tav {

// Who owns an entry and who may write to it, as the rules below need it.
struct Ownership {
    std::uint32_t owner = 0;
    std::uint32_t permissions = 0;  // the mode's permission bits
    std::uint64_t links = 1;        // names of the same file
};

// A link is followed only where the running user could have made it: it is
// theirs, or it lies in a directory that is theirs and nobody else may write
// to. Anyone else's link, in any directory, could have been planted to steer
// the run onto a file of the user's.
bool mayFollowLink(const Ownership& link, const Ownership& directory, std::uint32_t user);

// A second name of someone else's file, made where others may write, would
// hand that file's permissions and owner to the door file; and the superuser
// owns every system file.
bool mayReplace(const Ownership& file, const Ownership& directory, std::uint32_t user);

// The whole replacement on a POSIX system, every step relative to the door
// directory opened once: openat, fstatat, readlinkat, renameat, unlinkat. The
// new file is made readable and writable by the user alone when it replaces an
// old one, which then gives it its permission bits, owner and group (the
// group where the user may), access list and user attributes; with no old
// file it is made as `open(O_CREAT, 0666)` makes any file, so that the umask
// and the directory's default access list apply. A file system that cannot
// hold one of these (ENOSYS, ENOTSUP, or EPERM for a file that is the user's
// own) is carried on past.
class PosixReplaceHost final : public ReplaceHost {
public:
    PosixReplaceHost() = default;
    ~PosixReplaceHost() override;
    PosixReplaceHost(const PosixReplaceHost&) = delete;
    PosixReplaceHost& operator=(const PosixReplaceHost&) = delete;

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

    // Links followed before a name is taken for a loop.
    static constexpr int kMaxLinks = 40;
    // Names tried for the new file before giving up.
    static constexpr int kMaxNewNames = 100;

private:
    // Where a name led: the directory that holds what is there (open), the
    // name in it, and what was found.
    struct Found {
        int directory = -1;
        std::string name;
        PlaceKind kind = PlaceKind::Missing;
        struct stat info {};
    };
    struct Held {
        Found found;
        int old = -1;         // the old file, open for its attributes
        std::string newName;  // the new file beside it, until put in place
        dev_t newDevice = 0;
        ino_t newInode = 0;
        bool live = false;
    };

    HostResult<Found> follow(const std::string& name);
    HostResult<Found> step(Found here, int& links);
    HostStatus checkReplaceable(Held& held);
    Held* held(PlaceId place);
    void closeFound(Found& found);

    int door_ = -1;
    std::string doorName_;
    std::vector<Held> places_;
};

}  // namespace tav
