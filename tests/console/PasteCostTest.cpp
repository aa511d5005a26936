// What a long paste onto a full answer costs: nothing on the screen changes,
// so every presentation of the screen model finds nothing to draw and the
// cursor as it was; the keys owe one beep per refused group, and each beep is
// sounded, those of one burst together.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "base/RuntimeError.h"
#include "console/FakeStandardOutput.h"
#include "console/LineEditor.h"
#include "console/ScriptedKeys.h"
#include "console/TextScreen.h"

namespace tav {
namespace {

using test::FakeStandardOutput;
using test::ScriptedKeys;
using test::ScriptEnded;

// What a display would have to send for each presentation: cells to draw, or
// a change of the cursor's visibility.
class ChangeRecorder : public ScreenPresenter {
public:
    void present(TextScreen& screen) override {
        ++presentations;
        if (screen.anyDirty()) ++drawing;
        if (shownVisible_ != screen.cursorVisible()) ++visibilityChanges;
        shownVisible_ = screen.cursorVisible();
        screen.clearDamage();
    }
    void reset() { presentations = drawing = visibilityChanges = 0; }

    int presentations = 0;
    int drawing = 0;
    int visibilityChanges = 0;

private:
    bool shownVisible_ = false;
};

constexpr std::size_t kLongest = 255;
constexpr std::size_t kGroup = 16;
constexpr std::size_t kGroups = 256;

TEST(PasteCost, APasteOntoAFullAnswerDrawsNothingAndOwesOneBeepPerGroup) {
    for (const bool insert : {false, true}) {
        SCOPED_TRACE(insert ? "insert mode" : "overwrite mode");
        ChangeRecorder recorder;
        TextScreen screen;
        screen.setPresenter(&recorder);
        screen.locate(5, 19);
        FakeStandardOutput out;
        int bellWrites = 0;
        out.onWrite = [&](std::string_view bytes) {
            if (bytes.find('\a') != std::string_view::npos) ++bellWrites;
        };
        ScriptedKeys keys;
        keys.typed(std::string(kLongest, 'a'));
        if (insert) keys.typed({test::kInsert});
        // Only the paste is counted, from the moment the full answer waits.
        keys.look([&] {
            recorder.reset();
            out.clear();
            bellWrites = 0;
        });
        keys.burst(std::string(kGroups * kGroup, 'p'));
        LineEditor editor(screen, keys, out);
        EXPECT_THROW(editor.readLine(), ScriptEnded);
        screen.setPresenter(nullptr);

        EXPECT_EQ(editor.text(), std::string(kLongest, 'a'));
        EXPECT_EQ(recorder.drawing, 0) << "cells drawn although nothing changed";
        EXPECT_EQ(recorder.visibilityChanges, 0) << "the cursor hidden or shown around nothing";
        EXPECT_EQ(out.beeps(), static_cast<std::ptrdiff_t>(kGroups));
        EXPECT_LT(bellWrites, static_cast<int>(kGroups)) << "each beep of one burst written alone";
    }
}

// The beeps of a burst are owed until the keys at hand are through; when a
// break in the same burst ends the line, each of them is still sounded.
TEST(PasteCost, BeepsOwedWhenABreakEndsTheLineAreAllSounded) {
    TextScreen screen;
    FakeStandardOutput out;
    ScriptedKeys keys;
    keys.typed(std::string(kLongest, 'a')).input(std::string(3 * kGroup, 'p') + "\x03");
    LineEditor editor(screen, keys, out);
    EXPECT_THROW(editor.readLine(), BreakRequest);
    EXPECT_EQ(out.beeps(), 3);
}

}  // namespace
}  // namespace tav
