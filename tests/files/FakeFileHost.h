#pragma once

#include <algorithm>
#include <cstddef>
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
    };

    std::string directory = "/door";
    std::map<std::string, File> files;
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

    HostResult<FileHandle> openExisting(const std::string& path, FileAccess access) override {
        if (auto refused = take(HostCall::OpenExisting)) return *refused;
        const auto found = files.find(path);
        if (found == files.end()) return HostFailure::NotFound;
        const bool readRefused = access == FileAccess::ReadWrite && !found->second.readable;
        if (!found->second.writable || readRefused) return HostFailure::AccessDenied;
        const FileHandle handle = nextHandle_++;
        handles_[handle] = Open{path, 0};
        mostOpenAtOnce = std::max(mostOpenAtOnce, handles_.size());
        return handle;
    }

    HostStatus create(const std::string& path) override {
        if (auto refused = take(HostCall::Create)) return *refused;
        files[path].bytes.clear();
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

private:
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
