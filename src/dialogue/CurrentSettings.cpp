/*
 * Turns the bytes of the two door files back into the answers that would write them. The bytes are
 * first cut into lines; each line is then matched by position with an entry of its file's layout
 * and loses what that entry adds. It undoes the work of DoorFileWriter, so both lean on the same
 * doorFileLayout and suffixOf.
 */
#include "dialogue/CurrentSettings.h"

#include <span>
#include <utility>

#include "dialogue/DoorFileWriter.h"

namespace tav {

namespace {

constexpr char kEndOfFileMark = 26;
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';

// `number` counts from 1 and must not be 0; past the end it gives an empty text.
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
        // A carriage return goes only when a line feed follows it; at the very end of the bytes it
        // stays in the line.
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
    // Lines whose answer is joined with another are read once that other is.
    for (const bool joined : {false, true}) {
        for (const auto& [file, lines] :
             {std::pair{DoorFile::Data, &dataLines}, std::pair{DoorFile::Config, &configLines}}) {
            const std::span<const DoorLine> layout = doorFileLayout(file);
            for (std::size_t i = 0; i < layout.size(); ++i) {
                const DoorLine& line = layout[i];
                if ((line.joined != nullptr) != joined) continue;
                // With "FREE" already read as the name, the suffix is "\FREE" and "C:\FILES\FREE"
                // gives "C:\FILES".
                line.field(s) = withoutSuffix(lineAt(*lines, i + 1), suffixOf(line, s));
            }
        }
    }
    return s;
}

}  // namespace tav
