#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "files/FileHost.h"
#include "files/ReplaceHost.h"

namespace tav::test {

enum class HostCall {
    CurrentDirectory,
    OpenExisting,  // a file opened by path, an old file checked, a device opened in place
    Create,
    Close,
    Length,
    Seek,
    Read,
    Write,
    Truncate,
    Sync,
    Inspect,          // one name looked at while a door name is followed
    LinkTarget,       // a link's text read
    CreateExclusive,  // the new file beside a door file made
    ReopenCreated,    // the new file opened again
    SetPermissions,   // the old file's permissions given to the new one
    Rename,
    SyncDirectory,
    Remove,
    OpenDirectory,  // the door directory opened
    FileKind,       // whether an open file is a regular one
};

// One refusal to come: the `nth` next call of `call` answers `kind`.
struct Refusal {
    HostCall call;
    HostFailure kind;
    int nth = 1;
};

// An in-memory file system behind both host seams. Any call can be refused
// with any failure kind, writes can run out of space, and every call is
// counted. Its replace side follows links marked trusted, refuses the others
// (and second names not trusted) as the platform's rule would, and works in
// the directory that was current when the door directory was opened.
class FakeFileHost : public FileHost, public ReplaceHost {
public:
    struct File {
        std::string bytes;
        bool writable = true;
        bool readable = true;
        bool regular = true;
        std::string linkTo;   // a symbolic link to this path, when not empty
        bool trusted = true;  // a link, or a second name, the rule lets through
        std::uint32_t permissions = 0644;
        std::uint32_t owner = 0;
        std::uint32_t group = 0;
        std::uint64_t links = 1;
    };

    std::string directory = "/door";
    std::map<std::string, File> files;
    // The directories that exist; the door's is there from the start.
    std::set<std::string> directories{"/door"};
    std::uint32_t user = 0;
    // Called before every open of an existing file: to change the files under
    // the program between its look at a name and its open.
    std::function<void(const std::string&)> beforeOpen;
    // What a new file that replaces none is made with.
    std::uint32_t newFilePermissions = 0664;
    // Bytes the disk still takes; nothing means no limit.
    std::optional<std::size_t> spaceLeft;
    std::vector<std::size_t> writeSizes;
    std::size_t mostOpenAtOnce = 0;

    std::string pathOf(const std::string& name) const { return directory + "/" + name; }
    void put(const std::string& name, std::string bytes) {
        files[pathOf(name)].bytes = std::move(bytes);
    }
    bool has(const std::string& name) const { return files.count(pathOf(name)) != 0; }
    const std::string& bytesOf(const std::string& name) const {
        return files.at(pathOf(name)).bytes;
    }

    void refuse(Refusal refusal) { refusals_.push_back(refusal); }
    int calls(HostCall call) const { return counts_.at(static_cast<std::size_t>(call)); }
    std::size_t openHandles() const { return handles_.size(); }

    // ---- FileHost ---------------------------------------------------------------

    HostResult<std::string> currentDirectory() override {
        if (auto refused = take(HostCall::CurrentDirectory)) return *refused;
        return directory;
    }

    HostResult<FileHandle> openExisting(const std::string& name, FileAccess access) override {
        if (beforeOpen) beforeOpen(name);
        return openFollowing(name, access);
    }

    HostStatus create(const std::string& name) override {
        if (auto refused = take(HostCall::Create)) return *refused;
        const auto path = followLinks(name);
        if (!path) return HostFailure::OtherDiskFailure;
        files[*path].bytes.clear();
        return Done{};
    }

    HostStatus close(FileHandle handle) override {
        handles_.erase(handle);
        if (auto refused = take(HostCall::Close)) return *refused;
        return Done{};
    }

    HostResult<bool> isRegularFile(FileHandle handle) override {
        if (auto refused = take(HostCall::FileKind)) return *refused;
        return fileOf(handle).regular;
    }

    HostResult<std::uint64_t> length(FileHandle handle) override {
        if (auto refused = take(HostCall::Length)) return *refused;
        return static_cast<std::uint64_t>(fileOf(handle).bytes.size());
    }

    HostStatus seek(FileHandle handle, std::uint64_t offset) override {
        if (auto refused = take(HostCall::Seek)) return *refused;
        handles_.at(handle).position = static_cast<std::size_t>(offset);
        return Done{};
    }

    HostResult<std::size_t> read(FileHandle handle, std::span<char> into) override {
        if (auto refused = take(HostCall::Read)) return *refused;
        Open& open = handles_.at(handle);
        const std::string& bytes = fileOf(handle).bytes;
        const std::size_t count =
            std::min(into.size(), bytes.size() - std::min(bytes.size(), open.position));
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(open.position), count,
                    into.begin());
        open.position += count;
        return count;
    }

    HostResult<std::size_t> write(FileHandle handle, std::span<const char> data) override {
        writeSizes.push_back(data.size());
        if (auto refused = take(HostCall::Write)) return *refused;
        std::size_t count = data.size();
        if (spaceLeft) {
            count = std::min(count, *spaceLeft);
            *spaceLeft -= count;
        }
        Open& open = handles_.at(handle);
        std::string& bytes = fileOf(handle).bytes;
        if (bytes.size() < open.position + count) bytes.resize(open.position + count);
        std::copy_n(data.begin(), count,
                    bytes.begin() + static_cast<std::ptrdiff_t>(open.position));
        open.position += count;
        return count;
    }

    HostStatus truncate(FileHandle handle, std::uint64_t newLength) override {
        if (auto refused = take(HostCall::Truncate)) return *refused;
        fileOf(handle).bytes.resize(static_cast<std::size_t>(newLength));
        return Done{};
    }

    HostStatus sync(FileHandle) override {
        if (auto refused = take(HostCall::Sync)) return *refused;
        return Done{};
    }

    // ---- ReplaceHost ------------------------------------------------------------

    HostResult<std::string> openDoorDirectory() override {
        if (door_) return *door_;
        if (auto refused = take(HostCall::OpenDirectory)) return *refused;
        if (directories.count(directory) == 0) return HostFailure::NotFound;
        door_ = directory;
        return *door_;
    }
    // The directory as it was opened: where door names are looked up.
    const std::optional<std::string>& doorDirectory() const { return door_; }

    HostResult<Place> findPlace(const std::string& name) override {
        const auto followed = follow(name);
        if (!followed) return followed.refusal();
        FakePlace found = *followed;
        if (found.kind == PlaceKind::Regular) {
            const File& file = files.at(found.target);
            if (file.links > 1 && !file.trusted) {
                return HostRefusal{HostFailure::AccessDenied, HostStage::SecondName, "second name"};
            }
            if (!file.writable) {
                return HostRefusal{HostFailure::AccessDenied, HostStage::OpenOld, "read-only"};
            }
            if (beforeOpen) beforeOpen(found.target);
            if (auto refused = take(HostCall::OpenExisting)) {
                return refusedAt(*refused, HostStage::OpenOld);
            }
            found.old = files.at(found.target);
        }
        places_.push_back(found);
        return Place{static_cast<PlaceId>(places_.size() - 1), found.kind};
    }

    HostResult<FileHandle> openInPlace(PlaceId place, FileAccess access) override {
        const std::string target = places_.at(static_cast<std::size_t>(place)).target;
        if (beforeOpen) beforeOpen(target);
        const auto found = files.find(target);
        if (found != files.end() && !found->second.linkTo.empty()) {
            ++counts_.at(static_cast<std::size_t>(HostCall::OpenExisting));
            return HostFailure::OtherDiskFailure;  // as a link refused: a loop
        }
        return openFollowing(target, access);
    }

    HostResult<FileHandle> makeNewFile(PlaceId place) override {
        if (auto refused = take(HostCall::CreateExclusive)) return *refused;
        FakePlace& at = places_.at(static_cast<std::size_t>(place));
        const std::string home = directoryOf(at.target);
        if (directories.count(home) == 0) return HostFailure::PathNotFound;
        const std::string stem = home + "/." + nameOf(at.target) + ".77-";
        for (int attempt = 0; attempt < kMaxNewNames; ++attempt) {
            const std::string temporary = stem + std::to_string(attempt) + ".tmp";
            if (files.count(temporary) != 0 || directories.count(temporary) != 0) continue;
            File& file = files[temporary];
            // Room for a door file's lines, taken once rather than as it grows.
            file.bytes.reserve(kNewFileRoom);
            file.permissions = at.old ? 0600 : newFilePermissions;
            file.owner = user;
            file.group = user;
            at.temporary = temporary;
            return newHandle(temporary);
        }
        return HostFailure::AlreadyExists;
    }

    HostResult<FileHandle> openNewFile(PlaceId place, FileAccess) override {
        if (auto refused = take(HostCall::ReopenCreated)) return *refused;
        const FakePlace& at = places_.at(static_cast<std::size_t>(place));
        const auto found = files.find(at.temporary);
        if (found == files.end()) return HostFailure::NotFound;
        if (!found->second.linkTo.empty()) return HostFailure::AccessDenied;
        return newHandle(at.temporary);
    }

    HostStatus keepAttributes(PlaceId place, FileHandle handle) override {
        if (auto refused = take(HostCall::SetPermissions)) return *refused;
        const FakePlace& at = places_.at(static_cast<std::size_t>(place));
        if (!at.old) return Done{};
        File& file = fileOf(handle);
        file.permissions = at.old->permissions;
        if (user == 0) {
            file.owner = at.old->owner;
            file.group = at.old->group;
        }
        return Done{};
    }

    HostStatus putInPlace(PlaceId place) override {
        if (auto refused = take(HostCall::Rename)) return *refused;
        FakePlace& at = places_.at(static_cast<std::size_t>(place));
        File moved = std::move(files.at(at.temporary));
        moved.links = 1;
        files.erase(at.temporary);
        files[at.target] = std::move(moved);
        for (auto& [handle, open] : handles_) {
            if (open.path == at.temporary) open.path = at.target;
        }
        at.temporary.clear();
        return Done{};
    }

    HostStatus flushDirectory(PlaceId) override {
        if (auto refused = take(HostCall::SyncDirectory)) return *refused;
        return Done{};
    }

    void release(PlaceId place) override {
        FakePlace& at = places_.at(static_cast<std::size_t>(place));
        if (!at.temporary.empty()) {
            if (!take(HostCall::Remove)) files.erase(at.temporary);
            at.temporary.clear();
        }
    }

    HostResult<std::optional<std::string>> readDoorFile(const std::string& name) override {
        auto found = follow(name);
        if (!found) return found.refusal();
        if (found->kind == PlaceKind::Missing) return std::optional<std::string>{};
        if (found->kind == PlaceKind::Other) {
            return HostRefusal{HostFailure::AccessDenied, HostStage::Read, "not a regular file"};
        }
        if (auto refused = take(HostCall::Read)) return refusedAt(*refused, HostStage::Read);
        const File& file = files.at(found->target);
        if (!file.readable) return HostFailure::AccessDenied;
        return std::optional<std::string>{file.bytes};
    }

    // The paths of every file whose name starts with a dot: temporary files.
    std::vector<std::string> hiddenFiles() const {
        std::vector<std::string> hidden;
        for (const auto& [path, file] : files) {
            if (path.find("/.") != std::string::npos) hidden.push_back(path);
        }
        return hidden;
    }

    static std::string directoryOf(const std::string& path) {
        const auto slash = path.find_last_of('/');
        return slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    static std::string nameOf(const std::string& path) {
        return path.substr(path.find_last_of('/') + 1);
    }

private:
    static constexpr int kMaxLinks = 8;
    static constexpr int kMaxNewNames = 100;
    static constexpr std::size_t kNewFileRoom = 1024;

    struct FakePlace {
        std::string target;
        PlaceKind kind = PlaceKind::Missing;
        std::optional<File> old;
        std::string temporary;
    };

    static HostRefusal refusedAt(HostFailure kind, HostStage stage) {
        return HostRefusal{kind, stage, "refused"};
    }

    HostResult<FakePlace> follow(const std::string& name) {
        const auto opened = openDoorDirectory();
        if (!opened) return opened.refusal();
        std::string path = *door_ + "/" + name;
        for (int links = 0;; ++links) {
            if (auto refused = take(HostCall::Inspect))
                return refusedAt(*refused, HostStage::LookAtName);
            if (directories.count(path) != 0) return FakePlace{path, PlaceKind::Other, {}, {}};
            const auto found = files.find(path);
            if (found == files.end()) {
                if (directories.count(directoryOf(path)) == 0) return HostFailure::PathNotFound;
                return FakePlace{path, PlaceKind::Missing, {}, {}};
            }
            const File& file = found->second;
            if (file.linkTo.empty()) {
                return FakePlace{
                    path, file.regular ? PlaceKind::Regular : PlaceKind::Other, {}, {}};
            }
            if (links == kMaxLinks) return HostFailure::OtherDiskFailure;
            if (!file.trusted) {
                return HostRefusal{HostFailure::AccessDenied, HostStage::LinkRefused, "untrusted"};
            }
            if (auto refused = take(HostCall::LinkTarget))
                return refusedAt(*refused, HostStage::FollowLink);
            const std::string& to = file.linkTo;
            path = to.front() == '/' ? to : directoryOf(path) + "/" + to;
        }
    }

    HostResult<FileHandle> openFollowing(const std::string& name, FileAccess access) {
        if (auto refused = take(HostCall::OpenExisting)) return *refused;
        const auto path = followLinks(name);
        if (!path) return HostFailure::OtherDiskFailure;
        const auto found = files.find(*path);
        if (found == files.end()) return HostFailure::NotFound;
        const bool readRefused = access == FileAccess::ReadWrite && !found->second.readable;
        if (!found->second.writable || readRefused) return HostFailure::AccessDenied;
        return newHandle(*path);
    }

    // The path a name leads to through its links; nothing for a loop.
    std::optional<std::string> followLinks(std::string path) const {
        for (int links = 0; links <= kMaxLinks; ++links) {
            const auto found = files.find(path);
            if (found == files.end() || found->second.linkTo.empty()) return path;
            const std::string& to = found->second.linkTo;
            path = to.front() == '/' ? to : directoryOf(path) + "/" + to;
        }
        return std::nullopt;
    }

    FileHandle newHandle(const std::string& path) {
        const FileHandle handle = nextHandle_++;
        handles_.add(handle, path);
        mostOpenAtOnce = std::max(mostOpenAtOnce, handles_.size());
        return handle;
    }

    struct Open {
        std::string path;
        std::size_t position = 0;
    };

    File& fileOf(FileHandle handle) { return files.at(handles_.at(handle).path); }

    // The open handles, a few at a time: a list, not a tree of nodes, as the
    // fuzzers open and close thousands a second. A handle not open throws. The
    // path of a handle closed keeps its storage for the next one opened.
    class Handles {
    public:
        void add(FileHandle handle, const std::string& path) {
            std::string kept;
            if (!spare_.empty()) {
                kept = std::move(spare_.back());
                spare_.pop_back();
            }
            kept.assign(path);
            open_.emplace_back(handle, Open{std::move(kept), 0});
        }
        Open& at(FileHandle handle) {
            const auto found = find(handle);
            if (found == open_.end()) throw std::out_of_range("no such handle");
            return found->second;
        }
        void erase(FileHandle handle) {
            const auto found = find(handle);
            if (found == open_.end()) return;
            spare_.push_back(std::move(found->second.path));
            open_.erase(found);
        }
        std::size_t size() const { return open_.size(); }
        std::vector<std::pair<FileHandle, Open>>::iterator begin() { return open_.begin(); }
        std::vector<std::pair<FileHandle, Open>>::iterator end() { return open_.end(); }

    private:
        std::vector<std::pair<FileHandle, Open>>::iterator find(FileHandle handle) {
            return std::find_if(open_.begin(), open_.end(),
                                [&](const auto& entry) { return entry.first == handle; });
        }
        std::vector<std::pair<FileHandle, Open>> open_;
        std::vector<std::string> spare_;
    };

    // Every refusal waiting for this call comes one call nearer; the first
    // one due answers.
    std::optional<HostFailure> take(HostCall call) {
        ++counts_.at(static_cast<std::size_t>(call));
        for (Refusal& refusal : refusals_) {
            if (refusal.call == call) --refusal.nth;
        }
        const auto due = std::find_if(refusals_.begin(), refusals_.end(),
                                      [](const Refusal& r) { return r.nth <= 0; });
        if (due == refusals_.end()) return std::nullopt;
        const HostFailure kind = due->kind;
        refusals_.erase(due);
        return kind;
    }

    std::vector<Refusal> refusals_;
    // By call, without a map: the fuzzers count thousands of calls a second.
    std::array<int, 32> counts_{};
    Handles handles_;
    FileHandle nextHandle_ = 3;
    std::optional<std::string> door_;
    std::vector<FakePlace> places_;
};

}  // namespace tav::test
