#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Text.h"
#include "dialogue/DoorSettings.h"
#include "files/SeqFile.h"
#include "files/WholeFileHost.h"

namespace tav {

// The door's two files.
enum class DoorFile : std::uint8_t { Data, Config };

// One line of a door file: the answer in `field`, then either a fixed text or
// a backslash and the answer in `joined` (a directory and its file's name).
struct DoorLine {
    AnswerField field;
    std::string_view suffix = {};
    AnswerField joined = nullptr;
};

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

    // `files` writes through `whole`. `beforeDisk` runs before each door file
    // is written: the program is about to wait for the disk, so the screen's
    // collected output goes out.
    DoorFileWriter(SeqFile& files, WholeFileHost& whole, std::function<void()> beforeDisk = {})
        : files_(files), whole_(whole), beforeDisk_(std::move(beforeDisk)) {}

    void writeDataFile(const DoorSettings& settings);
    void writeConfigFile(const DoorSettings& settings);
    void write(DoorFile file, const DoorSettings& settings);

private:
    // Replaces the file with the lines of its layout, one open, line and
    // close per line, then puts the new file in place.
    void writeLineByLine(const Text& fileName, int channel, DoorFile file,
                         const DoorSettings& settings);
    const Text& lineToWrite(const DoorLine& line, const DoorSettings& settings);

    SeqFile& files_;
    WholeFileHost& whole_;
    std::function<void()> beforeDisk_;
    Text line_;
};

// Each door file's lines in order: what is written, and what is read back.
std::span<const DoorLine> doorFileLayout(DoorFile file);

// What a line of the layout adds after its answer.
Text suffixOf(const DoorLine& line, const DoorSettings& settings);

// Every line of the file, in order.
std::vector<Text> doorFileLines(DoorFile file, const DoorSettings& settings);
inline std::vector<Text> dataFileLines(const DoorSettings& settings) {
    return doorFileLines(DoorFile::Data, settings);
}
inline std::vector<Text> configFileLines(const DoorSettings& settings) {
    return doorFileLines(DoorFile::Config, settings);
}

}  // namespace tav
