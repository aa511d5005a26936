#include "dialogue/CurrentSettings.h"

#include "dialogue/DoorFileWriter.h"

namespace tav {

namespace {

constexpr char kEndOfFileMark = 26;
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';

Text lineAt(const std::vector<Text>& lines, std::size_t number) {
    return number <= lines.size() ? lines[number - 1] : Text();
}

Text withoutSuffix(const Text& line, const Text& suffix) {
    if (line.size() < suffix.size() ||
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return line;
    }
    return line.substr(0, line.size() - suffix.size());
}

}  // namespace

std::vector<Text> doorFileLines(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find(kEndOfFileMark));
    std::vector<Text> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find(kLineFeed);
        std::string_view line = bytes.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == kCarriageReturn) {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return lines;
}

DoorSettings settingsFromDoorFiles(const std::vector<Text>& dataLines,
                                   const std::vector<Text>& configLines) {
    DoorSettings s;
    for (std::size_t i = 0; i < s.files.size(); ++i) {
        FileEntry& file = s.files[i];
        file.name = lineAt(dataLines, 1 + i);
        file.description = lineAt(dataLines, 4 + i);
        file.directory = withoutSuffix(lineAt(dataLines, 7 + i), pathSuffix(file.name));
    }
    s.securityLevel = lineAt(dataLines, 10);
    s.dszComPort = lineAt(dataLines, 11);
    s.userInfoDir = withoutSuffix(lineAt(dataLines, 12), DoorFileWriter::kUserInfoSuffix);
    s.activityLogPath = lineAt(dataLines, 13);
    s.doorSysDir = withoutSuffix(lineAt(configLines, 1), DoorFileWriter::kDoorSysSuffix);
    s.bbsName = lineAt(configLines, 2);
    s.sysopFirstName = lineAt(configLines, 3);
    s.sysopLastName = lineAt(configLines, 4);
    return s;
}

}  // namespace tav
