#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/FileHost.h"

namespace tav {

// What is at the end of a door name once its links are followed.
enum class PlaceKind : std::uint8_t {
    Missing,  // nothing: the new file is created there
    Regular,  // an old file to replace
    Other,    // a device, a pipe, a directory: opened in place, as it is
};

using PlaceId = int;

struct Place {
    PlaceId id = -1;
    PlaceKind kind = PlaceKind::Missing;
};

// The platform's side of replacing a door file whole: a new file beside the
// old one, written, then renamed over it. The policy is the platform's: which
// links under a name it follows, which files it will replace, what the new
// file takes over from the old one.
//
// Door names are looked up in one directory, the run's current directory,
// opened once (`openDoorDirectory`); every later step works through that
// directory itself, never through a path built from its name, so the
// directory swapped or renamed during the run changes nothing outside it.
class ReplaceHost {
public:
    virtual ~ReplaceHost() = default;

    // Opens the current directory for the run, once; later calls return the
    // name read then. The name is for messages and for telling door paths
    // apart, never for reaching a file.
    virtual HostResult<std::string> openDoorDirectory() = 0;

    // Where the door name leads: its links followed where the platform trusts
    // them, an old file checked as one this run may write and replace. A
    // refusal by the platform's rule is AccessDenied, before anything is
    // created. The place holds what it needs until `release`.
    virtual HostResult<Place> findPlace(const std::string& name) = 0;
    // Opens what is at a place of kind Other, as it is; whatever was put under
    // its name since is refused.
    virtual HostResult<FileHandle> openInPlace(PlaceId place, FileAccess access) = 0;

    // Creates the new file beside what the place names, never through a name
    // already there, and returns a handle for writing. Where there was no old
    // file it is made as any new file would be.
    virtual HostResult<FileHandle> makeNewFile(PlaceId place) = 0;
    // Opens the new file again, by its name, refusing whatever else may be
    // under that name now.
    virtual HostResult<FileHandle> openNewFile(PlaceId place, FileAccess access) = 0;
    // Gives the new file, open as `handle`, what the old one had that the file
    // system can hold: permissions, owner and group where this user may set
    // them, access lists and the user's attributes.
    virtual HostStatus keepAttributes(PlaceId place, FileHandle handle) = 0;
    // Renames the new file over the old name in one step.
    virtual HostStatus putInPlace(PlaceId place) = 0;
    // Puts the record of the names of the place's directory on the device.
    virtual HostStatus flushDirectory(PlaceId place) = 0;
    // Removes a new file not put in place and lets the place go. Never fails.
    virtual void release(PlaceId place) = 0;

    // The whole bytes of a door file, found as `findPlace` finds it: nothing
    // when nothing is under the name (or a link leads to nothing). A device
    // or a pipe holds no bytes; a directory is refused, as is a file too large
    // to be a door file.
    virtual HostResult<std::optional<std::string>> readDoorFile(const std::string& name) = 0;

    // The largest door file `readDoorFile` reads.
    static constexpr std::size_t kMaxDoorFileBytes = 1 << 20;
};

}  // namespace tav
