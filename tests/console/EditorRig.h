#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/FakeStandardOutput.h"
#include "console/LineEditor.h"
#include "console/LineInput.h"
#include "console/ScriptedKeys.h"
#include "console/TextScreen.h"

namespace tav::test {

// The character bytes of `count` cells from (row, column) on.
inline std::string cellsOf(const TextScreen& screen, int row, int column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>(screen.cell(row, column + i).ch);
    return text;
}

// A whole row without its trailing blanks.
inline std::string rowOf(const TextScreen& screen, int row) {
    std::string text = cellsOf(screen, row, 1, TextScreen::width);
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string{} : text.substr(0, last + 1);
}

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

    std::string cells(int row, int column, int count) const { return cellsOf(screen, row, column, count); }
};

// Prompted input on a fresh screen, fed from a script; standard input and
// output are the console unless told otherwise.
struct InputRig {
    explicit InputRig(bool stdoutIsConsole = true, bool stdinIsConsole = true)
        : out(stdoutIsConsole), input(screen, keys, out, stdinIsConsole) {}

    TextScreen screen;
    ScriptedKeys keys;
    FakeStandardOutput out;
    LineInput input;

    std::string cells(int row, int column, int count) const { return cellsOf(screen, row, column, count); }
    std::string row(int r) const { return rowOf(screen, r); }
};

}  // namespace tav::test
