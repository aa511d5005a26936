#include "dialogue/DoorFileWriter.h"

#include <algorithm>

namespace tav {

namespace {

constexpr char kEndOfFileMark = 26;

Text withoutEndOfFileMark(Text line) {
    line.erase(std::remove(line.begin(), line.end(), kEndOfFileMark), line.end());
    return line;
}

Text fullPath(const FileEntry& file) {
    return file.directory + pathSuffix(file.name);
}

}  // namespace

Text pathSuffix(const Text& name) {
    return '\\' + name;
}

std::vector<Text> dataFileLines(const DoorSettings& s) {
    const auto& f = s.files;
    return {f[0].name,        f[1].name,        f[2].name,
            f[0].description, f[1].description, f[2].description,
            fullPath(f[0]),   fullPath(f[1]),   fullPath(f[2]),
            s.securityLevel,  s.dszComPort,     s.userInfoDir + DoorFileWriter::kUserInfoSuffix,
            s.activityLogPath};
}

std::vector<Text> configFileLines(const DoorSettings& s) {
    return {s.doorSysDir + DoorFileWriter::kDoorSysSuffix, s.bbsName, s.sysopFirstName,
            s.sysopLastName};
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
