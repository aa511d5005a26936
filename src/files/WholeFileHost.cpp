#include "files/WholeFileHost.h"

#include <algorithm>
#include <utility>

#include "base/RuntimeError.h"

namespace tav {

namespace {

char upperCased(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// While a door name is followed, "not found" means a directory on the way went
// missing; passed on as it is, the channel would take it for a missing door
// file and try to create it.
HostRefusal whileBeginning(HostRefusal refusal) {
    if (refusal.kind == HostFailure::NotFound) refusal.kind = HostFailure::PathNotFound;
    return refusal;
}

}  // namespace

WholeFileHost::~WholeFileHost() {
    discard();
}

template <class T>
HostResult<T> WholeFileHost::noted(HostResult<T> result, HostStage stage, const std::string& name) {
    note(result, stage, name);
    return result;
}

template <class T>
void WholeFileHost::note(const HostResult<T>& result, HostStage stage, std::string_view name) {
    if (!result && !trouble_) keepTrouble(result.refusal(), stage, name);
}

void WholeFileHost::keepTrouble(const HostRefusal& refusal, HostStage stage,
                                std::string_view name) {
    trouble_ =
        FileTrouble{refusal.stage != HostStage::Unnamed ? refusal.stage : stage, std::string(name),
                    doorDirectory_.value_or(std::string()), refusal.reason};
}

template <class T>
void WholeFileHost::noteFor(const HostResult<T>& result, HostStage stage, FileHandle handle) {
    if (result) return;
    const Door* door = doorHolding(handle);
    note(result, stage, door != nullptr ? std::string_view(door->name) : std::string_view());
}

void WholeFileHost::replaceWhole(const Text& name) {
    std::string spelt;
    std::transform(name.begin(), name.end(), std::back_inserter(spelt), upperCased);
    const auto same = [&](const Door& door) { return sameName(door.name, spelt); };
    for (Door& door : doors_) {
        if (same(door)) drop(door);
    }
    std::erase_if(doors_, same);
    Door door;
    door.name = spelt;
    doors_.push_back(std::move(door));
}

bool WholeFileHost::replacing() const {
    return std::any_of(doors_.begin(), doors_.end(),
                       [](const Door& door) { return door.created >= 0; });
}

// Once door files are named, the directory is opened and its name kept: the
// paths `SeqFile` builds from it then name the same directory all run.
HostResult<std::string> WholeFileHost::currentDirectory() {
    if (doorDirectory_) return *doorDirectory_;
    return findDirectory();
}

HostResult<std::string> WholeFileHost::findDirectory() {
    if (doors_.empty()) return noted(files_.currentDirectory(), HostStage::OpenDirectory, {});
    auto opened = noted(replace_.openDoorDirectory(), HostStage::OpenDirectory, {});
    if (opened) doorDirectory_ = *opened;
    return opened;
}

bool WholeFileHost::sameName(std::string_view a, std::string_view b) const {
    if (!namesIgnoreCase()) return a == b;
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return upperCased(x) == upperCased(y); });
}

// Paths are absolute and spelt with the host's separator; a drive's root
// keeps its separator ("C:\" stays). Both parts are views into the path.
std::string_view WholeFileHost::directoryOf(std::string_view path) const {
    const auto at = path.find_last_of(separator());
    if (at == std::string_view::npos) return path;
    const std::string_view directory = path.substr(0, at);
    if (directory.empty() || directory.back() == ':') return path.substr(0, at + 1);
    return directory;
}

std::string_view WholeFileHost::nameOf(std::string_view path) const {
    const auto at = path.find_last_of(separator());
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

WholeFileHost::Door* WholeFileHost::doorOf(const std::string& path) {
    if (!doorDirectory_ || !sameName(directoryOf(path), *doorDirectory_)) return nullptr;
    const std::string_view name = nameOf(path);
    for (Door& door : doors_) {
        if (sameName(door.name, name)) return &door;
    }
    return nullptr;
}

WholeFileHost::Door* WholeFileHost::doorHolding(FileHandle handle) {
    for (Door& door : doors_) {
        for (const FileHandle open : door.open) {
            if (open == handle) return &door;
        }
    }
    return nullptr;
}

HostResult<FileHandle> WholeFileHost::openExisting(const std::string& path, FileAccess access) {
    Door* door = doorOf(path);
    if (door == nullptr) return files_.openExisting(path, access);
    auto opened = openDoor(*door, access);
    if (opened) door->open.push_back(*opened);
    return opened;
}

HostResult<FileHandle> WholeFileHost::openDoor(Door& door, FileAccess access) {
    if (door.startPending && access == FileAccess::WriteOnly) {
        drop(door);
        door.startPending = false;
        return start(door, access);
    }
    if (door.created >= 0) return openNewAgain(door, access);
    return openDoorInPlace(door, access);
}

// Every line after the first of a door file opens its new file again.
HostResult<FileHandle> WholeFileHost::openNewAgain(Door& door, FileAccess access) {
    auto opened = replace_.openNewFile(door.place->id, access);
    note(opened, HostStage::OpenNew, door.name);
    return opened;
}

// Opened before its replacement starts, or a device: in place, through the
// door directory.
HostResult<FileHandle> WholeFileHost::openDoorInPlace(Door& door, FileAccess access) {
    if (!door.place) {
        const auto found = noted(replace_.findPlace(door.name), HostStage::LookAtName, door.name);
        if (!found) return found.refusal();
        door.place = *found;
    }
    return noted(replace_.openInPlace(door.place->id, access), HostStage::OpenInPlace, door.name);
}

HostResult<FileHandle> WholeFileHost::start(Door& door, FileAccess access) {
    const auto found = noted(replace_.findPlace(door.name), HostStage::LookAtName, door.name);
    if (!found) return whileBeginning(found.refusal());
    door.place = *found;
    if (found->kind == PlaceKind::Other) {
        return noted(replace_.openInPlace(found->id, access), HostStage::OpenInPlace, door.name);
    }
    // From here on "not found" goes back to the channel as it is: its create
    // of a door name is refused as not found too (53), and nothing is
    // created in place.
    const auto made = noted(replace_.makeNewFile(found->id), HostStage::MakeNew, door.name);
    if (!made) {
        drop(door);
        return made.refusal();
    }
    door.created = *made;
    auto opened = noted(replace_.openNewFile(found->id, FileAccess::WriteOnly), HostStage::OpenNew,
                        door.name);
    if (!opened) drop(door);
    return opened;
}

// A replaced file cannot be created anew, nor a device: its name is the door
// directory's, and nothing is created through a path built from that name.
HostStatus WholeFileHost::create(const std::string& path) {
    if (Door* door = doorOf(path)) {
        return noted(HostStatus(HostFailure::NotFound), HostStage::MakeNew, door->name);
    }
    return files_.create(path);
}

// Each call below answers with the result it was given, noted in place:
// nothing is copied on the way.
HostStatus WholeFileHost::close(FileHandle handle) {
    Door* door = doorHolding(handle);
    if (door != nullptr) {
        door->open.erase(std::find_if(door->open.begin(), door->open.end(),
                                      [handle](FileHandle open) { return open == handle; }));
    }
    auto closed = files_.close(handle);
    if (door != nullptr) note(closed, HostStage::Close, door->name);
    return closed;
}

HostResult<bool> WholeFileHost::isRegularFile(FileHandle handle) {
    auto regular = files_.isRegularFile(handle);
    noteFor(regular, HostStage::Position, handle);
    return regular;
}

HostResult<std::uint64_t> WholeFileHost::length(FileHandle handle) {
    auto length = files_.length(handle);
    noteFor(length, HostStage::Position, handle);
    return length;
}

HostStatus WholeFileHost::seek(FileHandle handle, std::uint64_t offset) {
    auto moved = files_.seek(handle, offset);
    noteFor(moved, HostStage::Position, handle);
    return moved;
}

HostResult<std::size_t> WholeFileHost::read(FileHandle handle, std::span<char> into) {
    auto got = files_.read(handle, into);
    noteFor(got, HostStage::Read, handle);
    return got;
}

HostResult<std::size_t> WholeFileHost::write(FileHandle handle, std::span<const char> bytes) {
    auto stored = files_.write(handle, bytes);
    noteFor(stored, HostStage::Write, handle);
    if (stored && *stored < bytes.size() && !trouble_) noteDiskFull(handle);
    return stored;
}

void WholeFileHost::noteDiskFull(FileHandle handle) {
    const Door* door = doorHolding(handle);
    note(HostStatus(HostRefusal{HostFailure::ShortWrite, HostStage::Write, "the disk is full"}),
         HostStage::Write, door != nullptr ? std::string_view(door->name) : std::string_view());
}

HostStatus WholeFileHost::truncate(FileHandle handle, std::uint64_t newLength) {
    auto cut = files_.truncate(handle, newLength);
    noteFor(cut, HostStage::Write, handle);
    return cut;
}

// A new file's data goes to the device once, before it is put in place.
HostStatus WholeFileHost::sync(FileHandle handle) {
    if (const Door* door = doorHolding(handle); door != nullptr && door->created >= 0) {
        return Done{};
    }
    auto synced = files_.sync(handle);
    noteFor(synced, HostStage::Flush, handle);
    return synced;
}

void WholeFileHost::commit(const std::source_location& where) {
    while (!doors_.empty()) {
        Door door = std::move(doors_.front());
        doors_.erase(doors_.begin());
        putInPlace(door, where);
    }
}

void WholeFileHost::putInPlace(Door& door, const std::source_location& where) {
    if (!door.place) return;
    const PlaceId place = door.place->id;
    if (door.created < 0) {
        replace_.release(place);
        return;
    }
    const auto fail = [&](FileStep step, const HostStatus& refused, HostStage stage) {
        static_cast<void>(noted(refused, stage, door.name));
        drop(door);
        raise(errorNumberFor(step, OpenMode::Output, refused.failure()), where);
    };
    if (const auto kept = replace_.keepAttributes(place, door.created); !kept) {
        fail(FileStep::Replace, kept, HostStage::KeepAttributes);
    }
    if (const auto synced = files_.sync(door.created); !synced) {
        fail(FileStep::Close, synced, HostStage::Flush);
    }
    // Closed before the rename: some systems rename no file that is open.
    closeCreated(door);
    if (const auto renamed = replace_.putInPlace(place); !renamed) {
        fail(FileStep::Replace, renamed, HostStage::Rename);
    }
    // The new file is in place; only its name may yet be lost to a power cut.
    const auto flushed = replace_.flushDirectory(place);
    replace_.release(place);
    door.place.reset();
    if (!flushed) {
        static_cast<void>(noted(flushed, HostStage::FlushDirectory, door.name));
        raise(errorNumberFor(FileStep::Replace, OpenMode::Output, flushed.failure()), where);
    }
}

void WholeFileHost::discard() {
    for (Door& door : doors_) drop(door);
    doors_.clear();
}

void WholeFileHost::drop(Door& door) {
    closeCreated(door);
    if (door.place) replace_.release(door.place->id);
    door.place.reset();
}

void WholeFileHost::closeCreated(Door& door) {
    if (door.created < 0) return;
    static_cast<void>(files_.close(std::exchange(door.created, -1)));
}

}  // namespace tav
