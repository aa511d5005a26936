#pragma once

#include <vector>

#include "base/Text.h"
#include "dialogue/DoorSettings.h"
#include "files/SeqFile.h"

namespace tav {

// Writes the door's two files in the line layout the door reads, into the
// current directory. Each line is opened, written and closed on its own, so
// every line is on disk before the next one is opened.
//
// The door takes byte 26 for the end of its file, and appending resumes at
// that byte, so a line never carries it: it is left out of the line written.
class DoorFileWriter {
public:
    static constexpr const char* kDataFileName = "TAV.DAT";
    static constexpr const char* kConfigFileName = "TAV.CFG";
    static constexpr int kDataChannel = 1;
    static constexpr int kConfigChannel = 2;

    explicit DoorFileWriter(SeqFile& files) : files_(files) {}

    void writeDataFile(const DoorSettings& settings);
    void writeConfigFile(const DoorSettings& settings);
    // Replaces the file with the lines, one open, line and close per line.
    void writeLineByLine(const Text& fileName, int channel, const std::vector<Text>& lines);

private:
    SeqFile& files_;
};

// The 13 lines of the data file and the 4 of the configuration file, in order.
std::vector<Text> dataFileLines(const DoorSettings& settings);
std::vector<Text> configFileLines(const DoorSettings& settings);

}  // namespace tav
