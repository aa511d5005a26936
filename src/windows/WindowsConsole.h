#pragma once

#include <memory>
#include <optional>
#include <string>

#include "runtime/ConsoleHost.h"
#include "runtime/ConsoleSize.h"
#include "windows/ConsoleDisplay.h"
#include "windows/ConsoleKeyboard.h"
#include "windows/ControlEvents.h"
#include "windows/StandardHandles.h"

namespace tav {

class TextScreen;

// What the console was like when the program took it over, given back at the
// end: the input and output modes, the code pages, the cursor and the colours.
struct ConsoleSettings {
    unsigned long inputMode = 0;
    unsigned long outputMode = 0;
    unsigned inputCodePage = 0;
    unsigned outputCodePage = 0;
    unsigned long cursorSize = 25;
    bool cursorVisible = true;
    unsigned short attributes = 0x07;
};

// The input mode while the program runs: no line editing, no echo, and Ctrl-C
// as a key (processed input off); size changes reported; the quick-edit choice
// and the extended flags as the sysop had them.
unsigned long runInputMode(unsigned long saved);

// The host on Windows: the console's screen buffer and input queue (whatever
// the standard handles are redirected to), the control events, and the
// standard handles. Built before the dialogue, given back by the end of the
// run (and by its destructor on any other way out).
class WindowsConsole : public ConsoleHost {
public:
    WindowsConsole();

    // For the entry, before any console is built: whether standard input is
    // the console, and how a code-page line is shown on standard output (in
    // the console's output code page; UTF-8 without a console).
    static bool inputIsTerminal();
    static std::string textForPerson(const std::string& codePageText);
    ~WindowsConsole() override;
    WindowsConsole(const WindowsConsole&) = delete;
    WindowsConsole& operator=(const WindowsConsole&) = delete;

    // ConsoleHost.
    std::optional<int> takeOver() override;
    std::optional<std::string> sizeProblem() override;
    void attach(TextScreen& screen) override;
    void detach() override;
    StandardOutput& standardOutput() override { return stdout_; }
    void writeError(std::string_view line) override;
    KeySource& keyboard() override { return keys_; }
    PauseHost& pauseHost() override { return keys_; }
    KeySource& answerKeys() override;

    // RunHost. Disk-level failures are returned by the failing call and never
    // put to the user as a question (the system's error mode).
    void installDiskFailureHandling() override;
    void removeDiskFailureHandling() override;
    CursorPosition cursorAtStart() override;
    bool inputIsConsole() override { return stdinIsConsole_; }
    void releaseConsole() override;

private:
    bool attached() const { return output_ != nullptr; }
    std::optional<ConsoleWindow> window() const;
    void repaint();

    ControlEvents events_;
    // The console's own input queue and screen buffer, also when standard
    // input or output is redirected; null without a console.
    void* input_ = nullptr;
    void* output_ = nullptr;
    WindowsStandardOutput stdout_;
    const bool stdinIsConsole_;
    ConsoleKeyboard keys_;
    PipedKeys pipedKeys_;
    std::optional<ConsoleSettings> saved_;
    CursorPosition cursorAtStart_;
    unsigned savedErrorMode_ = 0;
    std::unique_ptr<ConsoleDisplay> display_;
    TextScreen* screen_ = nullptr;
};

}  // namespace tav
