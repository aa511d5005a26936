// The whole replacement on the real file system: the rule for links and
// second names, the new file made beside the old one and checked before each
// use, what it takes over from the old file, and every step done through the
// directory opened at the start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "base/RuntimeError.h"
#include "files/ScratchDirectory.h"
#include "files/SeqFile.h"
#include "files/WholeFileHost.h"
#include "posix/PosixFileHost.h"
#include "posix/PosixReplaceHost.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

// Checks the replacement of a file at two levels. The rule tests call mayFollowLink and mayReplace
// on made-up owners and modes, so they touch no disk. The others work in a scratch directory:
// findPlace yields a place id, makeNewFile and openNewFile work on the hidden file beside the old
// one, putInPlace swaps it in, and release gives the id back. writeDoorFile drives a replacement
// from above through WholeFileHost and SeqFile, from replaceWhole over the lines to commit, or to
// discard on an error.
constexpr std::uint32_t kRoot = 0;
constexpr std::uint32_t kOther = 65534;
constexpr std::uint32_t kSysop = 1000;

struct RuleCase {
    const char* title;
    std::uint32_t user;
    Ownership directory;
    Ownership entry;  // the link, or the file with a second name
    // The expected answer; in the second-name test it says whether the file may be replaced, not
    // whether a link is followed.
    bool followed;
};

// A link is followed only where the running user could have made it.
TEST(PosixReplaceRule, ALinkIsFollowedOnlyWhereTheUserCouldHaveMadeIt) {
    const Ownership rootsPrivate{kRoot, 0755};
    const Ownership rootsWorldWritable{kRoot, 0777};
    // The sticky bit stops others from deleting entries they don't own, but not from making new
    // ones, so links can be planted here as in the 0777 directory.
    const Ownership rootsSticky{kRoot, 01777};
    const Ownership rootsGroupWritable{kRoot, 0775};
    const Ownership othersPrivate{kOther, 0755};
    const Ownership sysopsPrivate{kSysop, 0700};
    // In these rows a link owned by the running user or by root passes whatever the directory.
    // Another user's link passes once: in root's 0755 directory with root running, where nobody
    // else may write. The directory's owner counts as well as its mode: run as root, the same link
    // in kOther's 0755 directory is refused.
    const std::vector<RuleCase> cases{
        {"root's own link in root's private directory", kRoot, rootsPrivate, {kRoot}, true},
        {"another's link in root's private directory", kRoot, rootsPrivate, {kOther}, true},
        {"another's link in a world-writable directory",
         kRoot,
         rootsWorldWritable,
         {kOther},
         false},
        {"another's link in a sticky world-writable directory",
         kRoot,
         rootsSticky,
         {kOther},
         false},
        {"another's link in a group-writable directory",
         kRoot,
         rootsGroupWritable,
         {kOther},
         false},
        {"root's link in a world-writable directory", kRoot, rootsWorldWritable, {kRoot}, true},
        {"the directory owner's link in their own directory, run as root",
         kRoot,
         othersPrivate,
         {kOther},
         false},
        {"the sysop's link in the directory owner's directory",
         kSysop,
         othersPrivate,
         {kSysop},
         true},
        {"root's link in the sysop's private directory", kSysop, sysopsPrivate, {kRoot}, true},
        {"the directory owner's link, run as the sysop", kSysop, othersPrivate, {kOther}, false},
        {"the sysop's link in a shared directory", kSysop, rootsWorldWritable, {kSysop}, true},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(mayFollowLink(c.entry, c.directory, c.user), c.followed);
    }
}

// A second name keeps its rule: where others may write, only the user's own
// file, and never the superuser's.
TEST(PosixReplaceRule, ASecondNameIsReplacedOnlyWhereNobodyElseCouldHaveMadeIt) {
    const Ownership rootsPrivate{kRoot, 0755};
    const Ownership rootsWorldWritable{kRoot, 0777};
    const Ownership othersPrivate{kOther, 0755};
    const Ownership sysopsPrivate{kSysop, 0755};
    // The third number of an entry is its count of names. With 1, even another's file in a 0777
    // directory passes. With 2, root is held to more than the sysop: in the 0777 directory the
    // sysop's own file passes and root's own is refused, because somebody else may have given
    // root's file that second name.
    const std::vector<RuleCase> cases{
        {"one name, anywhere", kRoot, rootsWorldWritable, {kOther, 0644, 1}, true},
        {"root's file in another's directory", kRoot, othersPrivate, {kRoot, 0644, 2}, false},
        {"root's file in a world-writable directory",
         kRoot,
         rootsWorldWritable,
         {kRoot, 0644, 2},
         false},
        {"root's file in root's private directory", kRoot, rootsPrivate, {kRoot, 0644, 2}, true},
        {"the sysop's own file in their directory", kSysop, sysopsPrivate, {kSysop, 0644, 2}, true},
        {"the sysop's own file in a shared one",
         kSysop,
         rootsWorldWritable,
         {kSysop, 0644, 2},
         true},
        {"another's file in a shared one", kSysop, rootsWorldWritable, {kOther, 0644, 2}, false},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(mayReplace(c.entry, c.directory, c.user), c.followed);
    }
}

// lstat looks at the name itself, so a dangling link counts as present. The bits come back in
// decimal, 0640 as "416", which is why expected values go through std::to_string too. Any lstat
// failure reads as absent.
std::string modeOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "absent";
    return std::to_string(info.st_mode & 07777);
}

std::optional<std::string> bytesOf(const std::string& path) {
    if (!fs::is_regular_file(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The mask belongs to the whole process, so the destructor puts the earlier one back even when an
// ASSERT leaves the test early.
struct Umask {
    mode_t previous;
    explicit Umask(mode_t mask) : previous(::umask(mask)) {}
    ~Umask() { ::umask(previous); }
};

TEST(PosixReplace, TheNewFileIsPrivateOverAnOldOneAndAsAnyNewFileElse) {
    test::ScratchDirectory scratch("tav-replace");
    ASSERT_TRUE(scratch.made());
    const Umask mask(022);
    PosixReplaceHost host;
    std::ofstream("OLD") << "old";
    const auto over = host.findPlace("OLD");
    ASSERT_TRUE(over);
    EXPECT_EQ(over->kind, PlaceKind::Regular);
    const auto fresh = host.findPlace("NEW");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->kind, PlaceKind::Missing);
    const auto overFile = host.makeNewFile(over->id);
    const auto freshFile = host.makeNewFile(fresh->id);
    ASSERT_TRUE(overFile && freshFile);
    const std::string pid = std::to_string(::getpid());
    // Under mask 022 OLD itself has 0644, so 0600 here shows that the new file starts private and
    // not with the old file's bits. With nothing to replace, the usual 0666 less 022 gives 0644.
    EXPECT_EQ(modeOf(".OLD." + pid + "-0.tmp"), std::to_string(0600));
    EXPECT_EQ(modeOf(".NEW." + pid + "-0.tmp"), std::to_string(0644));
    ::close(*overFile);
    ::close(*freshFile);
    // Release without putInPlace drops the new file and leaves the old one alone.
    host.release(over->id);
    host.release(fresh->id);
    EXPECT_EQ(modeOf(".OLD." + pid + "-0.tmp"), "absent");
    EXPECT_EQ(modeOf(".NEW." + pid + "-0.tmp"), "absent");
    EXPECT_EQ(bytesOf("OLD"), "old");
}

// Something else put under the new file's name: neither a file nor a link is
// opened for a line, nor put in the old file's place.
TEST(PosixReplace, AFilePutUnderTheNewNameIsNeverTakenForIt) {
    test::ScratchDirectory scratch("tav-replace");
    ASSERT_TRUE(scratch.made());
    PosixReplaceHost host;
    std::ofstream("TAV.DAT") << "old";
    std::ofstream("other") << "other";
    const auto place = host.findPlace("TAV.DAT");
    ASSERT_TRUE(place);
    const auto made = host.makeNewFile(place->id);
    ASSERT_TRUE(made);
    const std::string temporary = ".TAV.DAT." + std::to_string(::getpid()) + "-0.tmp";
    // A first reopen of the untouched new file succeeds, so the refusals below come from the
    // swapped entry and not from reopening as such.
    const auto again = host.openNewFile(place->id, FileAccess::ReadWrite);
    ASSERT_TRUE(again);
    ::close(*again);

    // rename puts a different regular file under the same name, which a check by name or by file
    // type wouldn't notice.
    ASSERT_EQ(::rename("other", temporary.c_str()), 0);
    EXPECT_EQ(host.openNewFile(place->id, FileAccess::WriteOnly).failure(),
              HostFailure::AccessDenied);
    EXPECT_EQ(host.putInPlace(place->id).failure(), HostFailure::AccessDenied);
    ASSERT_EQ(::unlink(temporary.c_str()), 0);
    // The link points at nothing, so an open that followed it and could create would leave a file
    // called victim; the check for its absence catches that.
    ASSERT_EQ(::symlink("victim", temporary.c_str()), 0);
    EXPECT_FALSE(host.openNewFile(place->id, FileAccess::WriteOnly));
    EXPECT_FALSE(host.putInPlace(place->id));
    EXPECT_EQ(modeOf("victim"), "absent");
    EXPECT_EQ(bytesOf("TAV.DAT"), "old");
    ::close(*made);
    host.release(place->id);
}

// The lines of a door file written through the seams as the program does.
std::optional<std::uint16_t> writeDoorFile(WholeFileHost& whole, SeqFile& files,
                                           const std::function<void(int)>& afterLine = {}) {
    const std::vector<Text> lines{"ONE", "TWO", "THREE"};
    try {
        whole.replaceWhole("TAV.DAT");
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The first line opens for output and the others append, with a close after each, so
            // the file is opened anew for each line.
            if (i == 0) {
                files.openOutput("TAV.DAT", 1);
            } else {
                files.openAppend("TAV.DAT", 1);
            }
            files.printLine(1, lines[i]);
            files.closeAll();
            if (afterLine) afterLine(static_cast<int>(i) + 1);
        }
        whole.commit();
    } catch (const RuntimeError& error) {
        // Reached also when commit itself raises, as it stands inside the try.
        whole.discard();
        return error.code();
    }
    return std::nullopt;
}

// The directory renamed between two lines, and another put under its old
// name: the lines go on in the directory the run started in.
TEST(PosixReplace, TheDirectoryMovedDuringTheRunChangesNothingOutsideIt) {
    test::ScratchDirectory scratch("tav-replace");
    ASSERT_TRUE(scratch.made());
    fs::create_directory("door");
    const std::string door = fs::absolute("door").string();
    fs::current_path(door);
    std::ofstream("TAV.DAT") << "old";
    PosixFileHost files;
    PosixReplaceHost replace;
    WholeFileHost whole(files, replace);
    SeqFile seq(whole);
    // Fires after ONE is written and closed, so TWO and THREE are appended and the commit is made
    // with the path already leading to a different directory.
    const auto code = writeDoorFile(whole, seq, [&](int line) {
        if (line != 1) return;
        // The process stays in the moved directory, because its current directory follows the
        // directory and not the path. The absolute name therefore reaches the new one at the old
        // place.
        fs::rename(door, door + "-moved");
        fs::create_directory(door);
        std::ofstream(door + "/TAV.DAT") << "someone else's";
    });
    fs::current_path(scratch.path());
    EXPECT_EQ(code, std::nullopt);
    EXPECT_EQ(bytesOf("door-moved/TAV.DAT"), "ONE\r\nTWO\r\nTHREE\r\n");
    EXPECT_EQ(bytesOf("door/TAV.DAT"), "someone else's");
    // An empty listing would let the loop below pass without checking anything. The loop then
    // looks for hidden temporary files left behind.
    EXPECT_EQ(fs::directory_iterator("door-moved") == fs::directory_iterator(), false);
    for (const auto& entry : fs::directory_iterator("door-moved")) {
        EXPECT_EQ(entry.path().filename().string().front() == '.', false) << entry.path();
    }
}

// A path longer than the system takes in one piece: every step is relative.
TEST(PosixReplace, ADirectoryFourKilobytesDeepWorks) {
    test::ScratchDirectory scratch("tav-replace");
    ASSERT_TRUE(scratch.made());
    const std::string level(200, 'd');
    // Each round adds 201 bytes, a separator and a 200-byte name, which is within the usual 255
    // for one name. The loop ends past Linux's 4096-byte path limit, so an absolute name for
    // TAV.DAT could not be passed to a single call.
    while (fs::current_path().string().size() < 4200) {
        fs::create_directory(level);
        fs::current_path(level);
    }
    std::ofstream("TAV.DAT") << "old";
    // 0640 differs from the 0600 a replacement starts with, so finding it at the end shows that
    // the bits were carried over.
    ASSERT_EQ(::chmod("TAV.DAT", 0640), 0);
    PosixFileHost files;
    PosixReplaceHost replace;
    WholeFileHost whole(files, replace);
    SeqFile seq(whole);
    EXPECT_EQ(writeDoorFile(whole, seq), std::nullopt);
    EXPECT_EQ(bytesOf("TAV.DAT"), "ONE\r\nTWO\r\nTHREE\r\n");
    EXPECT_EQ(modeOf("TAV.DAT"), std::to_string(0640));
    fs::current_path(scratch.path());
}

// What the old file had goes to the new one: its permission bits, its access
// list and its attributes in the user's namespace.
TEST(PosixReplace, TheNewFileKeepsTheOldOnesAccessListAndAttributes) {
    test::ScratchDirectory scratch("tav-replace");
    ASSERT_TRUE(scratch.made());
    std::ofstream("TAV.DAT") << "old";
    ASSERT_EQ(::chmod("TAV.DAT", 0640), 0);
    if (::setxattr("TAV.DAT", "user.door", "kept", 4, 0) != 0) {
        GTEST_SKIP() << "this file system keeps no user attributes";
    }
    // An access list granting user 65534 reading, in the system's own form.
    const unsigned char acl[] = {2,    0,    0,    0,    1,    0,    6,    0,    0xff, 0xff, 0xff,
                                 0xff, 2,    0,    4,    0,    0xfe, 0xff, 0,    0,    4,    0,
                                 4,    0,    0xff, 0xff, 0xff, 0xff, 0x10, 0,    4,    0,    0xff,
                                 0xff, 0xff, 0xff, 0x20, 0,    0,    0,    0xff, 0xff, 0xff, 0xff};
    // A file system may take user attributes but no access lists. Then just that comparison is
    // left out and the rest of the test still counts.
    const bool aclKept = ::setxattr("TAV.DAT", "system.posix_acl_access", acl, sizeof acl, 0) == 0;
    PosixFileHost files;
    PosixReplaceHost replace;
    WholeFileHost whole(files, replace);
    SeqFile seq(whole);
    EXPECT_EQ(writeDoorFile(whole, seq), std::nullopt);
    EXPECT_EQ(bytesOf("TAV.DAT"), "ONE\r\nTWO\r\nTHREE\r\n");
    char value[16] = {};
    EXPECT_EQ(::getxattr("TAV.DAT", "user.door", value, sizeof value), 4);
    EXPECT_EQ(std::string(value), "kept");
    if (aclKept) {
        unsigned char got[64] = {};
        const ssize_t size = ::getxattr("TAV.DAT", "system.posix_acl_access", got, sizeof got);
        ASSERT_EQ(size, static_cast<ssize_t>(sizeof acl));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(got), sizeof acl),
                  std::string(reinterpret_cast<const char*>(acl), sizeof acl));
    }
    EXPECT_EQ(modeOf("TAV.DAT"), std::to_string(0640));
}

// Every link on the way to a link's target is checked too: one planted by
// another user in a directory others may write to is refused, root's own
// (a system's links) is followed.
TEST(PosixReplace, ALinkOnTheWayIsCheckedAsTheNameIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to own links as another user";
    test::ScratchDirectory scratch("tav-replace");
    ASSERT_TRUE(scratch.made());
    fs::create_directory("real");
    std::ofstream("real/TAV.DAT") << "old";
    fs::create_directory("shared");
    ASSERT_EQ(::chmod("shared", 0777), 0);
    // Link text is read from the directory holding the link, so the way goes from TAV.DAT to
    // shared/hop and ends at real/TAV.DAT. The outer link belongs to root, who runs the test, so
    // the result hangs on hop's owner.
    ASSERT_EQ(::symlink("../real", "shared/hop"), 0);
    ASSERT_EQ(::symlink("shared/hop/TAV.DAT", "TAV.DAT"), 0);
    for (const auto& [owner, followed] : {std::pair{kOther, false}, std::pair{kRoot, true}}) {
        SCOPED_TRACE(owner);
        ASSERT_EQ(::lchown("shared/hop", owner, owner), 0);
        PosixReplaceHost host;
        const auto place = host.findPlace("TAV.DAT");
        ASSERT_EQ(static_cast<bool>(place), followed);
        if (followed) {
            EXPECT_EQ(place->kind, PlaceKind::Regular);
            host.release(place->id);
        } else {
            EXPECT_EQ(place.failure(), HostFailure::AccessDenied);
            EXPECT_EQ(place.refusal().stage, HostStage::LinkRefused);
        }
    }
    EXPECT_EQ(bytesOf("real/TAV.DAT"), "old");
}

// The result has two layers: the outer one fails when the host is refused, the inner one is empty
// when there is no file. A missing name and a link to a missing target both count as no file,
// while a directory is a failure at the Read stage.
TEST(PosixReplace, ADoorFileIsReadThroughTheSameRule) {
    test::ScratchDirectory scratch("tav-replace");
    ASSERT_TRUE(scratch.made());
    PosixReplaceHost host;
    EXPECT_EQ(*host.readDoorFile("TAV.DAT"), std::nullopt);
    std::ofstream("real") << "A\r\nB\r\n";
    ASSERT_EQ(::symlink("real", "TAV.DAT"), 0);
    EXPECT_EQ(*host.readDoorFile("TAV.DAT"), "A\r\nB\r\n");
    ASSERT_EQ(::symlink("missing", "TAV.CFG"), 0);
    EXPECT_EQ(*host.readDoorFile("TAV.CFG"), std::nullopt);
    fs::create_directory("DIR");
    const auto directory = host.readDoorFile("DIR");
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.refusal().stage, HostStage::Read);
}

}  // namespace
}  // namespace tav
