// The steps of a whole replacement on the real file system: an exclusive
// create that never goes through a name already there, a reopen that refuses
// a file put in its place, the old file's permissions, and the rename.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/ScratchDirectory.h"
#include "posix/PosixFileHost.h"

namespace tav {
namespace {

std::string modeOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "absent";
    return std::to_string(info.st_mode & 07777);
}

TEST(PosixReplace, TheTemporaryFileIsNewAndTheRunningUsersAlone) {
    test::ScratchDirectory scratch("tav-replace");
    ASSERT_TRUE(scratch.made());
    PosixFileHost host;
    const std::string dir = scratch.path().string();
    ASSERT_EQ(::symlink((dir + "/victim").c_str(), (dir + "/link").c_str()), 0);
    std::ofstream(dir + "/taken") << "x";
    EXPECT_EQ(host.createExclusive(dir + "/taken").failure(), HostFailure::AlreadyExists);
    EXPECT_EQ(host.createExclusive(dir + "/link").failure(), HostFailure::AlreadyExists);
    EXPECT_EQ(modeOf(dir + "/victim"), "absent");

    const auto created = host.createExclusive(dir + "/new");
    ASSERT_TRUE(created);
    EXPECT_EQ(modeOf(dir + "/new"), std::to_string(0600));
    const auto again = host.reopenCreated(dir + "/new", *created, FileAccess::ReadWrite);
    ASSERT_TRUE(again);
    EXPECT_TRUE(host.close(*again));

    // Something else put under the name: neither a file nor a link is taken.
    ASSERT_EQ(::rename((dir + "/taken").c_str(), (dir + "/new").c_str()), 0);
    EXPECT_EQ(host.reopenCreated(dir + "/new", *created, FileAccess::WriteOnly).failure(),
              HostFailure::AccessDenied);
    ASSERT_EQ(::unlink((dir + "/new").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/victim").c_str(), (dir + "/new").c_str()), 0);
    EXPECT_FALSE(host.reopenCreated(dir + "/new", *created, FileAccess::WriteOnly));
    EXPECT_EQ(modeOf(dir + "/victim"), "absent");
    EXPECT_TRUE(host.close(*created));
}

TEST(PosixReplace, TheNewFileTakesTheOldOnesPlaceAndPermissions) {
    test::ScratchDirectory scratch("tav-replace");
    ASSERT_TRUE(scratch.made());
    PosixFileHost host;
    const std::string dir = scratch.path().string();
    std::ofstream(dir + "/TAV.DAT") << "old";
    ASSERT_EQ(::chmod((dir + "/TAV.DAT").c_str(), 0640), 0);
    const auto old = host.inspect(dir + "/TAV.DAT");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->kind, EntryKind::Regular);
    EXPECT_EQ(old->permissions, 0640u);
    EXPECT_EQ(host.inspect(dir + "/missing")->kind, EntryKind::Missing);
    EXPECT_EQ(host.inspect(dir)->kind, EntryKind::Directory);

    const auto created = host.createExclusive(dir + "/.TAV.DAT.tmp");
    ASSERT_TRUE(created);
    ASSERT_EQ(::write(*created, "new", 3), 3);
    EXPECT_TRUE(host.setPermissions(*created, &*old));
    EXPECT_TRUE(host.sync(*created));
    EXPECT_TRUE(host.rename(dir + "/.TAV.DAT.tmp", dir + "/TAV.DAT"));
    EXPECT_TRUE(host.close(*created));
    EXPECT_TRUE(host.syncDirectory(dir));
    std::ifstream in(dir + "/TAV.DAT");
    std::string bytes;
    in >> bytes;
    EXPECT_EQ(bytes, "new");
    EXPECT_EQ(modeOf(dir + "/TAV.DAT"), std::to_string(0640));
    EXPECT_EQ(modeOf(dir + "/.TAV.DAT.tmp"), "absent");
    EXPECT_FALSE(host.remove(dir + "/.TAV.DAT.tmp"));
}

TEST(PosixReplace, AFileSizeLimitIsAFullDisk) {
    EXPECT_EQ(failureOfErrno(EFBIG), HostFailure::NoSpace);
}

}  // namespace
}  // namespace tav
