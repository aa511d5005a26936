// The POSIX host's sorting of errno values into failure kinds.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "posix/PosixFileHost.h"

namespace tav {
namespace {

// Checks how failureOfErrno turns errno values into HostFailure kinds, by handing it the numbers
// directly instead of provoking real errors. A table covers the values whose kind follows from the
// number alone. ENOENT is tested apart with a path, because the one number stands for a missing
// file and for a missing directory.
struct ErrnoCase {
    int error;
    HostFailure kind;
};

const ErrnoCase kErrnoCases[] = {
    {ENOTDIR, HostFailure::PathNotFound},     {EACCES, HostFailure::AccessDenied},
    {EPERM, HostFailure::AccessDenied},       {EISDIR, HostFailure::AccessDenied},
    {EAGAIN, HostFailure::SharingViolation},  {EBUSY, HostFailure::SharingViolation},
    {ETXTBSY, HostFailure::SharingViolation}, {EROFS, HostFailure::WriteProtected},
    {ENOSPC, HostFailure::NoSpace},           {EDQUOT, HostFailure::NoSpace},
    {EMFILE, HostFailure::NoFreeHandle},      {ENFILE, HostFailure::NoFreeHandle},
    {ENOMEDIUM, HostFailure::DriveNotReady},  {EMEDIUMTYPE, HostFailure::UnknownMedium},
    {ENXIO, HostFailure::InvalidUnit},        {ENODEV, HostFailure::InvalidUnit},
    {EIO, HostFailure::OtherDiskFailure},     {EINVAL, HostFailure::NotPossible},
};

TEST(PosixFileHostErrno, EachErrnoHasItsKind) {
    for (const auto& c : kErrnoCases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(failureOfErrno(c.error), c.kind);
    }
}

TEST(PosixFileHostErrno, MissingFileTellsAMissingDirectoryApart) {
    const auto temp = std::filesystem::temp_directory_path().string();
    // Both calls pass the same errno, so the difference must come from the path: temp exists,
    // tav-no-such-dir must not.
    EXPECT_EQ(failureOfErrno(ENOENT, temp + "/tav-no-such-file"), HostFailure::NotFound);
    EXPECT_EQ(failureOfErrno(ENOENT, temp + "/tav-no-such-dir/TAV.DAT"), HostFailure::PathNotFound);
}

}  // namespace
}  // namespace tav
