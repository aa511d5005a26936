#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/FakeStandardOutput.h"
#include "console/LineEditor.h"
#include "console/LineInput.h"
#include "console/ScreenText.h"
#include "console/ScriptedKeys.h"
#include "console/TextScreen.h"

namespace tav::test {

// One editor on a fresh screen, fed from a script.
struct EditorRig {
    TextScreen screen;
    ScriptedKeys keys;
    FakeStandardOutput out;
    LineEditor editor{screen, keys, out};

    // Runs until the script ends; true when Enter finished the line first.
    bool play() {
        try {
            editor.readLine();
            return true;
        } catch (const ScriptEnded&) {
            return false;
        }
    }
    // Runs the editor, expecting the script to end in the middle of the line.
    void playToScriptEnd() { EXPECT_THROW(editor.readLine(), ScriptEnded); }

    std::string cells(int row, int column, int count) const {
        return cellsOf(screen, row, column, count);
    }
};

// Prompted input on a fresh screen, fed from a script; standard output is the
// console unless told otherwise.
struct InputRig {
    explicit InputRig(bool stdoutIsConsole = true)
        : out(stdoutIsConsole), input(screen, keys, text) {}

    TextScreen screen;
    ScriptedKeys keys;
    FakeStandardOutput out;
    ProgramText text{screen, out};
    LineInput input;

    std::string cells(int row, int column, int count) const {
        return cellsOf(screen, row, column, count);
    }
    std::string row(int r) const { return rowOf(screen, r); }
};

}  // namespace tav::test
