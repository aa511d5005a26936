#include "files/WholeFileHost.h"

#include <algorithm>
#include <utility>

#include "base/RuntimeError.h"

namespace tav {

namespace {

constexpr std::uint32_t kWritableByOthers = 0022;  // group and others may write
constexpr std::uint32_t kSuperuser = 0;

// Someone other than the running user may change the directory's names.
bool othersMayWrite(const EntryInfo& directory, std::uint32_t user) {
    return (directory.permissions & kWritableByOthers) != 0 || directory.owner != user;
}

// A link in a directory others may write to may have been planted there; it
// is trusted only from the running user or from the directory's owner.
bool mayFollow(const EntryInfo& link, const EntryInfo& directory, std::uint32_t user) {
    return (directory.permissions & kWritableByOthers) == 0 || link.owner == user ||
           link.owner == directory.owner;
}

// A second name of someone else's file, made where others may write, would
// hand that file's permissions and owner to the door file.
bool mayReplace(const EntryInfo& file, const EntryInfo& directory, std::uint32_t user) {
    if (file.links <= 1 || !othersMayWrite(directory, user)) return true;
    return file.owner == user && user != kSuperuser;
}

// While a new file is begun beside a door file, "not found" means a directory
// on the way went missing. Passed on as it is, the channel would take it for a
// missing door file, create that and write it in place, line by line.
HostFailure whileBeginning(HostFailure failure) {
    return failure == HostFailure::NotFound ? HostFailure::PathNotFound : failure;
}

}  // namespace

WholeFileHost::~WholeFileHost() {
    discard();
}

// Paths are absolute and spelt with the host's separator; a drive's root
// keeps its separator ("C:\" stays).
std::string WholeFileHost::directoryOf(const std::string& path) const {
    const char sep = separator();
    const auto at = path.find_last_of(sep);
    if (at == std::string::npos) return path;
    std::string directory = path.substr(0, at);
    if (directory.empty() || directory.back() == ':') directory += sep;
    return directory;
}

std::string WholeFileHost::inDirectory(const std::string& directory,
                                       const std::string& name) const {
    if (!directory.empty() && directory.back() == separator()) return directory + name;
    return directory + separator() + name;
}

std::string WholeFileHost::nameOf(const std::string& path) const {
    const auto at = path.find_last_of(separator());
    return at == std::string::npos ? path : path.substr(at + 1);
}

// A link's text names a place from the link's own directory unless absolute.
std::string WholeFileHost::followed(const std::string& linkPath, const std::string& target) const {
    if (!target.empty() && target.front() == separator()) return target;
    return inDirectory(directoryOf(linkPath), target);
}

HostResult<FileHandle> WholeFileHost::openExisting(const std::string& path, FileAccess access) {
    const bool startsReplacement = std::exchange(armed_, false) && access == FileAccess::WriteOnly;
    if (Replacement* replacement = replacementOf(path)) {
        if (!startsReplacement) {
            auto opened = host_.reopenCreated(replacement->temporary, replacement->created, access);
            if (opened) replacement->open.push_back(*opened);
            return opened;
        }
        drop(*replacement);
        pending_.erase(pending_.begin() + (replacement - pending_.data()));
    }
    if (startsReplacement) return startReplacement(path, access);
    const auto inPlace = std::find_if(inPlace_.begin(), inPlace_.end(),
                                      [&](const InPlace& entry) { return entry.path == path; });
    if (inPlace != inPlace_.end()) return host_.openNoFollow(inPlace->target, access);
    return host_.openExisting(path, access);
}

HostResult<FileHandle> WholeFileHost::openInPlace(const std::string& path,
                                                  const std::string& target, FileAccess access) {
    inPlace_.push_back({path, target});
    return host_.openNoFollow(target, access);
}

// The links under the name are followed one by one, each checked in its own
// directory; what they lead to decides.
HostResult<FileHandle> WholeFileHost::startReplacement(const std::string& path, FileAccess access) {
    std::erase_if(inPlace_, [&](const InPlace& entry) { return entry.path == path; });
    const std::uint32_t user = host_.runningUser();
    std::string target = path;
    auto entry = host_.inspect(target);
    for (int links = 0; entry && entry->kind == EntryKind::SymbolicLink; ++links) {
        // A loop: the open in place meets it and says so.
        if (links == kMaxLinks) return host_.openExisting(path, access);
        const auto directory = host_.inspect(directoryOf(target));
        if (!directory) return whileBeginning(directory.failure());
        if (!mayFollow(*entry, *directory, user)) return HostFailure::AccessDenied;
        const auto text = host_.linkTarget(target);
        if (!text) return whileBeginning(text.failure());
        target = followed(target, *text);
        entry = host_.inspect(target);
    }
    if (!entry) return whileBeginning(entry.failure());
    if (entry->kind != EntryKind::Regular && entry->kind != EntryKind::Missing) {
        return openInPlace(path, target, access);
    }
    const auto directory = host_.inspect(directoryOf(target));
    if (!directory) return whileBeginning(directory.failure());
    if (directory->kind != EntryKind::Directory) return host_.openExisting(path, access);
    if (entry->kind == EntryKind::Missing) return begin(path, target, std::nullopt);

    if (!mayReplace(*entry, *directory, user)) return HostFailure::AccessDenied;
    // The old file must be one this run could write: a read-only one, or one
    // refused to this user, is refused as it would be in place.
    const auto probe = host_.openExisting(target, FileAccess::WriteOnly);
    if (!probe) return whileBeginning(probe.failure());
    static_cast<void>(host_.close(*probe));
    return begin(path, target, *entry);
}

HostResult<FileHandle> WholeFileHost::begin(const std::string& path, const std::string& target,
                                            const std::optional<EntryInfo>& old) {
    const std::string stem =
        inDirectory(directoryOf(target), "." + nameOf(target) + "." + host_.runTag() + "-");
    for (int attempt = 0; attempt < kMaxTemporaryNames; ++attempt) {
        const std::string temporary = stem + std::to_string(attempt) + ".tmp";
        const auto created = host_.createExclusive(temporary);
        if (!created && created.failure() == HostFailure::AlreadyExists) continue;
        if (!created) return whileBeginning(created.failure());
        Replacement replacement{path, target, temporary, *created, old, {}};
        const auto opened = host_.reopenCreated(temporary, *created, FileAccess::WriteOnly);
        if (!opened) {
            drop(replacement);
            return whileBeginning(opened.failure());
        }
        replacement.open.push_back(*opened);
        pending_.push_back(std::move(replacement));
        return opened;
    }
    return HostFailure::AlreadyExists;
}

// A replaced file cannot be created anew: its temporary file was taken away.
HostStatus WholeFileHost::create(const std::string& path) {
    if (replacementOf(path)) return HostFailure::NotFound;
    return host_.create(path);
}

HostStatus WholeFileHost::close(FileHandle handle) {
    if (Replacement* replacement = replacementHolding(handle)) {
        auto& open = replacement->open;
        open.erase(std::find(open.begin(), open.end(), handle));
    }
    return host_.close(handle);
}

// A temporary file's data goes to the device once, before it is put in place.
HostStatus WholeFileHost::sync(FileHandle handle) {
    if (replacementHolding(handle)) return Done{};
    return host_.sync(handle);
}

void WholeFileHost::commit(const std::source_location& where) {
    while (!pending_.empty()) {
        Replacement replacement = std::move(pending_.front());
        pending_.erase(pending_.begin());
        putInPlace(replacement, where);
    }
}

void WholeFileHost::putInPlace(Replacement& replacement, const std::source_location& where) {
    const auto fail = [&](FileStep step, HostFailure kind) {
        drop(replacement);
        raise(errorNumberFor(step, OpenMode::Output, kind), where);
    };
    const EntryInfo* like = replacement.old ? &*replacement.old : nullptr;
    if (const auto set = host_.setPermissions(replacement.created, like); !set) {
        fail(FileStep::Replace, set.failure());
    }
    if (const auto synced = host_.sync(replacement.created); !synced) {
        fail(FileStep::Close, synced.failure());
    }
    // Closed before the rename: some systems rename no file that is open.
    closeCreated(replacement);
    if (const auto renamed = host_.rename(replacement.temporary, replacement.target); !renamed) {
        fail(FileStep::Replace, renamed.failure());
    }
    // The new file is in place; only its name may yet be lost to a power cut.
    if (const auto synced = host_.syncDirectory(directoryOf(replacement.target)); !synced) {
        raise(errorNumberFor(FileStep::Replace, OpenMode::Output, synced.failure()), where);
    }
}

void WholeFileHost::discard() {
    armed_ = false;
    inPlace_.clear();
    for (Replacement& replacement : pending_) drop(replacement);
    pending_.clear();
}

void WholeFileHost::drop(Replacement& replacement) {
    closeCreated(replacement);
    static_cast<void>(host_.remove(replacement.temporary));
}

void WholeFileHost::closeCreated(Replacement& replacement) {
    if (replacement.created < 0) return;
    static_cast<void>(host_.close(std::exchange(replacement.created, -1)));
}

WholeFileHost::Replacement* WholeFileHost::replacementOf(const std::string& path) {
    const auto found = std::find_if(pending_.begin(), pending_.end(),
                                    [&](const Replacement& r) { return r.path == path; });
    return found == pending_.end() ? nullptr : &*found;
}

WholeFileHost::Replacement* WholeFileHost::replacementHolding(FileHandle handle) {
    const auto found = std::find_if(pending_.begin(), pending_.end(), [&](const Replacement& r) {
        return std::find(r.open.begin(), r.open.end(), handle) != r.open.end();
    });
    return found == pending_.end() ? nullptr : &*found;
}

}  // namespace tav
