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

// Disk-level failures raise the same number whatever step met them.
constexpr std::array diskLevel{
    KindNumber{K::WriteProtected, err::PermissionDenied},
    KindNumber{K::DriveNotReady, err::DiskNotReady},
    KindNumber{K::UnknownMedium, err::DiskMediaError},
    KindNumber{K::WriteFault, err::DeviceFault},
    KindNumber{K::InvalidUnit, err::DeviceUnavailable},
    KindNumber{K::SharingViolation, err::PermissionDenied},
    KindNumber{K::OtherDiskFailure, err::DeviceIoError},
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

constexpr KindNumber none{K::OtherDiskFailure, 0};

constexpr std::array stepRows{
    StepRow{FileStep::FirstOpen,
            {KindNumber{K::PathNotFound, err::PathNotFound},
             KindNumber{K::AccessDenied, err::PathFileAccessError}, none},
            2, err::TooManyFiles, err::PathFileAccessError},
    StepRow{FileStep::Create,
            {KindNumber{K::NoSpace, err::TooManyFiles},
             KindNumber{K::AccessDenied, err::PathFileAccessError},
             KindNumber{K::NotFound, err::FileNotFound}},
            3, err::TooManyFiles, err::PathFileAccessError},
    StepRow{FileStep::Reopen,
            {KindNumber{K::NotFound, err::FileNotFound},
             KindNumber{K::AccessDenied, err::PathFileAccessError}, none},
            2, err::TooManyFiles, err::PathFileAccessError},
    StepRow{FileStep::Position, {none, none, none}, 0, err::BadRecordNumber,
            err::BadRecordNumber},
    StepRow{FileStep::ReadTail,
            {KindNumber{K::ShortWrite, err::DiskFull}, KindNumber{K::NoSpace, err::DiskFull},
             none},
            2, err::PathFileAccessError, err::PathFileAccessError},
    StepRow{FileStep::WriteOut,
            {KindNumber{K::ShortWrite, err::DiskFull}, KindNumber{K::NoSpace, err::DiskFull},
             none},
            2, err::PathFileAccessError, err::PathFileAccessError},
    StepRow{FileStep::Close,
            {KindNumber{K::ShortWrite, err::DiskFull}, KindNumber{K::NoSpace, err::DiskFull},
             none},
            2, err::PathFileAccessError, err::PathFileAccessError},
};

}  // namespace

std::uint16_t errorNumberFor(FileStep step, OpenMode mode, HostFailure kind) {
    for (const auto& entry : diskLevel) {
        if (entry.kind == kind) return entry.number;
    }
    for (const auto& row : stepRows) {
        if (row.step != step) continue;
        for (std::size_t i = 0; i < row.namedCount; ++i) {
            if (row.named[i].kind == kind) return row.named[i].number;
        }
        return mode == OpenMode::Output ? row.otherForOutput : row.otherForAppend;
    }
    return err::DeviceIoError;
}

}  // namespace tav
