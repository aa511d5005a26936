/*
 * Replaces a file by writing a new one beside it and renaming that over the old name. findPlace
 * follows the name through its links, checks the ownership rules and keeps the directory open
 * under a place id; makeNewFile, keepAttributes, putInPlace and flushDirectory then work on that
 * id in this order, and release gives it up. Names are looked up relative to held directory
 * descriptors, so a directory renamed meanwhile does not lead the steps elsewhere. Places that are
 * not regular files can be opened directly, and small door files are read through the same link
 * rules.
 */
#include "posix/PosixReplaceHost.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "posix/PosixFileHost.h"

namespace tav {

namespace {

// Octal, as modes are written: 0020 is the group's write bit and 0002 that of everyone else.
constexpr std::uint32_t kWritableByOthers = 0022;  // group and others may write
constexpr std::uint32_t kSuperuser = 0;
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
// The nine read, write and execute bits, plus set-user, set-group and sticky; the file type bits
// stay out.
constexpr mode_t kPermissionBits = 07777;
// The umask still applies to this: with 022 a new file gets 0644.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPrivateMode = 0600;
constexpr const char* kAccessList = "system.posix_acl_access";
// Only attributes with this prefix are copied one by one; the access list is handled on its own.
constexpr std::string_view kUserAttribute = "user.";

// A handle on a directory that only names it: no permission needed to hold it.
#ifdef O_PATH
constexpr int kDirectoryHandle = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
// Without O_PATH the directory is opened for reading, which takes read permission on it.
constexpr int kDirectoryHandle = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Someone other than the running user may change the directory's names.
bool othersMayWrite(const Ownership& directory, std::uint32_t user) {
    // For user 1000, a directory of their own with mode 0755 gives false, and one with 0775 gives
    // true because of the group bit. A directory owned by anyone else gives true whatever its
    // mode, since its owner can change the mode at will. The sticky bit is not considered.
    return (directory.permissions & kWritableByOthers) != 0 || directory.owner != user;
}

Ownership ownershipOf(const struct stat& info) {
    return Ownership{info.st_uid, static_cast<std::uint32_t>(info.st_mode & kPermissionBits),
                     static_cast<std::uint64_t>(info.st_nlink)};
}

// Takes the reason from errno, so it must be called before a close or another call can overwrite
// it.
HostRefusal refusal(HostStage stage) {
    return refusalOfErrno(errno, stage);
}

// For refusals made by this host's own rules, where no system call failed and errno says nothing.
HostRefusal ruleRefusal(HostStage stage, std::string reason) {
    return HostRefusal{HostFailure::AccessDenied, stage, std::move(reason)};
}

// Device and inode together identify a file whatever name it is found under; an inode number alone
// repeats across file systems.
bool sameFile(const struct stat& a, dev_t device, ino_t inode) {
    return a.st_dev == device && a.st_ino == inode;
}

HostResult<std::string> workingDirectoryName() {
    std::vector<char> buffer(256);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return refusal(HostStage::OpenDirectory);
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

HostResult<std::string> linkText(int directory, const std::string& name) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t got = resumed(
            [&] { return ::readlinkat(directory, name.c_str(), buffer.data(), buffer.size()); });
        if (got < 0) return refusal(HostStage::FollowLink);
        // readlinkat cuts a long text without saying so, so a completely filled buffer may hold
        // only part of it. A text of exactly 256 bytes is therefore read again with 512; anything
        // shorter is known to be whole.
        if (static_cast<std::size_t>(got) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(got));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// An attribute's value; nothing where the file has none or the file system
// keeps none.
HostResult<std::optional<std::vector<char>>> attributeOf(int fd, const char* name) {
    // The first call asks only for the size, the second fetches the value. If 40 bytes were
    // announced and the value has grown to 60 since, the second fails with ERANGE and both are
    // made again; if it has shrunk, the buffer is cut to what arrived. An outer refusal is a real
    // failure, while an empty optional means there is nothing to copy.
    for (;;) {
        const ssize_t size = resumed([&] { return ::fgetxattr(fd, name, nullptr, 0); });
        if (size < 0) {
            if (errno == ENODATA || isUnsupported(errno)) return std::optional<std::vector<char>>{};
            return refusal(HostStage::KeepAttributes);
        }
        std::vector<char> value(static_cast<std::size_t>(size));
        const ssize_t got =
            resumed([&] { return ::fgetxattr(fd, name, value.data(), value.size()); });
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return std::optional<std::vector<char>>{std::move(value)};
        }
        // Gone, or not kept after all, between the two calls: as at the first.
        if (errno == ENODATA || isUnsupported(errno)) return std::optional<std::vector<char>>{};
        if (errno != ERANGE) return refusal(HostStage::KeepAttributes);  // grew meanwhile: again
    }
}

HostResult<std::vector<std::string>> attributeNames(int fd) {
    for (;;) {
        const ssize_t size = resumed([&] { return ::flistxattr(fd, nullptr, 0); });
        if (size < 0) {
            // A file system without attributes counts as a file with no names, so the copy goes on
            // with nothing to do.
            if (isUnsupported(errno)) return std::vector<std::string>{};
            return refusal(HostStage::KeepAttributes);
        }
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t got = resumed([&] { return ::flistxattr(fd, list.data(), list.size()); });
        if (got < 0) {
            if (errno == ERANGE) continue;  // grew meanwhile: again
            if (isUnsupported(errno)) return std::vector<std::string>{};
            return refusal(HostStage::KeepAttributes);
        }
        std::vector<std::string> names;
        // The list holds names one after another, each ended by a zero byte. For "user.a" and
        // "user.b" it is 14 bytes long: the first name is read at 0, the step is 6 + 1, and the
        // second is read at 7.
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            std::string name(list.data() + at);
            at += name.size() + 1;
            names.push_back(std::move(name));
        }
        return names;
    }
}

// The new file's access list is the old one's, or none (an inherited default
// one removed) where the old file had none.
HostStatus copyAccessList(int from, int to) {
    const auto list = attributeOf(from, kAccessList);
    if (!list) return list.refusal();
    // The result is tested twice: above for a refusal, here for whether the old file has a list at
    // all.
    if (*list) {
        const auto& value = **list;
        if (resumed([&] { return ::fsetxattr(to, kAccessList, value.data(), value.size(), 0); }) !=
                0 &&
            !isUnsupported(errno)) {
            return refusal(HostStage::KeepAttributes);
        }
        return Done{};
    }
    // ENODATA means the new file has no list to remove, which is the state wanted.
    if (resumed([&] { return ::fremovexattr(to, kAccessList); }) != 0 && errno != ENODATA &&
        !isUnsupported(errno)) {
        return refusal(HostStage::KeepAttributes);
    }
    return Done{};
}

HostStatus copyUserAttributes(int from, int to) {
    const auto names = attributeNames(from);
    if (!names) return names.refusal();
    for (const std::string& name : *names) {
        // Names outside the user space, such as the access list's own, are left out here.
        if (!name.starts_with(kUserAttribute)) continue;
        const auto value = attributeOf(from, name.c_str());
        if (!value) return value.refusal();
        // The attribute was removed after the names were listed, so there is nothing to carry
        // over.
        if (!*value) continue;
        if (resumed([&] {
                return ::fsetxattr(to, name.c_str(), (*value)->data(), (*value)->size(), 0);
            }) != 0) {
            // If the new file's file system takes no such attribute, the rest are not tried and
            // the replacement still goes ahead.
            if (isUnsupported(errno)) return Done{};
            return refusal(HostStage::KeepAttributes);
        }
    }
    return Done{};
}

// The old file's owner and group, where this user may give them: the
// superuser both, anyone else the group if they are a member of it.
HostStatus copyOwner(int to, const struct stat& was, const struct stat& now) {
    const uid_t user = ::geteuid();
    // True only if a change was needed and fchown failed, so errno below belongs to that call.
    // Where owner and group already match, no call is made. For anyone but the superuser, -1
    // leaves the owner as it is. The EPERM given to a user outside the old group passes
    // isUnsupported, and the new file then keeps its own group.
    const bool changed =
        user == kSuperuser
            ? (now.st_uid != was.st_uid || now.st_gid != was.st_gid) &&
                  resumed([&] { return ::fchown(to, was.st_uid, was.st_gid); }) != 0
            : now.st_gid != was.st_gid &&
                  resumed([&] { return ::fchown(to, static_cast<uid_t>(-1), was.st_gid); }) != 0;
    if (changed && !isUnsupported(errno)) return refusal(HostStage::KeepAttributes);
    return Done{};
}

// A link on the way to a link's target directory is one more link: the same
// rule holds for it, and a link of the superuser's (a system's own, such as
// /var/run) is trusted too, as nobody else can have made it.
bool mayPassThrough(const struct stat& link, const struct stat& directory, std::uint32_t user) {
    return link.st_uid == kSuperuser ||
           mayFollowLink(ownershipOf(link), ownershipOf(directory), user);
}

// A name missing here is a directory on the way, not the file itself, so the kind becomes
// PathNotFound; otherwise a caller would take it for a missing file.
HostRefusal notOnTheWay() {
    HostRefusal refused = refusal(HostStage::FollowLink);
    if (errno == ENOENT || errno == ENOTDIR) refused.kind = HostFailure::PathNotFound;
    return refused;
}

// Opens the directory `path` names from `from`, one name at a time, each link
// on the way checked before it is followed.
HostResult<int> directoryAlong(int from, const std::string& path, int& links) {
    // `path` must not be empty, as its first character is read; step passes at least "/". A
    // relative path starts from a duplicate of `from`, so the walk can close its own descriptor at
    // each step while the caller's stays open.
    int at = resumed([&] {
        return path.front() == '/' ? ::open("/", kDirectoryHandle)
                                   : ::fcntl(from, F_DUPFD_CLOEXEC, 0);
    });
    if (at < 0) return refusal(HostStage::FollowLink);
    // Every failure from here on leaves through this, so the directory reached so far is closed
    // exactly once.
    const auto give = [&at](HostRefusal refused) {
        ::close(at);
        return refused;
    };
    std::vector<std::string> names;  // the names still to go, last first
    const auto push = [&names](const std::string& text) {
        std::vector<std::string> split;
        // Empty parts from a leading, doubled or trailing slash are dropped. "a/b/c" is split into
        // a, b, c and appended as c, b, a, so that names.back() is a. The names of a link's text
        // thus go on top of those still waiting and are walked first.
        for (std::size_t start = 0; start <= text.size();) {
            const auto end = std::min(text.find('/', start), text.size());
            if (end > start) split.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        names.insert(names.end(), split.rbegin(), split.rend());
    };
    push(path);
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        // "." changes nothing and is skipped. ".." gets no special treatment: it is opened from
        // the directory really reached, so after a link it leads to the parent of the link's
        // target.
        if (name == ".") continue;
        struct stat info {};
        if (resumed([&] { return ::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW); }) != 0) {
            return give(notOnTheWay());
        }
        if (S_ISLNK(info.st_mode)) {
            struct stat directory {};
            // The counter is the caller's, shared over the whole chase of one name, so links that
            // lead in a circle end with ELOOP.
            if (++links > PosixReplaceHost::kMaxLinks) {
                return give(refusalOfErrno(ELOOP, HostStage::FollowLink));
            }
            if (resumed([&] { return ::fstat(at, &directory); }) != 0) {
                return give(refusal(HostStage::FollowLink));
            }
            if (!mayPassThrough(info, directory, ::geteuid())) {
                return give(ruleRefusal(HostStage::LinkRefused,
                                        "a link on its way, " + name + ", belongs to user " +
                                            std::to_string(info.st_uid) +
                                            ", and its directory is not yours alone"));
            }
            const auto text = linkText(at, name);
            if (!text) return give(text.refusal());
            // An absolute text starts again at the root; a relative one goes on from the directory
            // that holds the link, which `at` still names. The root is opened before the old
            // descriptor is closed, so `give` has a valid one to close if that fails.
            if (!text->empty() && text->front() == '/') {
                const int root = resumed([] { return ::open("/", kDirectoryHandle); });
                if (root < 0) return give(refusal(HostStage::FollowLink));
                ::close(at);
                at = root;
            }
            push(*text);
            continue;
        }
        // O_NOFOLLOW makes the open fail if a link was put under the name after it was looked at,
        // so no link is passed unchecked.
        const int next =
            resumed([&] { return ::openat(at, name.c_str(), kDirectoryHandle | O_NOFOLLOW); });
        if (next < 0) return give(notOnTheWay());
        ::close(at);
        at = next;
    }
    return at;
}

}  // namespace

// In /tmp, owned by the superuser with mode 1777, user 1000 may follow a link of their own but not
// one of user 1001. In a directory only user 1000 can write to, the link's owner does not matter.
bool mayFollowLink(const Ownership& link, const Ownership& directory, std::uint32_t user) {
    return link.owner == user || !othersMayWrite(directory, user);
}

// A link count above 1 means the file has another name somewhere. That is accepted where nobody
// else can write to the directory, or where the file belongs to the running user. For the
// superuser ownership is not enough: a second link to one of their files in a directory of mode
// 1777 is refused.
bool mayReplace(const Ownership& file, const Ownership& directory, std::uint32_t user) {
    if (file.links <= 1 || !othersMayWrite(directory, user)) return true;
    return file.owner == user && user != kSuperuser;
}

PosixReplaceHost::~PosixReplaceHost() {
    // release does nothing for a place already given up, so all ids can be run through. Files made
    // but never renamed are removed here.
    for (PlaceId place = 0; place < static_cast<PlaceId>(places_.size()); ++place) release(place);
    if (door_ >= 0) ::close(door_);
}

HostResult<std::string> PosixReplaceHost::openDoorDirectory() {
    // The directory is opened once and its handle and name are kept, so later names start from the
    // same directory even if the process changes its own.
    if (door_ >= 0) return doorName_;
    const int fd = resumed([&] { return ::open(".", kDirectoryHandle); });
    if (fd < 0) return refusal(HostStage::OpenDirectory);
    auto name = workingDirectoryName();
    if (!name) {
        ::close(fd);
        return name;
    }
    // Set only after both steps worked: a failure leaves door_ negative, and the next call tries
    // again from the beginning.
    door_ = fd;
    doorName_ = *name;
    return name;
}

void PosixReplaceHost::closeFound(Found& found) {
    if (found.directory >= 0) ::close(found.directory);
    // A second call then closes nothing, and cannot hit a descriptor number that has been given
    // out again.
    found.directory = -1;
}

// The name, and every link it leads through, looked at in the directory that
// holds it; each link is checked against the rule before its text is read.
HostResult<PosixReplaceHost::Found> PosixReplaceHost::follow(const std::string& name) {
    if (const auto opened = openDoorDirectory(); !opened) return opened.refusal();
    Found here;
    // Each search owns a duplicate, because step closes the directory it leaves and door_ must
    // stay open.
    here.directory = resumed([&] { return ::fcntl(door_, F_DUPFD_CLOEXEC, 0); });
    if (here.directory < 0) return refusal(HostStage::LookAtName);
    here.name = name;
    // The loop counts the links met under the name itself, and step adds those met inside
    // directory paths, so kMaxLinks limits both together.
    for (int links = 0;; ++links) {
        if (resumed([&] {
                return ::fstatat(here.directory, here.name.c_str(), &here.info,
                                 AT_SYMLINK_NOFOLLOW);
            }) != 0) {
            // The directory stays open in the result: a new file can still be made there under the
            // last name reached, also when that is the target of a dangling link.
            if (errno == ENOENT) return here;  // Missing
            const HostRefusal refused = refusal(HostStage::LookAtName);
            closeFound(here);
            return refused;
        }
        if (!S_ISLNK(here.info.st_mode)) {
            here.kind = S_ISREG(here.info.st_mode) ? PlaceKind::Regular : PlaceKind::Other;
            return here;
        }
        auto next = step(here, links);
        if (!next) {
            // step works on a copy and closes the directory only when it can no longer fail, so
            // after a refusal the descriptor in `here` is still open and is closed here.
            closeFound(here);
            return next.refusal();
        }
        here = *next;
    }
}

// One link followed: the rule, the link's text, and the directory it names.
HostResult<PosixReplaceHost::Found> PosixReplaceHost::step(Found here, int& links) {
    if (links >= kMaxLinks) return refusalOfErrno(ELOOP, HostStage::FollowLink);
    struct stat directory {};
    if (resumed([&] { return ::fstat(here.directory, &directory); }) != 0)
        return refusal(HostStage::LookAtName);
    const std::uint32_t user = ::geteuid();
    if (!mayFollowLink(ownershipOf(here.info), ownershipOf(directory), user)) {
        return ruleRefusal(HostStage::LinkRefused, "it belongs to user " +
                                                       std::to_string(here.info.st_uid) +
                                                       ", and the directory is not yours alone");
    }
    const auto text = linkText(here.directory, here.name);
    if (!text) return text.refusal();
    const auto slash = text->find_last_of('/');
    // "../conf/app.ini" splits into the directory "../conf" and the name "app.ini", and "/app.ini"
    // into "/" and "app.ini". A text without a slash stays in the link's own directory. One ending
    // in a slash has no last name, so "." stands for the directory itself.
    std::string base = slash == std::string::npos ? *text : text->substr(slash + 1);
    if (base.empty()) base = ".";
    if (slash != std::string::npos) {
        const std::string path = slash == 0 ? std::string("/") : text->substr(0, slash);
        const auto next = directoryAlong(here.directory, path, links);
        if (!next) return next.refusal();
        ::close(here.directory);
        here.directory = *next;
    }
    here.name = base;
    // Holds until follow has looked at the new name; if that look finds nothing, this is the
    // answer.
    here.kind = PlaceKind::Missing;
    return here;
}

// An id is an index into places_. Entries are only appended, and release just clears `live`, so an
// old id is never given to another place; it yields null, as does one out of range.
PosixReplaceHost::Held* PosixReplaceHost::held(PlaceId place) {
    if (place < 0 || place >= static_cast<PlaceId>(places_.size())) return nullptr;
    Held& entry = places_[static_cast<std::size_t>(place)];
    return entry.live ? &entry : nullptr;
}

HostResult<Place> PosixReplaceHost::findPlace(const std::string& name) {
    auto found = follow(name);
    if (!found) return found.refusal();
    Held entry;
    entry.found = *found;
    entry.live = true;
    if (entry.found.kind == PlaceKind::Regular) {
        const auto checked = checkReplaceable(entry);
        // The check may fail after it opened the old file. The entry is still a local that release
        // will never see, so the descriptor is closed by hand.
        if (!checked && entry.old >= 0) ::close(entry.old);
        if (!checked) entry.old = -1;
        // Gone since it was looked at (another run renamed it away): there is
        // no old file, and the new one is made as any new file.
        if (!checked && checked.failure() == HostFailure::NotFound) {
            entry.found.kind = PlaceKind::Missing;
        } else if (!checked) {
            closeFound(entry.found);
            return checked.refusal();
        }
    }
    const PlaceKind kind = entry.found.kind;
    // From here the entry owns its descriptors, and release or the destructor must give them back.
    // Places of kind Other are handed out as well, without the checks made for regular files.
    places_.push_back(std::move(entry));
    return Place{static_cast<PlaceId>(places_.size() - 1), kind};
}

// The old file must be one this run could write, with no second name planted
// where others may write; it is kept open, for its attributes. The rules are
// checked on the file opened: another run may have put its new file in place
// since the name was looked at, and that one is the old file now.
HostStatus PosixReplaceHost::checkReplaceable(Held& entry) {
    Found& found = entry.found;
    if ((found.info.st_mode & kAnyWrite) == 0) {
        return ruleRefusal(HostStage::OpenOld, "the file is read-only");
    }
    // The name is relative to a held directory, so a file gone by now comes back as NotFound,
    // which findPlace turns into a missing place. O_NOFOLLOW refuses a link put there since.
    auto old = openForWriting(found.directory, found.name, FileAccess::WriteOnly, O_NOFOLLOW);
    if (!old) {
        HostRefusal refused = old.refusal();
        if (refused.stage == HostStage::Unnamed) refused.stage = HostStage::OpenOld;
        return refused;
    }
    entry.old = *old;
    // Writes over the earlier look, so the rules below and the later copy of owner and mode use
    // the file really opened.
    if (resumed([&] { return ::fstat(entry.old, &found.info); }) != 0)
        return refusal(HostStage::OpenOld);
    if (!S_ISREG(found.info.st_mode)) {
        return ruleRefusal(HostStage::OpenOld, "the file was changed while it was looked at");
    }
    struct stat directory {};
    if (resumed([&] { return ::fstat(found.directory, &directory); }) != 0)
        return refusal(HostStage::LookAtName);
    if (!mayReplace(ownershipOf(found.info), ownershipOf(directory), ::geteuid())) {
        return ruleRefusal(HostStage::SecondName,
                           "it has another name, and others may write to its directory");
    }
    return Done{};
}

HostResult<FileHandle> PosixReplaceHost::openInPlace(PlaceId place, FileAccess access) {
    Held* entry = held(place);
    if (entry == nullptr) return HostFailure::OtherDiskFailure;
    // The links were resolved by findPlace, so a link under this name now is new and is not
    // followed. A stage already named by openForWriting is kept; only an unnamed one is filled in.
    auto opened = openForWriting(entry->found.directory, entry->found.name, access, O_NOFOLLOW);
    if (opened) return opened;
    HostRefusal refused = opened.refusal();
    if (refused.stage == HostStage::Unnamed) refused.stage = HostStage::OpenInPlace;
    return refused;
}

HostResult<FileHandle> PosixReplaceHost::makeNewFile(PlaceId place) {
    Held* entry = held(place);
    if (entry == nullptr) return HostFailure::OtherDiskFailure;
    const Found& found = entry->found;
    // Over an old file, private until the old file's permissions are given
    // to it; else as any new file, umask and default access list and all.
    const mode_t mode = found.kind == PlaceKind::Regular ? kPrivateMode : kNewFileMode;
    // For "notes.txt" and process 4242 the names tried are ".notes.txt.4242-0.tmp",
    // ".notes.txt.4242-1.tmp" and so on. They lie in the target's own directory because a rename
    // cannot cross file systems.
    const std::string stem = "." + found.name + "." + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < kMaxNewNames; ++attempt) {
        const std::string name = stem + std::to_string(attempt) + ".tmp";
        const int fd = resumed([&] {
            // O_EXCL makes the call fail if anything has the name, even a dangling link, so an
            // existing file is never opened or emptied. A taken name only moves on to the next
            // number.
            return ::openat(found.directory, name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        });
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return refusal(HostStage::MakeNew);
        struct stat info {};
        if (resumed([&] { return ::fstat(fd, &info); }) != 0) {
            const HostRefusal refused = refusal(HostStage::MakeNew);
            ::close(fd);
            resumed([&] { return ::unlinkat(found.directory, name.c_str(), 0); });
            return refused;
        }
        // The name tells release what to remove, and device and inode let openNewFile and
        // putInPlace recognise the file. The handle itself belongs to the caller.
        entry->newName = name;
        entry->newDevice = info.st_dev;
        entry->newInode = info.st_ino;
        return fd;
    }
    return HostRefusal{HostFailure::AlreadyExists, HostStage::MakeNew,
                       "every name tried for it is taken"};
}

HostResult<FileHandle> PosixReplaceHost::openNewFile(PlaceId place, FileAccess access) {
    Held* entry = held(place);
    // An empty name means that no new file was made, or that it has already been put in place.
    if (entry == nullptr || entry->newName.empty()) return HostFailure::OtherDiskFailure;
    const int mode = access == FileAccess::WriteOnly ? O_WRONLY : O_RDWR;
    const int fd = resumed([&] {
        return ::openat(entry->found.directory, entry->newName.c_str(),
                        mode | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    });
    if (fd < 0) return refusal(HostStage::OpenNew);
    struct stat info {};
    if (resumed([&] { return ::fstat(fd, &info); }) != 0) {
        const HostRefusal refused = refusal(HostStage::OpenNew);
        ::close(fd);
        return refused;
    }
    // The name may have been given to another file since makeNewFile, so the file opened is
    // compared with the one made before it is handed out.
    if (!sameFile(info, entry->newDevice, entry->newInode)) {
        ::close(fd);
        return ruleRefusal(HostStage::OpenNew, "another file is under the new file's name");
    }
    return fd;
}

HostStatus PosixReplaceHost::keepAttributes(PlaceId place, FileHandle handle) {
    Held* entry = held(place);
    if (entry == nullptr) return HostFailure::OtherDiskFailure;
    // There was no regular file to replace, so the new one keeps the mode and owner it was made
    // with.
    if (entry->old < 0) return Done{};
    const struct stat& was = entry->found.info;
    struct stat now {};
    if (resumed([&] { return ::fstat(handle, &now); }) != 0)
        return refusal(HostStage::KeepAttributes);
    // The owner first: a change of owner clears the set-user and set-group bits.
    if (const auto owned = copyOwner(handle, was, now); !owned) return owned;
    // Ends the private mode 0600 given by makeNewFile. The access list follows, since setting one
    // may rewrite the group bits of the mode.
    if (resumed([&] { return ::fchmod(handle, was.st_mode & kPermissionBits); }) != 0 &&
        !isUnsupported(errno)) {
        return refusal(HostStage::KeepAttributes);
    }
    if (const auto listed = copyAccessList(entry->old, handle); !listed) return listed;
    return copyUserAttributes(entry->old, handle);
}

// Renamed only if the new name still holds the file made: nothing put there
// since is put in the old file's place.
HostStatus PosixReplaceHost::putInPlace(PlaceId place) {
    Held* entry = held(place);
    if (entry == nullptr || entry->newName.empty()) return HostFailure::OtherDiskFailure;
    const Found& found = entry->found;
    struct stat info {};
    if (resumed([&] {
            return ::fstatat(found.directory, entry->newName.c_str(), &info, AT_SYMLINK_NOFOLLOW);
        }) != 0) {
        return refusal(HostStage::Rename);
    }
    if (!sameFile(info, entry->newDevice, entry->newInode)) {
        return ruleRefusal(HostStage::Rename, "another file is under the new file's name");
    }
    // The rename swaps the file under the name in one step: whoever opens it finds the old file or
    // the new one, never a missing or half-written one.
    if (resumed([&] {
            return ::renameat(found.directory, entry->newName.c_str(), found.directory,
                              found.name.c_str());
        }) != 0) {
        return refusal(HostStage::Rename);
    }
    // The temporary name no longer exists, and with it cleared release has nothing to remove.
    entry->newName.clear();
    return Done{};
}

HostStatus PosixReplaceHost::flushDirectory(PlaceId place) {
    Held* entry = held(place);
    if (entry == nullptr) return HostFailure::OtherDiskFailure;
    // The held handle may be one that only names the directory, and such a handle cannot be
    // flushed, so the directory is opened again for reading.
    const int fd = resumed(
        [&] { return ::openat(entry->found.directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return refusal(HostStage::FlushDirectory);
    // A file system that cannot flush a directory says so: nothing to do.
    const bool synced = resumed([&] { return ::fsync(fd); }) == 0 || errno == EINVAL ||
                        errno == ENOSYS || errno == ENOTSUP || errno == EOPNOTSUPP;
    // Built before the close, which could change errno.
    const HostRefusal refused = synced ? HostRefusal{} : refusal(HostStage::FlushDirectory);
    ::close(fd);
    if (!synced) return refused;
    return Done{};
}

void PosixReplaceHost::release(PlaceId place) {
    Held* entry = held(place);
    if (entry == nullptr) return;
    // The removal needs the directory's descriptor, so it comes before closeFound. A name is still
    // set only if the file was never renamed into place.
    if (!entry->newName.empty())
        resumed([&] { return ::unlinkat(entry->found.directory, entry->newName.c_str(), 0); });
    if (entry->old >= 0) ::close(entry->old);
    closeFound(entry->found);
    entry->live = false;
}

// Three outcomes: an empty optional when there is no such file, the bytes when there is one, and a
// refusal when it cannot be read. A device or pipe counts as a file with no bytes, a directory as
// a refusal.
HostResult<std::optional<std::string>> PosixReplaceHost::readDoorFile(const std::string& name) {
    auto found = follow(name);
    if (!found) return found.refusal();
    Found place = *found;
    const auto give = [&](HostResult<std::optional<std::string>> result) {
        closeFound(place);
        return result;
    };
    if (place.kind == PlaceKind::Missing) return give(std::optional<std::string>{});
    // A device or a pipe under the name holds no lines; nothing is opened.
    if (place.kind == PlaceKind::Other) {
        if (S_ISDIR(place.info.st_mode)) return give(refusalOfErrno(EISDIR, HostStage::Read));
        return give(std::optional<std::string>{std::string()});
    }
    // O_NONBLOCK keeps the open from waiting if a pipe has taken the name since the look; the
    // check of the opened file then refuses it.
    const int fd = resumed([&] {
        return ::openat(place.directory, place.name.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    });
    // The file was removed between the look and the open, which counts as missing.
    if (fd < 0 && errno == ENOENT) return give(std::optional<std::string>{});
    if (fd < 0) return give(refusal(HostStage::Read));
    struct stat info {};
    if (resumed([&] { return ::fstat(fd, &info); }) != 0) {
        const HostRefusal refused = refusal(HostStage::Read);
        ::close(fd);
        return give(refused);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return give(ruleRefusal(HostStage::Read, "it is not a regular file"));
    }
    std::string bytes;
    std::vector<char> chunk(4096);
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const HostRefusal refused = refusal(HostStage::Read);
            ::close(fd);
            return give(refused);
        }
        if (got == 0) break;
        bytes.append(chunk.data(), static_cast<std::size_t>(got));
        // Tested after each chunk of up to 4096 bytes, so memory use stays bounded even if the
        // file grows while it is read. A file of exactly kMaxDoorFileBytes is still accepted.
        if (bytes.size() > kMaxDoorFileBytes) {
            ::close(fd);
            return give(ruleRefusal(HostStage::Read, "it is larger than any door file"));
        }
    }
    ::close(fd);
    return give(std::optional<std::string>{std::move(bytes)});
}

}  // namespace tav
