// The standard handles on Windows: what counts as the console, and piped
// answers read through a real pipe.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include <windows.h>

#include "windows/ControlEvents.h"
#include "windows/StandardHandles.h"

namespace tav {
namespace {

// Only a console handle is the console: NUL, a file and a pipe are not.
TEST(StandardHandles, OnlyAConsoleHandleIsTheConsole) {
    // NUL is a character device, as the console is, so a test of the handle's file type alone
    // would take it for one.
    const HANDLE nul =
        ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(nul, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(isConsoleHandle(nul));
    ::CloseHandle(nul);

    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    EXPECT_FALSE(isConsoleHandle(readEnd));
    EXPECT_FALSE(isConsoleHandle(writeEnd));
    ::CloseHandle(readEnd);
    ::CloseHandle(writeEnd);

    // GetStdHandle gives null where the process has no such handle and INVALID_HANDLE_VALUE when
    // it fails, so both can reach the check.
    EXPECT_FALSE(isConsoleHandle(nullptr));
    EXPECT_FALSE(isConsoleHandle(INVALID_HANDLE_VALUE));
}

// Standard input replaced by a pipe for one test.
class PipedInput {
public:
    // All the bytes are written before anything reads them, so they must fit in the pipe's buffer
    // or the write would block.
    explicit PipedInput(std::string_view bytes) : saved_(::GetStdHandle(STD_INPUT_HANDLE)) {
        HANDLE writeEnd = nullptr;
        ok_ = ::CreatePipe(&readEnd_, &writeEnd, nullptr, 0) != FALSE;
        if (!ok_) return;
        // With the only write end closed, a read past the last byte ends instead of waiting for
        // more.
        DWORD written = 0;
        ::WriteFile(writeEnd, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(writeEnd);  // the end of the answers
        ::SetStdHandle(STD_INPUT_HANDLE, readEnd_);
    }
    ~PipedInput() {
        ::SetStdHandle(STD_INPUT_HANDLE, saved_);
        // Closed only after the saved handle is back, so standard input never names a closed
        // handle.
        if (ok_) ::CloseHandle(readEnd_);
    }
    PipedInput(const PipedInput&) = delete;
    PipedInput& operator=(const PipedInput&) = delete;
    bool ok() const { return ok_; }

private:
    HANDLE saved_;
    HANDLE readEnd_ = nullptr;
    bool ok_ = false;
};

std::vector<Key> keysOf(std::string_view bytes) {
    // Declared before the reader, so the pipe is in place when the reader is made and outlives it.
    PipedInput input(bytes);
    EXPECT_TRUE(input.ok());
    ControlEvents events;
    PipedKeys keys(events);
    std::vector<Key> read;
    for (;;) {
        const Key key = keys.readKey();
        read.push_back(key);
        // The bound stops a reader that never reports the end: two bytes without a line end give
        // at most four keys, the last two being Enter and the end.
        if (key.code == KeyCode::EndOfInput || read.size() > bytes.size() + 2) break;
    }
    return read;
}

const Key kEnter = Key::control(13);
const Key kEnd = Key::named(KeyCode::EndOfInput);

TEST(PipedAnswers, EveryLineEndFinishesALineAndSoDoesTheEnd) {
    EXPECT_EQ(keysOf("a\r\nb\r\n"),
              (std::vector<Key>{Key::character('a'), kEnter, Key::character('b'), kEnter, kEnd}));
    EXPECT_EQ(keysOf("a\nb\n"),
              (std::vector<Key>{Key::character('a'), kEnter, Key::character('b'), kEnter, kEnd}));
    // An unfinished last line still gets its Enter, but empty input has no line to finish and
    // gives the end alone.
    EXPECT_EQ(keysOf("a\r\nb"),
              (std::vector<Key>{Key::character('a'), kEnter, Key::character('b'), kEnter, kEnd}));
    EXPECT_EQ(keysOf(""), (std::vector<Key>{kEnd}));
    EXPECT_EQ(keysOf("\x82\x1b"),
              (std::vector<Key>{Key::character(0x82), Key::control(27), kEnter, kEnd}));
}

}  // namespace
}  // namespace tav
