// Door files replaced whole or not at all: where the lines go, what the new
// file keeps of the old one, what every failure leaves, and which links and
// second names are refused.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/RuntimeError.h"
#include "files/FakeFileHost.h"
#include "files/FileTrouble.h"
#include "files/SeqFile.h"
#include "files/WholeFileHost.h"

namespace tav {
namespace {

using test::FakeFileHost;
using test::HostCall;
using K = HostFailure;

const std::vector<Text> kLines = {"ONE", "TWO", "THREE"};
const std::string kNewBytes = "ONE\r\nTWO\r\nTHREE\r\n";
const std::string kOldBytes = "OLD\r\n";

// What the door-file writer does: the lines one by one, then the new file put
// in place.
struct Rig {
    FakeFileHost host;
    WholeFileHost whole{host, host};
    SeqFile files{whole};

    void writeLines(const Text& name = "TAV.DAT", const std::vector<Text>& lines = kLines) {
        whole.replaceWhole(name);
        files.openOutput(name, 1);
        files.printLine(1, lines.front());
        files.closeAll();
        for (std::size_t i = 1; i < lines.size(); ++i) {
            files.openAppend(name, 1);
            files.printLine(1, lines[i]);
            files.closeAll();
        }
        whole.commit();
    }

    // What the end of the run does.
    void endRun() {
        files.closeAll();
        whole.discard();
    }

    std::optional<std::uint16_t> writeLinesAndEnd() {
        std::optional<std::uint16_t> code;
        try {
            writeLines();
        } catch (const RuntimeError& error) {
            code = error.code();
        }
        try {
            endRun();
        } catch (const RuntimeError&) {
        }
        return code;
    }
};

TEST(WholeFileReplacement, TheLinesGoToATemporaryFileThatReplacesTheOldOneAtTheEnd) {
    Rig rig;
    rig.host.put("TAV.DAT", kOldBytes);
    rig.whole.replaceWhole("TAV.DAT");
    rig.files.openOutput("TAV.DAT", 1);
    rig.files.printLine(1, "ONE");
    rig.files.closeAll();
    rig.files.openAppend("TAV.DAT", 1);
    rig.files.printLine(1, "TWO");
    rig.files.closeAll();
    EXPECT_EQ(rig.host.bytesOf("TAV.DAT"), kOldBytes);
    ASSERT_EQ(rig.host.hiddenFiles(), std::vector<std::string>{"/door/.TAV.DAT.77-0.tmp"});
    EXPECT_EQ(rig.host.files.at("/door/.TAV.DAT.77-0.tmp").bytes, "ONE\r\nTWO\r\n");
    EXPECT_TRUE(rig.whole.replacing());
    rig.whole.commit();
    EXPECT_EQ(rig.host.bytesOf("TAV.DAT"), "ONE\r\nTWO\r\n");
    EXPECT_EQ(rig.host.hiddenFiles(), std::vector<std::string>{});
    EXPECT_FALSE(rig.whole.replacing());
}

TEST(WholeFileReplacement, OneFlushPerFileThenTheRenameThenTheDirectory) {
    Rig rig;
    rig.writeLines();
    EXPECT_EQ(rig.host.calls(HostCall::Sync), 1);
    EXPECT_EQ(rig.host.calls(HostCall::Rename), 1);
    EXPECT_EQ(rig.host.calls(HostCall::SyncDirectory), 1);
    EXPECT_EQ(rig.host.calls(HostCall::CreateExclusive), 1);
    EXPECT_EQ(rig.host.openHandles(), 0u);
}

struct KeptCase {
    const char* title;
    std::function<void(FakeFileHost&)> before;
    std::string replaced;  // the path that gets the new lines
    std::uint32_t permissions;
    std::uint32_t owner;
    std::uint32_t group;
    std::function<void(const FakeFileHost&)> also = nullptr;
};

TEST(WholeFileReplacement, TheNewFileKeepsWhatTheOldOneHad) {
    const std::vector<KeptCase> cases{
        {"no file: a new file's permissions", [](FakeFileHost&) {}, "/door/TAV.DAT", 0664, 0, 0},
        {"the old file's permissions",
         [](FakeFileHost& h) {
             h.put("TAV.DAT", kOldBytes);
             h.files["/door/TAV.DAT"].permissions = 0640;
         },
         "/door/TAV.DAT", 0640, 0, 0},
        {"as the superuser, its owner and group too",
         [](FakeFileHost& h) {
             h.put("TAV.DAT", kOldBytes);
             auto& f = h.files["/door/TAV.DAT"];
             f.permissions = 0600;
             f.owner = 1000;
             f.group = 1001;
         },
         "/door/TAV.DAT", 0600, 1000, 1001},
        {"as another user, the bits only",
         [](FakeFileHost& h) {
             h.user = 1000;
             h.put("TAV.DAT", kOldBytes);
             auto& f = h.files["/door/TAV.DAT"];
             f.permissions = 0660;
             f.owner = 1000;
             f.group = 50;
         },
         "/door/TAV.DAT", 0660, 1000, 1000},
        {"a link: the file it points to is replaced beside it, the link stays",
         [](FakeFileHost& h) {
             h.directories.insert("/data");
             h.files["/door/TAV.DAT"].linkTo = "/data/real.dat";
             h.files["/data/real.dat"].bytes = kOldBytes;
             h.files["/data/real.dat"].permissions = 0604;
         },
         "/data/real.dat", 0604, 0, 0,
         [](const FakeFileHost& h) {
             EXPECT_EQ(h.files.at("/door/TAV.DAT").linkTo, "/data/real.dat");
             EXPECT_EQ(h.calls(HostCall::LinkTarget), 1);
         }},
        {"a relative link to a link, followed from each link's directory",
         [](FakeFileHost& h) {
             h.directories.insert("/door/sub");
             h.files["/door/TAV.DAT"].linkTo = "sub/step";
             h.files["/door/sub/step"].linkTo = "final.dat";
         },
         "/door/sub/final.dat", 0664, 0, 0,
         [](const FakeFileHost& h) {
             EXPECT_EQ(h.files.at("/door/sub/step").linkTo, "final.dat");
         }},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.title);
        Rig rig;
        c.before(rig.host);
        rig.writeLines();
        const auto& file = rig.host.files.at(c.replaced);
        EXPECT_EQ(file.bytes, kNewBytes);
        EXPECT_EQ(file.permissions, c.permissions);
        EXPECT_EQ(file.owner, c.owner);
        EXPECT_EQ(file.group, c.group);
        EXPECT_EQ(rig.host.hiddenFiles(), std::vector<std::string>{});
        if (c.also) c.also(rig.host);
    }
}

struct FailureCase {
    const char* title;
    std::vector<test::Refusal> refusals;
    std::optional<std::size_t> spaceLeft;
    std::uint16_t code;
    bool replaced = false;  // the failure came after the rename
};

// Every step of a replacement refused: the error number, and afterwards the
// old file exactly as it was (or the new one, once renamed) and no temporary
// file.
TEST(WholeFileReplacement, EveryFailureLeavesTheOldFileAndNoTemporaryFile) {
    const std::vector<FailureCase> cases{
        {"creating the temporary file refused",
         {{HostCall::CreateExclusive, K::AccessDenied}},
         {},
         75},
        {"creating it on a read-only medium",
         {{HostCall::CreateExclusive, K::WriteProtected}},
         {},
         70},
        {"no room for its entry", {{HostCall::CreateExclusive, K::NoSpace}}, {}, 67},
        // Not found while the door name is followed means a directory on
        // the way went missing: never taken for a missing door file.
        {"the door file's directory gone when looked at",
         {{HostCall::Inspect, K::NotFound}},
         {},
         76},
        // Once the new file is being made, "not found" is the table's: the
        // create of a door name is refused as not found (53), never made in
        // place.
        {"the directory gone when the temporary file is created",
         {{HostCall::CreateExclusive, K::NotFound}},
         {},
         53},
        {"the temporary file gone before its first line",
         {{HostCall::ReopenCreated, K::NotFound}},
         {},
         53},
        {"opening it again for the first line",
         {{HostCall::ReopenCreated, K::NoFreeHandle}},
         {},
         67},
        {"opening it again for the third line",
         {{HostCall::ReopenCreated, K::AccessDenied, 3}},
         {},
         75},
        {"the disk full in the second line", {}, 7, 61},
        {"a write refused", {{HostCall::Write, K::WriteFault, 2}}, {}, 25},
        {"its permissions refused", {{HostCall::SetPermissions, K::AccessDenied}}, {}, 75},
        {"flushing its data: no space", {{HostCall::Sync, K::NoSpace}}, {}, 61},
        {"flushing its data: a device error", {{HostCall::Sync, K::OtherDiskFailure}}, {}, 57},
        {"the rename refused", {{HostCall::Rename, K::AccessDenied}}, {}, 75},
        {"the rename failing on the device", {{HostCall::Rename, K::OtherDiskFailure}}, {}, 57},
        {"the rename: no space", {{HostCall::Rename, K::NoSpace}}, {}, 61},
        {"flushing the directory", {{HostCall::SyncDirectory, K::OtherDiskFailure}}, {}, 57, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.title);
        Rig rig;
        rig.host.put("TAV.DAT", kOldBytes);
        rig.host.files["/door/TAV.DAT"].permissions = 0640;
        for (const auto& refusal : c.refusals) rig.host.refuse(refusal);
        rig.host.spaceLeft = c.spaceLeft;
        EXPECT_EQ(rig.writeLinesAndEnd(), c.code);
        const auto& file = rig.host.files.at("/door/TAV.DAT");
        EXPECT_EQ(file.bytes, c.replaced ? kNewBytes : kOldBytes);
        EXPECT_EQ(file.permissions, 0640u);
        EXPECT_EQ(rig.host.hiddenFiles(), std::vector<std::string>{});
        EXPECT_EQ(rig.host.openHandles(), 0u);
        EXPECT_EQ(rig.host.files.size(), 1u);
    }
}

TEST(WholeFileReplacement, ANameInUseIsPassedOverForTheNext) {
    Rig rig;
    rig.host.put(".TAV.DAT.77-0.tmp", "someone else's");
    rig.writeLines();
    EXPECT_EQ(rig.host.bytesOf("TAV.DAT"), kNewBytes);
    EXPECT_EQ(rig.host.bytesOf(".TAV.DAT.77-0.tmp"), "someone else's");
}

TEST(WholeFileReplacement, AnUnfinishedReplacementIsGoneAtTheEndOfTheRun) {
    Rig rig;
    rig.host.put("TAV.DAT", kOldBytes);
    rig.whole.replaceWhole("TAV.DAT");
    rig.files.openOutput("TAV.DAT", 1);
    rig.files.printLine(1, "ONE");
    rig.endRun();
    EXPECT_EQ(rig.host.bytesOf("TAV.DAT"), kOldBytes);
    EXPECT_EQ(rig.host.hiddenFiles(), std::vector<std::string>{});
    EXPECT_EQ(rig.host.openHandles(), 0u);
    // A new output of the same file starts afresh, the earlier attempt gone.
    Rig again;
    again.whole.replaceWhole("TAV.DAT");
    again.files.openOutput("TAV.DAT", 1);
    again.files.closeAll();
    again.writeLines();
    EXPECT_EQ(again.host.bytesOf("TAV.DAT"), kNewBytes);
    EXPECT_EQ(again.host.hiddenFiles(), std::vector<std::string>{});
}

struct InPlaceCase {
    const char* title;
    std::function<void(FakeFileHost&)> before;
    std::optional<std::uint16_t> code;
};

// Names that are no regular file are opened in place, as without the
// replacement, and give the same errors; a read-only file is refused before
// anything is created.
TEST(WholeFileReplacement, WhatIsNoRegularFileIsWrittenInPlace) {
    const std::vector<InPlaceCase> cases{
        {"a device", [](FakeFileHost& h) { h.files["/door/TAV.DAT"].regular = false; },
         std::nullopt},
        {"a link to a device",
         [](FakeFileHost& h) {
             h.files["/door/TAV.DAT"].linkTo = "/dev/null";
             h.files["/dev/null"].regular = false;
         },
         std::nullopt},
        {"a read-only file",
         [](FakeFileHost& h) {
             h.put("TAV.DAT", kOldBytes);
             h.files["/door/TAV.DAT"].writable = false;
         },
         75},
        {"a link loop", [](FakeFileHost& h) { h.files["/door/TAV.DAT"].linkTo = "TAV.DAT"; }, 57},
    };
    for (const InPlaceCase& c : cases) {
        SCOPED_TRACE(c.title);
        Rig rig;
        c.before(rig.host);
        const auto before = rig.host.files;
        EXPECT_EQ(rig.writeLinesAndEnd(), c.code);
        EXPECT_EQ(rig.host.calls(HostCall::CreateExclusive), 0);
        if (c.code) {
            EXPECT_EQ(rig.host.files.size(), before.size());
        }
    }
}

}  // namespace
}  // namespace tav

namespace tav {
namespace {

// A device under the name when it is looked at, a link to root's file by the
// time a line opens it: the open refuses the link (as a loop, 57) instead of
// following it, at the first line and at a later one.
TEST(WholeFileSafety, ANameSwappedForALinkAfterTheLookIsNotFollowed) {
    for (const int swapAtOpen : {1, 3}) {
        SCOPED_TRACE(swapAtOpen);
        Rig rig;
        rig.host.files["/door/TAV.DAT"].regular = false;
        rig.host.directories.insert("/etc");
        rig.host.files["/etc/passwd"].bytes = "root:x:0:0\n";
        int opens = 0;
        rig.host.beforeOpen = [&](const std::string&) {
            if (++opens != swapAtOpen) return;
            auto& name = rig.host.files["/door/TAV.DAT"];
            name.regular = true;
            name.linkTo = "/etc/passwd";
        };
        EXPECT_EQ(rig.writeLinesAndEnd(), err::kDeviceIoError);
        EXPECT_EQ(rig.host.files.at("/etc/passwd").bytes, "root:x:0:0\n");
    }
}

}  // namespace
}  // namespace tav

namespace tav {
namespace {

// The door directory is opened once, at the first door file; every line after
// goes through it, never through a path built from the directory's name. The
// directory renamed or swapped under the run (the host's current directory
// then names another one) changes nothing: the lines land in the directory
// the run started in, and the other one is untouched.
TEST(WholeFileDirectory, EveryLineGoesThroughTheDirectoryOpenedAtTheStart) {
    for (const int swapAfter : {1, 2}) {
        SCOPED_TRACE(swapAfter);
        Rig rig;
        rig.host.put("TAV.DAT", kOldBytes);
        rig.host.directories.insert("/elsewhere");
        rig.host.files["/elsewhere/TAV.DAT"].bytes = "someone else's\r\n";
        rig.whole.replaceWhole("TAV.DAT");
        for (std::size_t i = 0; i < kLines.size(); ++i) {
            if (i == 0) {
                rig.files.openOutput("TAV.DAT", 1);
            } else {
                rig.files.openAppend("TAV.DAT", 1);
            }
            rig.files.printLine(1, kLines[i]);
            rig.files.closeAll();
            if (static_cast<int>(i) + 1 == swapAfter) rig.host.directory = "/elsewhere";
        }
        rig.whole.commit();
        EXPECT_EQ(rig.host.files.at("/door/TAV.DAT").bytes, kNewBytes);
        EXPECT_EQ(rig.host.files.at("/elsewhere/TAV.DAT").bytes, "someone else's\r\n");
        EXPECT_EQ(rig.host.calls(HostCall::OpenDirectory), 1);
        EXPECT_EQ(rig.host.calls(HostCall::CurrentDirectory), 0);
        EXPECT_EQ(rig.host.hiddenFiles(), std::vector<std::string>{});
    }
}

TEST(WholeFileDirectory, BothDoorFilesShareTheOneDirectory) {
    Rig rig;
    rig.writeLines("TAV.DAT");
    rig.host.directory = "/elsewhere";
    rig.host.directories.insert("/elsewhere");
    rig.writeLines("TAV.CFG");
    EXPECT_EQ(rig.host.files.at("/door/TAV.CFG").bytes, kNewBytes);
    EXPECT_EQ(rig.host.calls(HostCall::OpenDirectory), 1);
    EXPECT_FALSE(rig.host.has("TAV.CFG"));  // nothing in the directory now current
}

TEST(WholeFileDirectory, ADirectoryThatCannotBeOpenedIsTheCurrentDirectorysError) {
    Rig rig;
    rig.host.refuse({HostCall::OpenDirectory, K::AccessDenied});
    EXPECT_EQ(rig.writeLinesAndEnd(), err::kDeviceUnavailable);
    EXPECT_EQ(rig.host.calls(HostCall::CreateExclusive), 0);
    ASSERT_TRUE(rig.whole.trouble());
    EXPECT_EQ(describe(*rig.whole.trouble()), "cannot open the current directory");
}

// A directory whose name the system cannot spell for the paths built from it
// cannot be had: unavailable, before anything is made.
TEST(WholeFileDirectory, ADirectoryWithoutAUsableNameIsUnavailable) {
    Rig rig;
    rig.host.refuse({HostCall::OpenDirectory, K::BadName});
    EXPECT_EQ(rig.writeLinesAndEnd(), err::kDeviceUnavailable);
    EXPECT_EQ(rig.host.calls(HostCall::CreateExclusive), 0);
    EXPECT_FALSE(rig.host.has("TAV.DAT"));
    ASSERT_TRUE(rig.whole.trouble());
    EXPECT_EQ(rig.whole.trouble()->stage, HostStage::OpenDirectory);
}

struct RefusedCase {
    const char* title;
    std::function<void(FakeFileHost&)> plant;
    std::string victim;
};

// What the platform's rule refuses, a link or a second name, is refused with
// 75 before anything is created, and what is behind it stays as it was.
TEST(WholeFileSafety, WhatTheRuleRefusesIsAnAccessErrorBeforeAnythingIsMade) {
    const std::vector<RefusedCase> cases{
        {"a link the rule does not trust",
         [](FakeFileHost& h) {
             h.files["/door/TAV.DAT"].linkTo = "/etc/passwd";
             h.files["/door/TAV.DAT"].trusted = false;
         },
         "/etc/passwd"},
        {"a trusted link to one it does not trust",
         [](FakeFileHost& h) {
             h.files["/door/TAV.DAT"].linkTo = "/etc/step";
             h.files["/etc/step"].linkTo = "passwd";
             h.files["/etc/step"].trusted = false;
         },
         "/etc/passwd"},
        {"a second name it does not trust",
         [](FakeFileHost& h) {
             h.files["/door/TAV.DAT"].bytes = "root:x:0:0\n";
             h.files["/door/TAV.DAT"].links = 2;
             h.files["/door/TAV.DAT"].trusted = false;
         },
         "/door/TAV.DAT"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.title);
        Rig rig;
        rig.host.directories.insert("/etc");
        rig.host.files["/etc/passwd"].bytes = "root:x:0:0\n";
        c.plant(rig.host);
        EXPECT_EQ(rig.writeLinesAndEnd(), err::kPathFileAccessError);
        EXPECT_EQ(rig.host.files.at(c.victim).bytes, "root:x:0:0\n");
        EXPECT_EQ(rig.host.calls(HostCall::CreateExclusive), 0);
        EXPECT_EQ(rig.host.hiddenFiles(), std::vector<std::string>{});
    }
}

struct TroubleCase {
    const char* title;
    std::function<void(FakeFileHost&)> before;
    std::string line;  // what the run says on standard error, after the report
};

// The first refusal on a door file is kept for the line that explains the
// failed run: the file and its directory, the step, and the reason.
TEST(WholeFileTrouble, TheFirstRefusalNamesTheFileTheStepAndTheReason) {
    const std::vector<TroubleCase> cases{
        {"the new file cannot be made",
         [](FakeFileHost& h) {
             h.refuse({HostCall::CreateExclusive, K::AccessDenied});
         },
         "cannot make a new file beside TAV.DAT in /door"},
        {"a link refused by the rule",
         [](FakeFileHost& h) {
             h.files["/door/TAV.DAT"].linkTo = "/door/x";
             h.files["/door/TAV.DAT"].trusted = false;
         },
         "will not follow the link TAV.DAT in /door: untrusted"},
        {"a second name refused",
         [](FakeFileHost& h) {
             h.files["/door/TAV.DAT"].links = 2;
             h.files["/door/TAV.DAT"].trusted = false;
         },
         "will not replace TAV.DAT in /door: second name"},
        {"a read-only old file", [](FakeFileHost& h) { h.files["/door/TAV.DAT"].writable = false; },
         "cannot open TAV.DAT in /door for writing: read-only"},
        {"the old file refused to this user",
         [](FakeFileHost& h) {
             h.files["/door/TAV.DAT"];
             h.refuse({HostCall::OpenExisting, K::AccessDenied});
         },
         "cannot open TAV.DAT in /door for writing: refused"},
        {"the second line's write",
         [](FakeFileHost& h) {
             h.refuse({HostCall::Write, K::OtherDiskFailure, 2});
         },
         "cannot write TAV.DAT in /door"},
        {"the disk full", [](FakeFileHost& h) { h.spaceLeft = 7; },
         "cannot write TAV.DAT in /door: the disk is full"},
        {"the permissions",
         [](FakeFileHost& h) {
             h.files["/door/TAV.DAT"];
             h.refuse({HostCall::SetPermissions, K::AccessDenied});
         },
         "cannot give the new file the permissions and owner of TAV.DAT in /door"},
        {"the new file's data",
         [](FakeFileHost& h) {
             h.refuse({HostCall::Sync, K::NoSpace});
         },
         "cannot put the new TAV.DAT in /door on the disk"},
        {"the rename",
         [](FakeFileHost& h) {
             h.refuse({HostCall::Rename, K::AccessDenied});
         },
         "cannot put the new file in the place of TAV.DAT in /door"},
        {"the directory's flush",
         [](FakeFileHost& h) {
             h.refuse({HostCall::SyncDirectory, K::OtherDiskFailure});
         },
         "cannot put the new name of TAV.DAT in /door on the disk"},
        {"the kind of the new file",
         [](FakeFileHost& h) {
             h.refuse({HostCall::FileKind, K::OtherDiskFailure, 2});
         },
         "cannot find where to go on writing TAV.DAT in /door"},
    };
    for (const TroubleCase& c : cases) {
        SCOPED_TRACE(c.title);
        Rig rig;
        c.before(rig.host);
        EXPECT_NE(rig.writeLinesAndEnd(), std::nullopt);
        ASSERT_TRUE(rig.whole.trouble());
        EXPECT_EQ(describe(*rig.whole.trouble()), c.line);
    }
}

TEST(WholeFileTrouble, ARunThatSucceedsHasNone) {
    Rig rig;
    rig.host.put("TAV.DAT", kOldBytes);
    rig.writeLines();
    EXPECT_FALSE(rig.whole.trouble());
}

// A door file read as writing finds it: through the same directory and the
// same links, missing told apart from refused.
TEST(DoorFileReading, MissingIsNoFailureAndARefusalSaysWhy) {
    FakeFileHost host;
    EXPECT_EQ(*host.readDoorFile("TAV.DAT"), std::nullopt);
    host.put("TAV.DAT", kOldBytes);
    EXPECT_EQ(*host.readDoorFile("TAV.DAT"), kOldBytes);
    host.files["/door/TAV.CFG"].linkTo = "/door/x";
    host.files["/door/TAV.CFG"].trusted = false;
    const auto refused = host.readDoorFile("TAV.CFG");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure(), K::AccessDenied);
    EXPECT_EQ(refused.refusal().stage, HostStage::LinkRefused);
}

}  // namespace
}  // namespace tav
