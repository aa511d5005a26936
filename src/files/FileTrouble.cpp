/*
 * Builds the one-line message for a refused step on a door file. A table pairs steps with phrases
 * that hold a slot, which is filled with the file's name and directory before the reason is
 * appended. Trouble with the directory itself bypasses the table.
 */
#include "files/FileTrouble.h"

#include <array>
#include <string_view>

namespace tav {

namespace {

struct StagePhrase {
    HostStage stage;
    std::string_view phrase;  // "{}" stands for the door file and its directory
};

// Each phrase must contain "{}", since `describe` cuts there without checking that it was found.
// OpenDirectory has no row because `describe` handles it first.
constexpr std::array kPhrases{
    StagePhrase{HostStage::Unnamed, "cannot use {}"},
    StagePhrase{HostStage::LookAtName, "cannot look at {}"},
    StagePhrase{HostStage::FollowLink, "cannot follow the link {}"},
    StagePhrase{HostStage::LinkRefused, "will not follow the link {}"},
    StagePhrase{HostStage::SecondName, "will not replace {}"},
    StagePhrase{HostStage::OpenOld, "cannot open {} for writing"},
    StagePhrase{HostStage::OpenInPlace, "cannot open {}"},
    StagePhrase{HostStage::MakeNew, "cannot make a new file beside {}"},
    StagePhrase{HostStage::OpenNew, "cannot open the new file beside {}"},
    StagePhrase{HostStage::Write, "cannot write {}"},
    StagePhrase{HostStage::Position, "cannot find where to go on writing {}"},
    StagePhrase{HostStage::Read, "cannot read {}"},
    StagePhrase{HostStage::Flush, "cannot put the new {} on the disk"},
    StagePhrase{HostStage::Close, "cannot close {}"},
    StagePhrase{HostStage::KeepAttributes,
                "cannot give the new file the permissions and owner of {}"},
    StagePhrase{HostStage::Rename, "cannot put the new file in the place of {}"},
    StagePhrase{HostStage::FlushDirectory, "cannot put the new name of {} on the disk"},
};

std::string_view phraseOf(HostStage stage) {
    for (const auto& entry : kPhrases) {
        if (entry.stage == stage) return entry.phrase;
    }
    // The first row has to stay Unnamed: its general wording serves a stage that has no row.
    return kPhrases.front().phrase;
}

std::string where(const FileTrouble& trouble) {
    if (trouble.directory.empty()) return trouble.name;
    return trouble.name + " in " + trouble.directory;
}

}  // namespace

std::string describe(const FileTrouble& trouble) {
    std::string line;
    // An empty name means the directory itself, whatever the stage, so `where` is reached only
    // with a name.
    if (trouble.stage == HostStage::OpenDirectory || trouble.name.empty()) {
        line = trouble.directory.empty() ? "cannot open the current directory"
                                         : "cannot open the directory " + trouble.directory;
    } else {
        const std::string_view phrase = phraseOf(trouble.stage);
        // For Write with TAV.DAT and /bbs, `at` is 13 and the result "cannot write TAV.DAT in
        // /bbs".
        const auto at = phrase.find("{}");
        line =
            std::string(phrase.substr(0, at)) + where(trouble) + std::string(phrase.substr(at + 2));
    }
    if (!trouble.reason.empty()) line += ": " + trouble.reason;
    return line;
}

}  // namespace tav
