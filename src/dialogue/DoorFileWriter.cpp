#include "dialogue/DoorFileWriter.h"

#include <string>

namespace tav {

namespace {

constexpr char kEndOfFileMark = 26;

void appendSuffix(const DoorLine& line, const DoorSettings& settings, Text& to) {
    if (line.joined) {
        to += '\\';
        to += answerIn(settings, line.joined);
    } else {
        to += line.suffix;
    }
}

void appendLine(const DoorLine& line, const DoorSettings& settings, Text& to) {
    to += answerIn(settings, line.field);
    appendSuffix(line, settings, to);
}

constexpr DoorLine kDataLines[] = {
    {field::fileName<0>},
    {field::fileName<1>},
    {field::fileName<2>},
    {field::fileDescription<0>},
    {field::fileDescription<1>},
    {field::fileDescription<2>},
    {field::fileDirectory<0>, {}, field::fileName<0>},
    {field::fileDirectory<1>, {}, field::fileName<1>},
    {field::fileDirectory<2>, {}, field::fileName<2>},
    {field::securityLevel},
    {field::dszComPort},
    {field::userInfoDir, "\\USERINFO.DAT"},
    {field::activityLogPath},
};

constexpr DoorLine kConfigLines[] = {
    {field::doorSysDir, "\\DOOR.SYS"},
    {field::bbsName},
    {field::sysopFirstName},
    {field::sysopLastName},
};

}  // namespace

std::span<const DoorLine> doorFileLayout(DoorFile file) {
    return file == DoorFile::Data ? std::span<const DoorLine>(kDataLines)
                                  : std::span<const DoorLine>(kConfigLines);
}

void DoorFileWriter::writeDataFile(const DoorSettings& settings) {
    writeLineByLine(kDataFileName, kDataChannel, DoorFile::Data, settings);
}

void DoorFileWriter::writeConfigFile(const DoorSettings& settings) {
    writeLineByLine(kConfigFileName, kConfigChannel, DoorFile::Config, settings);
}

void DoorFileWriter::write(DoorFile file, const DoorSettings& settings) {
    switch (file) {
        case DoorFile::Data:
            writeDataFile(settings);
            return;
        case DoorFile::Config:
            writeConfigFile(settings);
            return;
    }
}

// Line by line: the first line's open empties the new file, each later
// line's appends to it, and every line is closed before the next is opened,
// so each line written is on the disk. The lines are built one at a time,
// from the layout, in the writer's own storage.
void DoorFileWriter::writeLineByLine(const Text& fileName, int channel, DoorFile file,
                                     const DoorSettings& settings) {
    if (beforeDisk_) beforeDisk_();
    whole_.replaceWhole(fileName);
    bool first = true;
    for (const DoorLine& line : doorFileLayout(file)) {
        if (first) {
            files_.openOutput(fileName, channel);
        } else {
            files_.openAppend(fileName, channel);
        }
        first = false;
        files_.printLine(channel, lineToWrite(line, settings));
        files_.closeAll();
    }
    whole_.commit();
}

// Each line is built in the writer's own storage, kept from line to line.
const Text& DoorFileWriter::lineToWrite(const DoorLine& line, const DoorSettings& settings) {
    line_.clear();
    appendLine(line, settings, line_);
    std::erase(line_, kEndOfFileMark);
    return line_;
}

Text suffixOf(const DoorLine& line, const DoorSettings& settings) {
    Text suffix;
    appendSuffix(line, settings, suffix);
    return suffix;
}

std::vector<Text> doorFileLines(DoorFile file, const DoorSettings& settings) {
    const std::span<const DoorLine> layout = doorFileLayout(file);
    std::vector<Text> lines(layout.size());
    for (std::size_t i = 0; i < layout.size(); ++i) appendLine(layout[i], settings, lines[i]);
    return lines;
}

}  // namespace tav
