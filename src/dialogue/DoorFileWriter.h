#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "base/Text.h"
#include "dialogue/DoorSettings.h"
#include "files/SeqFile.h"
#include "files/WholeFileHost.h"

namespace tav {

// The door's two files.
enum class DoorFile : std::uint8_t { Data, Config };

// Writes the door's two files in the line layout the door reads, into the
// current directory. Each line is opened, written and closed on its own; the
// lines go to a new file beside the old one, which takes the old one's place
// only once every line is written and on the disk: a door file is replaced
// whole or not at all.
//
// The door takes byte 26 for the end of its file, and appending resumes at
// that byte, so a line never carries it: it is left out of the line written.
class DoorFileWriter {
public:
    static constexpr const char* kDataFileName = "TAV.DAT";
    static constexpr const char* kConfigFileName = "TAV.CFG";
    static constexpr int kDataChannel = 1;
    static constexpr int kConfigChannel = 2;
    // What line 12 and the configuration file's line 1 add to their directory.
    static constexpr const char* kUserInfoSuffix = "\\USERINFO.DAT";
    static constexpr const char* kDoorSysSuffix = "\\DOOR.SYS";

    // `files` writes through `whole`. `beforeDisk` runs before each door file
    // is written: the program is about to wait for the disk, so the screen's
    // collected output goes out.
    DoorFileWriter(SeqFile& files, WholeFileHost& whole, std::function<void()> beforeDisk = {})
        : files_(files), whole_(whole), beforeDisk_(std::move(beforeDisk)) {}

    void writeDataFile(const DoorSettings& settings);
    void writeConfigFile(const DoorSettings& settings);
    void write(DoorFile file, const DoorSettings& settings);
    // Replaces the file with the lines, one open, line and close per line,
    // then puts the new file in place.
    void writeLineByLine(const Text& fileName, int channel, const std::vector<Text>& lines);

private:
    SeqFile& files_;
    WholeFileHost& whole_;
    std::function<void()> beforeDisk_;
};

// What line 7-9 adds to an offered file's directory: a backslash and its name.
Text pathSuffix(const Text& name);

// The 13 lines of the data file and the 4 of the configuration file, in order.
std::vector<Text> dataFileLines(const DoorSettings& settings);
std::vector<Text> configFileLines(const DoorSettings& settings);

}  // namespace tav
