/*
 * Reads the settings now in the door files and prints them in two forms: as an answers file that
 * can be piped back into the dialogue, and as labelled lines for a person. readCurrentDoorFiles
 * comes first and yields the CurrentDoorFiles that both printers take. Each printer walks
 * dialoguePrompts, so its output follows the order of the questions, not that of the lines in the
 * door files. Results go to standard output and complaints to standard error.
 */
#include "dialogue/SettingsCommands.h"

#include <cstdio>
#include <set>

#include "console/AnswerQuoting.h"
#include "console/LineInput.h"
#include "dialogue/CurrentSettings.h"
#include "dialogue/DialoguePages.h"
#include "dialogue/DoorFileWriter.h"
#include "dialogue/ProgramInfo.h"

namespace tav {

namespace {

const char* fileNameOf(DoorFile file) {
    return file == DoorFile::Data ? DoorFileWriter::kDataFileName : DoorFileWriter::kConfigFileName;
}

// The label of a prompt: its text without the blank before the question mark.
std::string_view labelOf(std::string_view prompt) {
    // At most one blank is dropped, and a label without one, such as "File name #3", stays whole.
    if (!prompt.empty() && prompt.back() == ' ') prompt.remove_suffix(1);
    return prompt;
}

// The door file whose lines hold the answer kept in `field`.
std::optional<DoorFile> fileHolding(AnswerField field) {
    // Accessors are compared by address. Only `field` is looked at, not `joined`: a file's name
    // also has a line of its own, so it is still found.
    for (const DoorFile file : {DoorFile::Data, DoorFile::Config}) {
        for (const DoorLine& line : doorFileLayout(file)) {
            if (line.field == field) return file;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<CurrentDoorFiles> readCurrentDoorFiles(const DoorFileReader& read) {
    const DoorFileBytes data = read(DoorFileWriter::kDataFileName);
    const DoorFileBytes config = read(DoorFileWriter::kConfigFileName);
    // Both files have been read by now, but the first unreadable one ends the check, so a single
    // error is reported. A missing file is no error here and is noted in the flags below.
    for (const auto& [name, file] : {std::pair{DoorFileWriter::kDataFileName, &data},
                                     std::pair{DoorFileWriter::kConfigFileName, &config}}) {
        if (file->state == DoorFileBytes::State::Unreadable) {
            std::fprintf(stderr, "tavconfig: cannot read %s: %s\n", name, file->reason.c_str());
            return std::nullopt;
        }
    }
    CurrentDoorFiles current;
    current.dataMissing = data.state == DoorFileBytes::State::Missing;
    current.configMissing = config.state == DoorFileBytes::State::Missing;
    current.settings =
        settingsFromDoorFiles(doorFileLines(data.bytes), doorFileLines(config.bytes));
    return current;
}

std::vector<AnswerLine> answerLines(const DoorSettings& settings) {
    std::vector<AnswerLine> lines;
    for (const PromptOnPage& prompt : dialoguePrompts()) {
        const Text& value = answerIn(settings, *prompt.step);
        // The first answer has its own conversion because piped input may begin with a byte-order
        // mark, which only the first line can be mistaken for.
        const TypedLine typed = lines.empty() ? firstPipedLineFor(value) : pipedLineFor(value);
        // An upper-casing prompt cannot give back a value with small letters: "free" would return
        // as "FREE", so such a line is marked as not exact.
        const bool keepsCase =
            prompt.step->letterCase == LetterCase::AsTyped || LineInput::toUpper(value) == value;
        lines.push_back({typed.line, typed.exact && keepsCase});
    }
    return lines;
}

int printAnswers(const CurrentDoorFiles& current) {
    std::string out;
    const std::vector<AnswerLine> lines = answerLines(current.settings);
    const std::vector<PromptOnPage> prompts = dialoguePrompts();
    // `lines` and `prompts` come from the same walk over the prompts, so index i means the same
    // question in both.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i].line;
        out += '\n';
        // The warning goes to standard error, which keeps the answers file one line per prompt,
        // and it does not change the exit status.
        if (!lines[i].exact) {
            const std::string_view label = labelOf(prompts[i].step->text);
            std::fprintf(stderr,
                         "tavconfig: line %zu (%.*s): no answer gives this value back exactly; "
                         "the closest one is written\n",
                         i + 1, static_cast<int>(label.size()), label.data());
        }
    }
    return printToStandardOutput(out);
}

std::vector<Text> settingsForPerson(const CurrentDoorFiles& current) {
    std::vector<Text> lines;
    std::set<DoorFile> named;
    for (const PromptOnPage& prompt : dialoguePrompts()) {
        const std::optional<DoorFile> file = fileHolding(prompt.step->field);
        if (file && current.missing(*file)) {
            // insert reports true only the first time, so a missing file gets one line in place of
            // all its settings. With just TAV.DAT missing, its 13 prompts shrink to "TAV.DAT:
            // missing" and the 4 settings of TAV.CFG follow.
            if (named.insert(*file).second) lines.push_back(Text(fileNameOf(*file)) + ": missing");
            continue;
        }
        lines.push_back(Text(labelOf(prompt.step->text)) + ": " +
                        answerIn(current.settings, *prompt.step));
    }
    return lines;
}

int printSettings(const CurrentDoorFiles& current,
                  const std::function<std::string(const Text&)>& forPerson) {
    std::string out;
    for (const Text& line : settingsForPerson(current)) {
        // Each line is converted on its own and the line feed added afterwards, so the conversion
        // never sees it.
        out += forPerson(line);
        out += '\n';
    }
    return printToStandardOutput(out);
}

}  // namespace tav
