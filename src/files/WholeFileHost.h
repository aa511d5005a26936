#pragma once

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "files/FileHost.h"

namespace tav {

// Door files replaced whole or not at all. It stands between `SeqFile` and the
// real file host: after `replaceNextOutput`, the next open for writing only
// (openOutput's) of a regular file, or of a name with nothing under it, goes
// to a new temporary file beside that file, and so does every later open of
// the same path, line by line, until `commit` renames the temporary file over
// the old one. Until then the old file is as it was; `discard` (an end action
// of the run) removes a temporary file that was never put in place.
//
// A name that is a device, a pipe or a directory is opened in place, as
// without this host, so its error stays the same; that open and every later
// one of the same name go to what the links led to, refusing a link put
// there since. A link loop or a link into a missing directory is left to the
// host's own open, which says what is wrong.
//
// Links under the name are followed only where that is safe: in a directory
// writable by nobody but its owner, or when the link belongs to the running
// user or to the directory's owner. A file with more than one name in a
// directory others may write to is replaced only when it belongs to the
// running user, and never when that is the superuser, who owns every system
// file. Otherwise the open is refused as access denied, before anything is
// written.
class WholeFileHost final : public FileHost {
public:
    explicit WholeFileHost(FileHost& host) : host_(host) {}
    ~WholeFileHost() override;
    WholeFileHost(const WholeFileHost&) = delete;
    WholeFileHost& operator=(const WholeFileHost&) = delete;

    // The next open for writing only starts a whole replacement.
    void replaceNextOutput() { armed_ = true; }
    // Puts every replacement in place: its data flushed to the device, its
    // permissions taken from the old file, renamed over it, its directory
    // flushed. A failure before the rename removes the temporary file and
    // raises its RuntimeError at `where`; the old file stays.
    void commit(const std::source_location& where = std::source_location::current());
    // Removes every temporary file not put in place. Never fails.
    void discard();
    // Whether a replacement is under way (a temporary file exists).
    bool replacing() const { return !pending_.empty(); }

    HostResult<std::string> currentDirectory() override { return host_.currentDirectory(); }
    char separator() const override { return host_.separator(); }
    bool namesIgnoreCase() const override { return host_.namesIgnoreCase(); }
    HostResult<FileHandle> openExisting(const std::string& path, FileAccess access) override;
    HostStatus create(const std::string& path) override;
    HostStatus close(FileHandle handle) override;
    bool isRegularFile(FileHandle handle) override { return host_.isRegularFile(handle); }
    HostResult<std::uint64_t> length(FileHandle handle) override { return host_.length(handle); }
    HostStatus seek(FileHandle handle, std::uint64_t offset) override {
        return host_.seek(handle, offset);
    }
    HostResult<std::size_t> read(FileHandle handle, std::span<char> into) override {
        return host_.read(handle, into);
    }
    HostResult<std::size_t> write(FileHandle handle, std::span<const char> bytes) override {
        return host_.write(handle, bytes);
    }
    HostStatus truncate(FileHandle handle, std::uint64_t newLength) override {
        return host_.truncate(handle, newLength);
    }
    HostStatus sync(FileHandle handle) override;

    HostResult<FileHandle> openNoFollow(const std::string& path, FileAccess access) override {
        return host_.openNoFollow(path, access);
    }
    HostResult<EntryInfo> inspect(const std::string& path) override { return host_.inspect(path); }
    HostResult<std::string> linkTarget(const std::string& path) override {
        return host_.linkTarget(path);
    }
    std::uint32_t runningUser() override { return host_.runningUser(); }
    std::string runTag() override { return host_.runTag(); }
    HostResult<FileHandle> createExclusive(const std::string& path) override {
        return host_.createExclusive(path);
    }
    HostResult<FileHandle> reopenCreated(const std::string& path, FileHandle created,
                                         FileAccess access) override {
        return host_.reopenCreated(path, created, access);
    }
    HostStatus setPermissions(FileHandle handle, const EntryInfo* like) override {
        return host_.setPermissions(handle, like);
    }
    HostStatus rename(const std::string& from, const std::string& to) override {
        return host_.rename(from, to);
    }
    HostStatus syncDirectory(const std::string& path) override { return host_.syncDirectory(path); }
    HostStatus remove(const std::string& path) override { return host_.remove(path); }

    // Links followed before a name is taken for a loop.
    static constexpr int kMaxLinks = 40;
    // Names tried for the temporary file before giving up.
    static constexpr int kMaxTemporaryNames = 100;

private:
    struct Replacement {
        std::string path;              // the name opened, as `SeqFile` asks for it
        std::string target;            // the file replaced: `path` with its links followed
        std::string temporary;         // beside `target`
        FileHandle created = -1;       // -1 once closed
        std::optional<EntryInfo> old;  // nothing: there was no file
        std::vector<FileHandle> open;  // handles of it given out and not yet closed
    };

    // Where the open of `path` goes: in place, refused, or a new replacement.
    HostResult<FileHandle> startReplacement(const std::string& path, FileAccess access);
    HostResult<FileHandle> begin(const std::string& path, const std::string& target,
                                 const std::optional<EntryInfo>& old);
    Replacement* replacementOf(const std::string& path);
    Replacement* replacementHolding(FileHandle handle);
    void drop(Replacement& replacement);
    void putInPlace(Replacement& replacement, const std::source_location& where);
    void closeCreated(Replacement& replacement);
    std::string directoryOf(const std::string& path) const;
    std::string inDirectory(const std::string& directory, const std::string& name) const;
    std::string nameOf(const std::string& path) const;
    std::string followed(const std::string& linkPath, const std::string& target) const;

    struct InPlace {
        std::string path;    // the name opened
        std::string target;  // what its links led to when it was looked at
    };

    HostResult<FileHandle> openInPlace(const std::string& path, const std::string& target,
                                       FileAccess access);

    FileHost& host_;
    bool armed_ = false;
    std::vector<Replacement> pending_;
    std::vector<InPlace> inPlace_;
};

}  // namespace tav
