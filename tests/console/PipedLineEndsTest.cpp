// The line ends of redirected standard input, as the line editor receives
// them: every convention an editor may save, and a last line without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RuntimeError.h"
#include "console/FakeStandardOutput.h"
#include "console/LineEditor.h"
#include "console/PipedLineEnds.h"
#include "console/TextScreen.h"

namespace tav {
namespace {

// The bytes of an answers file through the piped key source's line ends.
class PipedBytes : public KeySource {
public:
    explicit PipedBytes(std::string bytes) : bytes_(std::move(bytes)) {}
    // A byte may give no key, as one half of a CR LF pair does, so the loop reads on until one
    // does. When the bytes are used up each further call asks atEnd(), which can first end an open
    // line. The cast keeps bytes above 127 from turning negative.
    Key readKey() override {
        while (next_ < bytes_.size()) {
            if (const auto key = lineEnds_.keyFor(static_cast<std::uint8_t>(bytes_[next_++]))) {
                return *key;
            }
        }
        return lineEnds_.atEnd();
    }
    bool keyWaiting() override { return false; }
    void discardTypeAhead() override {}

private:
    std::string bytes_;
    std::size_t next_ = 0;
    PipedLineEnds lineEnds_;
};

struct PipedCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // then the input is past its end
};

TEST(PipedLineEnds, EachConventionEndsALineAndTheLastLineNeedsNone) {
    // In "ab\n\rcd\n" the LF ends "ab" and the CR then ends an empty line. In "ab\nc\b" the last
    // line is empty again after the deletion, yet a byte of it has arrived, so the end of input
    // still finishes it as "".
    const std::vector<PipedCase> cases{
        {"CR ends lines", "ab\rcd\r", {"ab", "cd"}},
        {"LF ends lines", "ab\ncd\n", {"ab", "cd"}},
        {"CR LF is one line end", "ab\r\ncd\r\n", {"ab", "cd"}},
        {"an empty line between CR LF pairs", "ab\r\n\r\ncd\r\n", {"ab", "", "cd"}},
        {"LF CR is two line ends", "ab\n\rcd\n", {"ab", "", "cd"}},
        {"8 deletes, 27 clears", "abc\bd\r\x1bxy\r", {"abd", "xy"}},
        {"127 is a byte", "a\x7f\r", {"a\x7f"}},
        {"the last line without a line end", "ab\ncd", {"ab", "cd"}},
        {"a last line of one byte", "ab\r\nc", {"ab", "c"}},
        {"a last line that deletes itself still ends", "ab\nc\b", {"ab", ""}},
        {"a last line of blanks", "ab\n  ", {"ab", "  "}},
        {"nothing after the last line end", "ab\r\n", {"ab"}},
        {"a CR whose LF never comes", "ab\r", {"ab"}},
        {"no input at all", "", {}},
    };
    for (const PipedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextScreen screen;
        test::FakeStandardOutput out;
        PipedBytes keys(c.bytes);
        LineEditor editor(screen, keys, out);
        for (const std::string& line : c.lines) EXPECT_EQ(editor.readLine(), line);
        // One more read than there are lines must raise the error, which shows that no extra empty
        // line is made up at the end. ADD_FAILURE only records, so the loop goes on to the next
        // case.
        try {
            editor.readLine();
            ADD_FAILURE() << "a line past the end of the input";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.code(), err::kInputPastEndOfFile);
        }
    }
}

TEST(PipedLineEnds, TheEndGivesEnterOnceThenStaysAtTheEnd) {
    PipedLineEnds lineEnds;
    EXPECT_FALSE(lineEnds.keyFor('\n') == std::nullopt);
    EXPECT_EQ(lineEnds.keyFor('x'), Key::character('x'));
    // The x has opened a line, so the end first gives one Enter to finish it. That closes the
    // line, and from then on the answer is EndOfInput however often it is asked.
    EXPECT_TRUE(lineEnds.endFinishesLine());
    EXPECT_EQ(lineEnds.atEnd(), Key::control(13));
    EXPECT_FALSE(lineEnds.endFinishesLine());
    EXPECT_EQ(lineEnds.atEnd(), Key::named(KeyCode::EndOfInput));
    EXPECT_EQ(lineEnds.atEnd(), Key::named(KeyCode::EndOfInput));
}

}  // namespace
}  // namespace tav
