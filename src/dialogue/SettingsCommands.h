#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Text.h"
#include "dialogue/DoorFileWriter.h"
#include "dialogue/DoorSettings.h"
#include "files/DoorFileRead.h"

namespace tav {

using DoorFileBytes = DoorFileRead;

// Reads the door file of that name in the current directory.
using DoorFileReader = std::function<DoorFileBytes(const char* name)>;

// What the door files hold now.
struct CurrentDoorFiles {
    DoorSettings settings;
    bool dataMissing = false;
    bool configMissing = false;

    bool missing(DoorFile file) const {
        return file == DoorFile::Data ? dataMissing : configMissing;
    }
};

// Both door files read and turned into the answers that would write them.
// A file that exists but cannot be read: nothing, after a line on standard
// error naming the file and the reason.
std::optional<CurrentDoorFiles> readCurrentDoorFiles(const DoorFileReader& read);

// One line of an answers file.
struct AnswerLine {
    Text line;
    // The line gives the file's value back: a piped run writes it again byte
    // for byte. False where no line can (see pipedLineFor), and where an
    // upper-cased answer holds a lower-case letter (a hand-edited file).
    bool exact = true;
};

// One line for each prompt, in the order they are asked.
std::vector<AnswerLine> answerLines(const DoorSettings& settings);

// Standard output is a text stream: each line ends in "\n", which goes out as
// the system's line end (CR LF on Windows).
//
// --answers: the lines on standard output; a note on standard error for each
// line that does not give its value back. Returns the exit status (1 when
// standard output cannot be written).
int printAnswers(const CurrentDoorFiles& current);

// The settings for a person, in code-page bytes: "label: value" per prompt,
// in the order of the prompts, and "TAV.CFG: missing" once in place of the
// prompts whose answers a missing file would hold.
std::vector<Text> settingsForPerson(const CurrentDoorFiles& current);

// --show: those lines through `forPerson` (code-page bytes to what the
// terminal shows them with). Returns the exit status.
int printSettings(const CurrentDoorFiles& current,
                  const std::function<std::string(const Text&)>& forPerson);

}  // namespace tav
