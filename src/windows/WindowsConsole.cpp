/*
 * Connects the run to the Windows console: it opens the console's own input and screen buffer,
 * saves their settings, switches the input mode and puts the settings back at the end. takeOver
 * must come before attach, because the display is built with the saved cursor and is not made
 * without it. Once attached, the text screen has the display as its presenter, and the keyboard's
 * callback redraws through repaint. Without a console both handles are null and the screen model
 * runs with no display.
 */
#include "windows/WindowsConsole.h"

#include <algorithm>
#include <cstdio>

#include <windows.h>

#include "base/Cp437.h"
#include "console/TextScreen.h"

namespace tav {

namespace {

void* openConsole(const wchar_t* name) {
    const HANDLE handle =
        ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    // Failure becomes null, so that a plain null test serves for these handles in the rest of the
    // class.
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

void closeConsole(void* handle) {
    if (handle) ::CloseHandle(handle);
}

std::optional<CONSOLE_SCREEN_BUFFER_INFO> bufferInfo(void* output) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!output || !::GetConsoleScreenBufferInfo(output, &info)) return std::nullopt;
    return info;
}

}  // namespace

unsigned long runInputMode(unsigned long saved) {
    // A saved mode of 0x1F7 gives 0xC8: window input (0x08) plus the two kept bits (0x80 and
    // 0x40). Line input, echo and processed input fall away because the mask does not hold them.
    return ENABLE_WINDOW_INPUT | (saved & (ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE));
}

bool WindowsConsole::inputIsTerminal() {
    return isConsoleHandle(::GetStdHandle(STD_INPUT_HANDLE));
}

std::string WindowsConsole::textForPerson(const std::string& codePageText) {
    std::wstring glyphs;
    for (const char byte : codePageText) {
        glyphs += static_cast<wchar_t>(cp437Glyph(static_cast<std::uint8_t>(byte)));
    }
    if (glyphs.empty()) return {};
    const UINT codePage = ::GetConsoleOutputCP() != 0 ? ::GetConsoleOutputCP() : CP_UTF8;
    const int size = static_cast<int>(glyphs.size());
    // The first call only measures, since a glyph may take several bytes: é, 0x82 in code page
    // 437, takes two in UTF-8.
    const int bytes =
        ::WideCharToMultiByte(codePage, 0, glyphs.data(), size, nullptr, 0, nullptr, nullptr);
    std::string shown(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
    ::WideCharToMultiByte(codePage, 0, glyphs.data(), size, shown.data(), bytes, nullptr, nullptr);
    return shown;
}

WindowsConsole::WindowsConsole()
    : input_(openConsole(L"CONIN$")),
      output_(openConsole(L"CONOUT$")),
      stdinIsConsole_(isConsoleHandle(::GetStdHandle(STD_INPUT_HANDLE))),
      keys_(input_, events_, [this] { repaint(); }),
      pipedKeys_(events_) {
    if (!input_ || !output_) {
        // Half a console is none: run headless on the standard handles.
        closeConsole(input_);
        closeConsole(output_);
        input_ = nullptr;
        output_ = nullptr;
    }
}

WindowsConsole::~WindowsConsole() {
    // The screen may outlive this object, so it must let go of the display before the display is
    // destroyed.
    if (screen_) screen_->setPresenter(nullptr);
    releaseConsole();
    closeConsole(input_);
    closeConsole(output_);
}

std::optional<int> WindowsConsole::takeOver() {
    if (!attached()) return std::nullopt;
    ConsoleSettings settings;
    DWORD mode = 0;
    if (::GetConsoleMode(input_, &mode)) settings.inputMode = mode;
    if (::GetConsoleMode(output_, &mode)) settings.outputMode = mode;
    settings.inputCodePage = ::GetConsoleCP();
    settings.outputCodePage = ::GetConsoleOutputCP();
    CONSOLE_CURSOR_INFO cursor{};
    if (::GetConsoleCursorInfo(output_, &cursor)) {
        settings.cursorSize = cursor.dwSize;
        settings.cursorVisible = cursor.bVisible != FALSE;
    }
    if (const auto info = bufferInfo(output_)) {
        settings.attributes = info->wAttributes;
        // The position counts from 1 inside the visible window, not the whole buffer: a cursor on
        // buffer row 120 with the window's top at 100 gives row 21. The clamp covers a cursor
        // scrolled out of view and a window larger than the page.
        cursorAtStart_ = {
            std::clamp(info->dwCursorPosition.Y - info->srWindow.Top + 1, 1, TextScreen::kHeight),
            std::clamp(info->dwCursorPosition.X - info->srWindow.Left + 1, 1, TextScreen::kWidth)};
    }
    // Stored before the input mode changes and before a pending stop is returned, so that
    // releaseConsole can restore the console in either case.
    saved_ = settings;
    ::SetConsoleMode(input_, runInputMode(settings.inputMode));
    if (const auto stop = events_.pendingStop()) return *stop;
    return std::nullopt;
}

std::optional<ConsoleWindow> WindowsConsole::window() const {
    const auto info = bufferInfo(output_);
    if (!info) return std::nullopt;
    // Right and Bottom are inclusive, hence the + 1: columns 0 to 79 make 80.
    return ConsoleWindow{info->srWindow.Left, info->srWindow.Top,
                         info->srWindow.Right - info->srWindow.Left + 1,
                         info->srWindow.Bottom - info->srWindow.Top + 1};
}

std::optional<std::string> WindowsConsole::sizeProblem() {
    const auto shown = window();
    // A size that cannot be read counts as no problem, which lets a headless run go on.
    if (!shown || fitsThePages(shown->columns, shown->rows)) return std::nullopt;
    return tooSmallMessage("console window", shown->columns, shown->rows);
}

void WindowsConsole::attach(TextScreen& screen) {
    screen_ = &screen;
    if (!attached()) return;  // headless: the model alone
    const auto shown = window();
    if (!shown || !saved_) return;
    display_ = std::make_unique<ConsoleDisplay>(
        output_, *shown, static_cast<int>(saved_->cursorSize), saved_->cursorVisible);
    screen.setPresenter(display_.get());
}

void WindowsConsole::detach() {
    // The display itself stays alive, but with screen_ null repaint does nothing. Only a raw
    // pointer to the screen is kept, so detach has to come before the screen is destroyed.
    if (screen_) screen_->setPresenter(nullptr);
    screen_ = nullptr;
}

KeySource& WindowsConsole::answerKeys() {
    if (inputIsConsole()) return keys_;
    return pipedKeys_;
}

void WindowsConsole::installDiskFailureHandling() {
    // The error mode belongs to the whole process, and the call returns the earlier one. A second
    // install without a removal between would save this mode as the earlier one.
    savedErrorMode_ = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

void WindowsConsole::removeDiskFailureHandling() {
    ::SetErrorMode(savedErrorMode_);
}

CursorPosition WindowsConsole::cursorAtStart() {
    return cursorAtStart_;
}

void WindowsConsole::releaseConsole() {
    if (!saved_) return;
    const ConsoleSettings settings = *saved_;
    // Cleared first, so that a second call, such as the destructor's after the run's own, finds
    // nothing to restore.
    saved_.reset();
    ::SetConsoleMode(input_, settings.inputMode);
    ::SetConsoleMode(output_, settings.outputMode);
    ::SetConsoleCP(settings.inputCodePage);
    ::SetConsoleOutputCP(settings.outputCodePage);
    const CONSOLE_CURSOR_INFO cursor{settings.cursorSize, settings.cursorVisible ? TRUE : FALSE};
    ::SetConsoleCursorInfo(output_, &cursor);
    ::SetConsoleTextAttribute(output_, settings.attributes);
}

// Through the C library's standard error, as the program's other messages go.
void WindowsConsole::writeError(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void WindowsConsole::repaint() {
    if (!display_ || !screen_) return;
    // The window may have changed size since the last drawing, so the display gets the present one
    // before it draws.
    if (const auto shown = window()) display_->resize(*shown);
    display_->repaint(*screen_);
}

}  // namespace tav
