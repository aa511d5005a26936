#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "base/Text.h"
#include "files/FileHost.h"
#include "files/FileTrouble.h"
#include "files/ReplaceHost.h"

namespace tav {

// Door files replaced whole or not at all. It stands between `SeqFile` and the
// real file host. `replaceWhole` names a door file: its next open for writing
// only (openOutput's) goes to a new file beside it, and so does every later
// open of that name, line by line, until `commit` puts the new file in the old
// one's place. Until then the old file is as it was; `discard` (an end action
// of the run) removes a new file that was never put in place.
//
// Door names are reached through the door directory that the replace host
// opened at the first of them, whatever happens to the directory's name
// later. A name that leads to a device, a pipe or a directory is opened in
// place, as without this host, so its error stays the same. Which links are
// followed and which files may be replaced is the replace host's rule.
//
// The first refusal met on a door file is kept (`trouble`) for the line that
// explains a failed run.
class WholeFileHost final : public FileHost {
public:
    WholeFileHost(FileHost& files, ReplaceHost& replace) : files_(files), replace_(replace) {}
    ~WholeFileHost() override;
    WholeFileHost(const WholeFileHost&) = delete;
    WholeFileHost& operator=(const WholeFileHost&) = delete;

    // The door file `name` (a bare name) is replaced whole, starting at its
    // next open for writing only; an unfinished replacement of it is dropped.
    void replaceWhole(const Text& name);
    // Puts every replacement in place: its data flushed to the device, what
    // the old file had given to it, renamed over it, its directory flushed. A
    // failure before the rename removes the new file and raises its
    // RuntimeError at `where`; the old file stays.
    void commit(const std::source_location& where = std::source_location::current());
    // Removes every new file not put in place. Never fails.
    void discard();
    // Whether a replacement is under way (a new file exists).
    bool replacing() const;
    // The first refusal met on a door file, if any.
    const std::optional<FileTrouble>& trouble() const { return trouble_; }

    HostResult<std::string> currentDirectory() override;
    char separator() const override { return files_.separator(); }
    bool namesIgnoreCase() const override { return files_.namesIgnoreCase(); }
    HostResult<FileHandle> openExisting(const std::string& path, FileAccess access) override;
    HostStatus create(const std::string& path) override;
    HostStatus close(FileHandle handle) override;
    HostResult<bool> isRegularFile(FileHandle handle) override;
    HostResult<std::uint64_t> length(FileHandle handle) override;
    HostStatus seek(FileHandle handle, std::uint64_t offset) override;
    HostResult<std::size_t> read(FileHandle handle, std::span<char> into) override;
    HostResult<std::size_t> write(FileHandle handle, std::span<const char> bytes) override;
    HostStatus truncate(FileHandle handle, std::uint64_t newLength) override;
    HostStatus sync(FileHandle handle) override;

private:
    struct Door {
        std::string name;              // as `SeqFile` spells it in its path
        bool startPending = true;      // the next open for output starts it
        std::optional<Place> place;    // once looked up
        FileHandle created = -1;       // the new file's first handle; -1 once closed
        std::vector<FileHandle> open;  // handles given out and not yet closed
    };

    Door* doorOf(const std::string& path);
    Door* doorHolding(FileHandle handle);
    HostResult<FileHandle> start(Door& door, FileAccess access);
    HostResult<FileHandle> openDoor(Door& door, FileAccess access);
    HostResult<FileHandle> openNewAgain(Door& door, FileAccess access);
    HostResult<FileHandle> openDoorInPlace(Door& door, FileAccess access);
    HostResult<std::string> findDirectory();
    void putInPlace(Door& door, const std::source_location& where);
    void drop(Door& door);
    void closeCreated(Door& door);
    std::string_view nameOf(std::string_view path) const;
    std::string_view directoryOf(std::string_view path) const;
    bool sameName(std::string_view a, std::string_view b) const;

    // Keeps the first refusal on a door file (`noted` passes the result on).
    template <class T>
    HostResult<T> noted(HostResult<T> result, HostStage stage, const std::string& name);
    template <class T>
    void note(const HostResult<T>& result, HostStage stage, std::string_view name);
    // The same for the door file that holds `handle`, if one does.
    template <class T>
    void noteFor(const HostResult<T>& result, HostStage stage, FileHandle handle);
    void noteDiskFull(FileHandle handle);
    void keepTrouble(const HostRefusal& refusal, HostStage stage, std::string_view name);

    FileHost& files_;
    ReplaceHost& replace_;
    std::optional<std::string> doorDirectory_;
    std::vector<Door> doors_;
    std::optional<FileTrouble> trouble_;
};

}  // namespace tav
