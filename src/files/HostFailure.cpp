#include "files/HostFailure.h"

#include <array>

#include "base/RuntimeError.h"

namespace tav {

namespace {

using K = HostFailure;

struct KindNumber {
    HostFailure kind;
    std::uint16_t number;
};

// Disk-level failures raise the same number whatever step met them, and so
// does a name the system cannot be given.
constexpr std::array kDiskLevel{
    KindNumber{K::BadName, err::kBadFileNameOrNumber},
    KindNumber{K::WriteProtected, err::kPermissionDenied},
    KindNumber{K::DriveNotReady, err::kDiskNotReady},
    KindNumber{K::UnknownMedium, err::kDiskMediaError},
    KindNumber{K::WriteFault, err::kDeviceFault},
    KindNumber{K::InvalidUnit, err::kDeviceUnavailable},
    KindNumber{K::SharingViolation, err::kPermissionDenied},
    KindNumber{K::OtherDiskFailure, err::kDeviceIoError},
};

// Every other refusal: the kinds a step names, then the number for any other
// refusal at that step, for output and for append.
struct StepRow {
    FileStep step;
    std::array<KindNumber, 3> named;
    std::size_t namedCount;
    std::uint16_t otherForOutput;
    std::uint16_t otherForAppend;
};

constexpr KindNumber kNone{K::OtherDiskFailure, 0};

constexpr std::array kStepRows{
    StepRow{FileStep::FirstOpen,
            {KindNumber{K::PathNotFound, err::kPathNotFound},
             KindNumber{K::AccessDenied, err::kPathFileAccessError}, kNone},
            2,
            err::kTooManyFiles,
            err::kPathFileAccessError},
    StepRow{FileStep::Create,
            {KindNumber{K::NoSpace, err::kTooManyFiles},
             KindNumber{K::AccessDenied, err::kPathFileAccessError},
             KindNumber{K::NotFound, err::kFileNotFound}},
            3,
            err::kTooManyFiles,
            err::kPathFileAccessError},
    StepRow{FileStep::Reopen,
            {KindNumber{K::NotFound, err::kFileNotFound},
             KindNumber{K::AccessDenied, err::kPathFileAccessError}, kNone},
            2,
            err::kTooManyFiles,
            err::kPathFileAccessError},
    StepRow{
        FileStep::Position, {kNone, kNone, kNone}, 0, err::kBadRecordNumber, err::kBadRecordNumber},
    StepRow{
        FileStep::ReadTail,
        {KindNumber{K::ShortWrite, err::kDiskFull}, KindNumber{K::NoSpace, err::kDiskFull}, kNone},
        2,
        err::kPathFileAccessError,
        err::kPathFileAccessError},
    StepRow{
        FileStep::WriteOut,
        {KindNumber{K::ShortWrite, err::kDiskFull}, KindNumber{K::NoSpace, err::kDiskFull}, kNone},
        2,
        err::kPathFileAccessError,
        err::kPathFileAccessError},
    StepRow{
        FileStep::Close,
        {KindNumber{K::ShortWrite, err::kDiskFull}, KindNumber{K::NoSpace, err::kDiskFull}, kNone},
        2,
        err::kPathFileAccessError,
        err::kPathFileAccessError},
    // The new file is complete; only its name or its directory's record is
    // refused. Access is the file's error; anything else is the device's.
    StepRow{FileStep::Replace,
            {KindNumber{K::AccessDenied, err::kPathFileAccessError},
             KindNumber{K::NoSpace, err::kDiskFull}, kNone},
            2,
            err::kDeviceIoError,
            err::kDeviceIoError},
};

}  // namespace

std::uint16_t errorNumberFor(FileStep step, OpenMode mode, HostFailure kind) {
    for (const auto& entry : kDiskLevel) {
        if (entry.kind == kind) return entry.number;
    }
    for (const auto& row : kStepRows) {
        if (row.step != step) continue;
        for (std::size_t i = 0; i < row.namedCount; ++i) {
            if (row.named[i].kind == kind) return row.named[i].number;
        }
        return mode == OpenMode::Output ? row.otherForOutput : row.otherForAppend;
    }
    return err::kDeviceIoError;
}

}  // namespace tav
