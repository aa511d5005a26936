#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/FileHost.h"

namespace tav::test {

enum class HostCall {
    CurrentDirectory,
    OpenExisting,
    Create,
    Close,
    Length,
    Seek,
    Read,
    Write,
    Truncate,
    Sync,
    Inspect,
    LinkTarget,
    CreateExclusive,
    ReopenCreated,
    SetPermissions,
    Rename,
    SyncDirectory,
    Remove,
};

// One refusal to come: the `nth` next call of `call` answers `kind`.
struct Refusal {
    HostCall call;
    HostFailure kind;
    int nth = 1;
};

// An in-memory file system behind the host seam. Any call can be refused with
// any failure kind, writes can run out of space, and every call is counted.
class FakeFileHost : public FileHost {
public:
    struct File {
        std::string bytes;
        bool writable = true;
        bool readable = true;
        bool regular = true;
        std::string linkTo;  // a symbolic link to this path, when not empty
        std::uint32_t permissions = 0644;
        std::uint32_t owner = 0;
        std::uint32_t group = 0;
        std::uint64_t links = 1;
    };

    std::string directory = "/door";
    std::map<std::string, File> files;
    // The directories that exist; the door's is there from the start.
    std::map<std::string, EntryInfo> directories{
        {"/door", EntryInfo{EntryKind::Directory, 0755, 0, 0, 2}}};
    std::uint32_t user = 0;
    // Called before every open of an existing file: to change the files under
    // the program between its look at a name and its open.
    std::function<void(const std::string&)> beforeOpen;
    // What setPermissions gives a file that replaces none.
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
    int calls(HostCall call) const { return counts_.count(call) != 0 ? counts_.at(call) : 0; }
    std::size_t openHandles() const { return handles_.size(); }

    HostResult<std::string> currentDirectory() override {
        if (auto refused = take(HostCall::CurrentDirectory)) return *refused;
        return directory;
    }

    HostResult<FileHandle> openExisting(const std::string& name, FileAccess access) override {
        if (beforeOpen) beforeOpen(name);
        return openFollowing(name, access);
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

    bool isRegularFile(FileHandle handle) override { return fileOf(handle).regular; }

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

    HostResult<FileHandle> openNoFollow(const std::string& path, FileAccess access) override {
        if (beforeOpen) beforeOpen(path);
        const auto found = files.find(path);
        if (found != files.end() && !found->second.linkTo.empty()) {
            ++counts_[HostCall::OpenExisting];
            return HostFailure::OtherDiskFailure;  // as a link refused: a loop
        }
        return openFollowing(path, access);
    }

    HostResult<EntryInfo> inspect(const std::string& path) override {
        if (auto refused = take(HostCall::Inspect)) return *refused;
        if (const auto found = directories.find(path); found != directories.end()) {
            return found->second;
        }
        const auto found = files.find(path);
        if (found == files.end()) return EntryInfo{};
        const File& file = found->second;
        const EntryKind kind = !file.linkTo.empty() ? EntryKind::SymbolicLink
                               : file.regular       ? EntryKind::Regular
                                                    : EntryKind::Other;
        return EntryInfo{kind, file.permissions, file.owner, file.group, file.links};
    }

    HostResult<std::string> linkTarget(const std::string& path) override {
        if (auto refused = take(HostCall::LinkTarget)) return *refused;
        return files.at(path).linkTo;
    }

    std::uint32_t runningUser() override { return user; }
    std::string runTag() override { return "77"; }

    HostResult<FileHandle> createExclusive(const std::string& path) override {
        if (auto refused = take(HostCall::CreateExclusive)) return *refused;
        if (files.count(path) != 0 || directories.count(path) != 0) {
            return HostFailure::AlreadyExists;
        }
        if (directories.count(directoryOf(path)) == 0) return HostFailure::PathNotFound;
        File& file = files[path];
        file.permissions = 0600;
        file.owner = user;
        file.group = user;
        return newHandle(path);
    }

    HostResult<FileHandle> reopenCreated(const std::string& path, FileHandle created,
                                         FileAccess) override {
        if (auto refused = take(HostCall::ReopenCreated)) return *refused;
        const auto found = files.find(path);
        if (found == files.end()) return HostFailure::NotFound;
        if (!found->second.linkTo.empty() || handles_.at(created).path != path) {
            return HostFailure::AccessDenied;
        }
        return newHandle(path);
    }

    HostStatus setPermissions(FileHandle handle, const EntryInfo* like) override {
        if (auto refused = take(HostCall::SetPermissions)) return *refused;
        File& file = fileOf(handle);
        file.permissions = like != nullptr ? like->permissions : newFilePermissions;
        if (like != nullptr && user == 0) {
            file.owner = like->owner;
            file.group = like->group;
        }
        return Done{};
    }

    HostStatus rename(const std::string& from, const std::string& to) override {
        if (auto refused = take(HostCall::Rename)) return *refused;
        File moved = files.at(from);
        moved.links = 1;
        files.erase(from);
        files[to] = std::move(moved);
        for (auto& [handle, open] : handles_) {
            if (open.path == from) open.path = to;
        }
        return Done{};
    }

    HostStatus syncDirectory(const std::string&) override {
        if (auto refused = take(HostCall::SyncDirectory)) return *refused;
        return Done{};
    }

    HostStatus remove(const std::string& path) override {
        if (auto refused = take(HostCall::Remove)) return *refused;
        if (files.erase(path) == 0) return HostFailure::NotFound;
        return Done{};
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

private:
    static constexpr int kMaxLinks = 8;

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
        handles_[handle] = Open{path, 0};
        mostOpenAtOnce = std::max(mostOpenAtOnce, handles_.size());
        return handle;
    }

    struct Open {
        std::string path;
        std::size_t position = 0;
    };

    File& fileOf(FileHandle handle) { return files.at(handles_.at(handle).path); }

    // Every refusal waiting for this call comes one call nearer; the first
    // one due answers.
    std::optional<HostFailure> take(HostCall call) {
        ++counts_[call];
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
    std::map<HostCall, int> counts_;
    std::map<FileHandle, Open> handles_;
    FileHandle nextHandle_ = 3;
};

}  // namespace tav::test
