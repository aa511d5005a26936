// Every refusal kind at every step of opening, writing and closing: the error
// number raised, whether the channel is free, and what is left on disk.
#include <gtest/gtest.h>

#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "base/RuntimeError.h"
#include "files/FakeFileHost.h"
#include "files/SeqFile.h"

namespace tav {
namespace {

using test::FakeFileHost;
using test::HostCall;
using test::Refusal;
using K = HostFailure;

// Marks how far a run has got. The values of Open, Line and Close, 0 to 2, are also the indexes
// into the array of call sites in the first test, so their order has to match that array. None
// comes last because it has no site: it stands for a run in which all three calls returned.
enum class Stage { Open, Line, Close, None };

const char* nameOf(Stage stage) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point at
    // a stage added without a name. None leaves the switch and takes the return below it.
    switch (stage) {
        case Stage::Open:
            return "open";
        case Stage::Line:
            return "printLine";
        case Stage::Close:
            return "closeAll";
        case Stage::None:
            break;
    }
    return "nothing";
}

// Indexed by the numeric value of HostFailure when expand() builds a title, so the sixteen names
// must keep the order of the enumerators. A kind added to the tables without a name here would
// read past the end.
const char* const kIndNames[] = {
    "not found",          "path not found", "access denied", "sharing violation",
    "no space",           "no free handle", "short write",   "write-protected",
    "not ready",          "unknown medium", "write fault",   "invalid unit",
    "other disk failure", "already exists", "not possible",  "bad name"};

// One complete line of five bytes. It has to be defined above kMatrices, which copies it: objects
// at namespace scope in one file are initialised in the order they are written.
const std::string kOldBytes = "OLD\r\n";

// One run: open TAV.DAT on channel 1, print one line, close. The cases are built by position, so a
// new field belongs at the end with a default, or every initialiser shifts.
struct FailureCase {
    std::string title;
    OpenMode mode;
    std::optional<std::string> before;  // TAV.DAT before the open; nothing: missing
    std::vector<Refusal> refusals;
    std::uint16_t code;
    Stage raisedAt;
    // Nothing means the file must not exist, while an empty string means it exists with no bytes.
    // A refused create gives the first, a refused reopen after a successful create the second.
    std::optional<std::string> left;  // TAV.DAT after the end of the run
    // The default of 5 gives "xxxxx\r\n", seven bytes, which stay buffered until the close. A
    // length of 600 makes printLine itself write.
    std::size_t lineLength = 5;
    std::optional<std::size_t> spaceLeft = std::nullopt;
    bool openAfterError = false;
};

// Two numbers per kind, because the mode can change the error: no space on the first open is 67
// for output but 75 for append.
struct KindCodes {
    HostFailure kind;
    std::uint16_t forOutput;
    std::uint16_t forAppend;
};

// Disk-level failures give the same number at every step, and so does a
// name the system has no form of: a bad file name.
const std::vector<KindCodes> kDiskLevel = {
    {K::BadName, 52, 52},          {K::WriteProtected, 70, 70},   {K::DriveNotReady, 71, 71},
    {K::UnknownMedium, 72, 72},    {K::WriteFault, 25, 25},       {K::InvalidUnit, 68, 68},
    {K::OtherDiskFailure, 57, 57}, {K::SharingViolation, 70, 70},
};

// One host call to refuse, crossed by expand() with each mode and each kind. The number in the
// refusal picks the occurrence of the call, so 2 with OpenExisting lets the first open pass and
// hits the reopen.
struct StepMatrix {
    const char* step;
    std::optional<std::string> before;
    Refusal where;  // its kind is filled in from each row
    Stage raisedAt;
    std::optional<std::string> left;
    std::vector<OpenMode> modes;
    std::vector<KindCodes> kinds;
};

// Has to stay above kMatrices, whose initialisers copy it.
const std::vector<OpenMode> kBothModes = {OpenMode::Output, OpenMode::Append};

// Follows a run in call order. A missing file takes three steps, a first open that finds nothing,
// Create and a second OpenExisting; hence "not found" is no row of "first open", where it would
// lead on to creating instead of an error. Old bytes survive a refused cut because output cuts the
// file only when it writes out, at the close. From flushing onwards the line is already stored, so
// it is left on disk although the close raises. Where only one mode is listed, the column of the
// other is never read.
const StepMatrix kMatrices[] = {
    {"first open",
     kOldBytes,
     {HostCall::OpenExisting, K::NotFound, 1},
     Stage::Open,
     kOldBytes,
     kBothModes,
     {{K::PathNotFound, 76, 76},
      {K::AccessDenied, 75, 75},
      {K::NoSpace, 67, 75},
      {K::NoFreeHandle, 67, 75}}},
    {"create",
     std::nullopt,
     {HostCall::Create, K::NotFound, 1},
     Stage::Open,
     std::nullopt,
     kBothModes,
     {{K::NotFound, 53, 53},
      {K::AccessDenied, 75, 75},
      {K::NoSpace, 67, 67},
      {K::PathNotFound, 67, 75},
      {K::NoFreeHandle, 67, 75}}},
    {"reopen after create",
     std::nullopt,
     {HostCall::OpenExisting, K::NotFound, 2},
     Stage::Open,
     "",
     kBothModes,
     {{K::NotFound, 53, 53},
      {K::AccessDenied, 75, 75},
      {K::PathNotFound, 67, 75},
      {K::NoFreeHandle, 67, 75}}},
    // Whether the file is a regular one decides where appending starts: a
    // failed query is never taken for "a device", which would write at the
    // start of the file.
    {"the kind of file",
     kOldBytes,
     {HostCall::FileKind, K::NotFound, 1},
     Stage::Open,
     kOldBytes,
     kBothModes,
     {{K::AccessDenied, 75, 63}, {K::NoFreeHandle, 67, 63}, {K::PathNotFound, 76, 63}}},
    {"length for appending",
     kOldBytes,
     {HostCall::Length, K::NotFound, 1},
     Stage::Open,
     kOldBytes,
     {OpenMode::Append},
     {{K::AccessDenied, 63, 63}, {K::NotFound, 63, 63}}},
    {"seek for appending",
     kOldBytes,
     {HostCall::Seek, K::NotFound, 1},
     Stage::Open,
     kOldBytes,
     {OpenMode::Append},
     {{K::AccessDenied, 63, 63}, {K::NoFreeHandle, 63, 63}}},
    {"second seek for appending",
     kOldBytes,
     {HostCall::Seek, K::NotFound, 2},
     Stage::Open,
     kOldBytes,
     {OpenMode::Append},
     {{K::AccessDenied, 63, 63}}},
    {"reading the tail",
     kOldBytes,
     {HostCall::Read, K::NotFound, 1},
     Stage::Open,
     kOldBytes,
     {OpenMode::Append},
     {{K::AccessDenied, 75, 75}, {K::NoFreeHandle, 75, 75}}},
    {"cutting at write-out",
     kOldBytes,
     {HostCall::Truncate, K::NotFound, 1},
     Stage::Close,
     kOldBytes,
     {OpenMode::Output},
     {{K::AccessDenied, 75, 75}, {K::NoFreeHandle, 75, 75}}},
    {"writing at close",
     std::nullopt,
     {HostCall::Write, K::NotFound, 1},
     Stage::Close,
     "",
     kBothModes,
     {{K::AccessDenied, 75, 75}, {K::PathNotFound, 75, 75}, {K::NoSpace, 61, 61}}},
    {"flushing at close",
     std::nullopt,
     {HostCall::Sync, K::NotFound, 1},
     Stage::Close,
     "xxxxx\r\n",
     kBothModes,
     {{K::AccessDenied, 75, 75}, {K::NoSpace, 61, 61}}},
    {"closing",
     std::nullopt,
     {HostCall::Close, K::NotFound, 1},
     Stage::Close,
     "xxxxx\r\n",
     kBothModes,
     {{K::AccessDenied, 75, 75}, {K::NotFound, 75, 75}}},
};

std::vector<FailureCase> expand(const StepMatrix& matrix) {
    std::vector<FailureCase> cases;
    std::vector<KindCodes> kinds = matrix.kinds;
    // The disk-level kinds join the step's own rows. "first open" has 4 of its own and gets 8
    // more, and with two modes that makes 24 cases.
    kinds.insert(kinds.end(), kDiskLevel.begin(), kDiskLevel.end());
    for (const OpenMode mode : matrix.modes) {
        for (const auto& row : kinds) {
            // Works on a copy, so the call and its occurrence stay those of the step and only the
            // kind changes from row to row.
            Refusal refusal = matrix.where;
            refusal.kind = row.kind;
            cases.push_back({std::string(matrix.step) + ", " +
                                 kIndNames[static_cast<int>(row.kind)] +
                                 (mode == OpenMode::Output ? ", output" : ", append"),
                             mode,
                             matrix.before,
                             {refusal},
                             mode == OpenMode::Output ? row.forOutput : row.forAppend,
                             matrix.raisedAt,
                             matrix.left});
        }
    }
    return cases;
}

// Runs the matrix cannot express: two refusals in a row, limited space, or a line too long for the
// buffer. When append is refused twice, the second refusal gives the number, 70 and not 75. With
// room for 3 bytes, the seven of "xxxxx\r\n" end as "xxx" and error 61. A full buffer that was
// partly stored frees the channel; one refused outright keeps it open, and the final closeAll must
// then neither raise nor add bytes.
std::vector<FailureCase> singularCases() {
    const std::string x600(600, 'x');
    return {
        {"append granted writing but not reading",
         OpenMode::Append,
         kOldBytes,
         {{HostCall::OpenExisting, K::AccessDenied, 1}},
         75,
         Stage::Open,
         kOldBytes},
        {"append refused for writing only as well",
         OpenMode::Append,
         kOldBytes,
         {{HostCall::OpenExisting, K::AccessDenied, 1},
          {HostCall::OpenExisting, K::SharingViolation, 2}},
         70,
         Stage::Open,
         kOldBytes},
        {"append after create granted writing only",
         OpenMode::Append,
         std::nullopt,
         {{HostCall::OpenExisting, K::AccessDenied, 2}},
         75,
         Stage::Open,
         ""},
        {"short write at close", OpenMode::Output, kOldBytes, {}, 61, Stage::Close, "xxx", 5, 3},
        {"nothing stored at close",
         OpenMode::Append,
         kOldBytes,
         {},
         61,
         Stage::Close,
         kOldBytes,
         5,
         0},
        {"short write of a full buffer releases the channel",
         OpenMode::Output,
         std::nullopt,
         {},
         61,
         Stage::Line,
         std::string(100, 'x'),
         600,
         100},
        {"refused write of a full buffer keeps the channel",
         OpenMode::Output,
         std::nullopt,
         {{HostCall::Write, K::AccessDenied, 1}},
         75,
         Stage::Line,
         "",
         600,
         std::nullopt,
         true},
        {"lock violation on a full buffer keeps the channel",
         OpenMode::Append,
         kOldBytes,
         {{HostCall::Write, K::SharingViolation, 1}},
         70,
         Stage::Line,
         kOldBytes,
         600,
         std::nullopt,
         true},
    };
}

TEST(SeqFileFailures, EachRefusalRaisesItsNumberAndLeavesTheDiskAsItShould) {
    std::vector<FailureCase> cases = singularCases();
    for (const auto& matrix : kMatrices) {
        const auto expanded = expand(matrix);
        cases.insert(cases.end(), expanded.begin(), expanded.end());
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        FakeFileHost host;
        // Without earlier contents the file stays missing, which sends the open through Create.
        if (c.before) host.put("TAV.DAT", *c.before);
        host.spaceLeft = c.spaceLeft;
        for (const auto& refusal : c.refusals) host.refuse(refusal);
        SeqFile files(host);

        // Each call its own site: however deep the refusal is found, the
        // error carries the site of the call that met it.
        const std::source_location openSite = std::source_location::current();
        const std::source_location lineSite = std::source_location::current();
        const std::source_location closeSite = std::source_location::current();
        // In the order of Stage, whose value is the index used further down.
        const std::source_location sites[] = {openSite, lineSite, closeSite};
        // Moved on before each call, so after an error it still names the call that raised it. It
        // reaches None only when all three have returned.
        Stage stage = Stage::Open;
        std::optional<std::uint16_t> code;
        std::optional<Site> site;
        try {
            if (c.mode == OpenMode::Output) {
                files.openOutput("TAV.DAT", 1, sites[0]);
            } else {
                files.openAppend("TAV.DAT", 1, sites[0]);
            }
            stage = Stage::Line;
            files.printLine(1, std::string(c.lineLength, 'x'), sites[1]);
            stage = Stage::Close;
            files.closeAll(sites[2]);
            stage = Stage::None;
        } catch (const RuntimeError& error) {
            code = error.code();
            site = error.site();
        }
        // A run that raised nothing leaves the code empty, which equals no number, so it fails
        // here as well.
        EXPECT_EQ(code, c.code);
        // Compared as names so that a failure prints "printLine" rather than a number.
        EXPECT_STREQ(nameOf(stage), nameOf(c.raisedAt));
        // None would index past the end of the three sites.
        if (stage != Stage::None) {
            EXPECT_EQ(site, Site::of(sites[static_cast<int>(stage)]));
        }
        // Has to be asked before the closeAll below, which releases a channel that was kept.
        EXPECT_EQ(files.isOpen(1), c.openAfterError);

        files.closeAll();  // as the end of the run does
        // Holds for a refused Close too: the handle must not stay open because the host reported a
        // failure.
        EXPECT_EQ(host.openHandles(), 0u);
        EXPECT_EQ(host.has("TAV.DAT") ? std::optional(host.bytesOf("TAV.DAT")) : std::nullopt,
                  c.left);
    }
}

// A failing channel is released; the others stay open for the end of the run.
TEST(SeqFileFailures, FailedCloseLeavesOtherChannelsToTheNextCloseAll) {
    FakeFileHost host;
    // Short lines stay buffered until closeAll, which takes channel 1 first, so the first Write is
    // the one for "A".
    host.refuse({HostCall::Write, K::AccessDenied, 1});
    SeqFile files(host);
    files.openOutput("A", 1);
    files.openOutput("B", 2);
    files.printLine(1, "one");
    files.printLine(2, "two");
    try {
        files.closeAll();
        // Does not end the test, so the checks below still run and report.
        ADD_FAILURE() << "closeAll raised nothing";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.code(), err::kPathFileAccessError);
    }
    EXPECT_FALSE(files.isOpen(1));
    EXPECT_TRUE(files.isOpen(2));
    // Must not raise: channel 1 is already released, and only channel 2 still has a line to write.
    files.closeAll();
    // Created by the open, but its only write was refused and is not tried again.
    EXPECT_EQ(host.bytesOf("A"), "");
    EXPECT_EQ(host.bytesOf("B"), "two\r\n");
    EXPECT_EQ(host.openHandles(), 0u);
}

}  // namespace
}  // namespace tav
