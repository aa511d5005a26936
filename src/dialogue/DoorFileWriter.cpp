#include "dialogue/DoorFileWriter.h"

#include <algorithm>

namespace tav {

namespace {

constexpr char kEndOfFileMark = 26;

Text withoutEndOfFileMark(Text line) {
    line.erase(std::remove(line.begin(), line.end(), kEndOfFileMark), line.end());
    return line;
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

Text suffixOf(const DoorLine& line, const DoorSettings& settings) {
    if (line.joined) return '\\' + answerIn(settings, line.joined);
    return Text(line.suffix);
}

std::vector<Text> doorFileLines(DoorFile file, const DoorSettings& settings) {
    std::vector<Text> lines;
    for (const DoorLine& line : doorFileLayout(file)) {
        lines.push_back(answerIn(settings, line.field) + suffixOf(line, settings));
    }
    return lines;
}

void DoorFileWriter::writeDataFile(const DoorSettings& settings) {
    writeLineByLine(kDataFileName, kDataChannel, dataFileLines(settings));
}

void DoorFileWriter::writeConfigFile(const DoorSettings& settings) {
    writeLineByLine(kConfigFileName, kConfigChannel, configFileLines(settings));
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

void DoorFileWriter::writeLineByLine(const Text& fileName, int channel,
                                     const std::vector<Text>& lines) {
    if (beforeDisk_) beforeDisk_();
    whole_.replaceWhole(fileName);
    bool first = true;
    for (const Text& line : lines) {
        if (first) {
            files_.openOutput(fileName, channel);
        } else {
            files_.openAppend(fileName, channel);
        }
        first = false;
        files_.printLine(channel, withoutEndOfFileMark(line));
        files_.closeAll();
    }
    whole_.commit();
}

}  // namespace tav
