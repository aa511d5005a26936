// Terminal bytes through the key decoder into the line editor on the screen
// model. Whatever arrives, the editor must keep its text within 255 bytes, its
// cursor within the text, and the screen showing exactly that text from where
// the prompt ended.
//
// Input layout: five header bytes (flags, prompt row, prompt length, colours),
// then chunks of a header byte (low nibble: length, high nibble: the pause
// after the chunk, from kGaps) followed by that many terminal bytes.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/RuntimeError.h"
#include "console/Key.h"
#include "console/LineEditor.h"
#include "console/StandardOutput.h"
#include "console/TextScreen.h"
#include "terminal/KeyDecoder.h"

namespace {

using tav::Key;
using tav::KeyDecoder;
using tav::TextScreen;
using Clock = KeyDecoder::Clock;
using std::chrono::milliseconds;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "line editor invariant broken: %s\n", what);
    std::abort();
}

void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

// Pauses between chunks, around the Esc timeout and well past it.
constexpr std::array<milliseconds, 16> kGaps{
    milliseconds{0},  milliseconds{0},   milliseconds{0},    milliseconds{0},
    milliseconds{1},  milliseconds{5},   milliseconds{10},   milliseconds{20},
    milliseconds{24}, milliseconds{25},  milliseconds{26},   milliseconds{30},
    milliseconds{50}, milliseconds{100}, milliseconds{1000}, milliseconds{60000},
};

struct ScriptEnd {};

// Keys decoded together are waiting together; a pause separates groups.
class DecodedKeys : public tav::KeySource {
public:
    struct Entry {
        Key key;
        int group;
    };

    DecodedKeys(std::vector<Entry> keys, bool enterAtEnd)
        : keys_(std::move(keys)), enterAtEnd_(enterAtEnd) {}

    Key readKey() override {
        if (next_ < keys_.size()) {
            lastGroup_ = keys_[next_].group;
            return keys_[next_++].key;
        }
        if (enterAtEnd_ && !enterServed_) {
            enterServed_ = true;
            lastGroup_ = -1;
            return Key::control(13);
        }
        throw ScriptEnd{};
    }
    bool keyWaiting() override { return next_ < keys_.size() && keys_[next_].group == lastGroup_; }
    void discardTypeAhead() override {
        while (keyWaiting()) ++next_;
    }

private:
    std::vector<Entry> keys_;
    bool enterAtEnd_;
    bool enterServed_ = false;
    std::size_t next_ = 0;
    int lastGroup_ = -1;
};

class NullOutput : public tav::StandardOutput {
public:
    bool isConsole() const override { return true; }
    void write(std::string_view) override {}
};

struct Setup {
    bool redirected = false;
    bool enterAtEnd = false;
    bool clearFirst = false;
    bool expectCursorReport = false;
    std::uint8_t eraseChar = 0x7F;
    int promptRow = 1;
    int promptLength = 0;
    int foreground = 7;
    int background = 0;
};

Setup readSetup(const std::uint8_t* data) {
    Setup s;
    s.redirected = (data[0] & 1) != 0;
    s.enterAtEnd = (data[0] & 2) != 0;
    s.clearFirst = (data[0] & 4) != 0;
    s.expectCursorReport = (data[0] & 8) != 0;
    s.eraseChar = (data[0] & 16) != 0 ? 0x08 : 0x7F;
    s.promptRow = 1 + data[1] % TextScreen::kScrollBottom;
    s.promptLength = data[2] % (TextScreen::kWidth + 1);
    s.foreground = data[3] % 32;
    s.background = data[4] % 16;
    return s;
}

std::vector<DecodedKeys::Entry> decodeKeys(const std::uint8_t* data, std::size_t size,
                                           const Setup& setup) {
    KeyDecoder decoder(setup.eraseChar);
    decoder.expectCursorReport(setup.expectCursorReport);
    std::vector<DecodedKeys::Entry> keys;
    int group = 0;
    Clock::time_point now = Clock::time_point{} + std::chrono::hours{1};
    const auto drain = [&] {
        while (const auto event = decoder.next(now)) {
            if (event->kind == tav::InputEvent::Kind::Key) keys.push_back({event->key, group});
        }
    };
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t header = data[at++];
        const std::size_t length = std::min<std::size_t>(header & 0x0F, size - at);
        decoder.feed(std::string_view(reinterpret_cast<const char*>(data + at), length), now);
        at += length;
        drain();
        const milliseconds gap = kGaps[header >> 4];
        if (gap.count() > 0) {
            now += gap;
            drain();
            ++group;
        }
    }
    now += std::chrono::seconds{1};
    drain();
    check(!decoder.hasPendingBytes(), "decoder holds bytes long after its deadline");
    return keys;
}

constexpr std::uint8_t kPromptByte = '>';
// Rows above the prompt carry their number in column 1, so the scrolls the
// edit caused can be counted.
std::uint8_t markerOf(int row) {
    return static_cast<std::uint8_t>(0xB0 + row);
}

void drawScene(TextScreen& screen, const Setup& setup) {
    screen.initScreen(setup.promptRow, 1);
    screen.setColors(setup.foreground, setup.background);
    if (setup.clearFirst) screen.clearScreen();
    for (int row = 1; row < setup.promptRow; ++row) {
        screen.locate(row, 1);
        screen.writeChar(markerOf(row));
    }
    screen.locate(setup.promptRow, 1);
    screen.writeText(
        tav::Text(static_cast<std::size_t>(setup.promptLength), static_cast<char>(kPromptByte)));
}

int scrollsSince(const TextScreen& screen, const Setup& setup) {
    if (setup.promptRow == 1) return 0;
    const std::uint8_t top = screen.cell(1, 1).ch;
    check(top >= markerOf(1) && top < markerOf(setup.promptRow),
          "row 1 lost its marker: scrolled too far");
    return top - markerOf(1);
}

long linearOf(int row, int column) {
    return static_cast<long>(row - 1) * TextScreen::kWidth + (column - 1);
}

void checkAttributes(const TextScreen& screen, const Setup& setup, std::uint8_t used) {
    for (int row = 1; row <= TextScreen::kHeight; ++row) {
        for (int column = 1; column <= TextScreen::kWidth; ++column) {
            const std::uint8_t attr = screen.cell(row, column).attr;
            const bool valid = attr == used || (!setup.clearFirst && attr == 0x07);
            check(valid, "a cell has an attribute that was never set");
        }
    }
}

// From the start of the edit to the end of the scroll area: the text, then blanks.
void checkEditArea(const TextScreen& screen, const tav::LineEditor& editor, long start) {
    const tav::Text& text = editor.text();
    const long areaEnd = linearOf(TextScreen::kScrollBottom, TextScreen::kWidth) + 1;
    for (long at = std::max(0L, start); at < areaEnd; ++at) {
        const int row = static_cast<int>(at / TextScreen::kWidth) + 1;
        const int column = static_cast<int>(at % TextScreen::kWidth) + 1;
        const long index = at - start;
        const std::uint8_t shown = screen.cell(row, column).ch;
        if (index < static_cast<long>(text.size())) {
            check(shown == tav::byteAt(text, static_cast<std::size_t>(index)),
                  "screen differs from the text");
        } else {
            check(shown == ' ', "screen shows something after the text");
        }
    }
}

void checkKeyLabelRow(const TextScreen& screen) {
    for (int column = 1; column <= TextScreen::kWidth; ++column) {
        const std::uint8_t shown = screen.cell(TextScreen::kHeight, column).ch;
        if (!screen.keyLabelsShown())
            check(shown == ' ', "the key-label row holds text while hidden");
    }
    if (screen.keyLabelsShown())
        check(screen.cell(TextScreen::kHeight, 1).ch == '1', "key labels not drawn");
}

void checkEditor(const TextScreen& screen, const tav::LineEditor& editor, const Setup& setup,
                 std::uint8_t used) {
    check(editor.text().size() <= tav::LineEditor::kMaxLength, "text longer than 255 bytes");
    check(editor.cursor() <= editor.text().size(), "cursor beyond the text");
    checkAttributes(screen, setup, used);
    checkKeyLabelRow(screen);

    const int scrolls = scrollsSince(screen, setup);
    const long start = linearOf(setup.promptRow - scrolls, 1) + setup.promptLength;
    checkEditArea(screen, editor, start);
    // The prompt stays where it was, unless scrolled off.
    if (setup.promptLength > 0 && start - 1 >= 0) {
        const long last = start - 1;
        check(screen.cell(static_cast<int>(last / TextScreen::kWidth) + 1,
                          static_cast<int>(last % TextScreen::kWidth) + 1)
                      .ch == kPromptByte,
              "the prompt's last byte was overwritten");
    }
    // The screen cursor stands on the cell of the cursor index.
    const long cursorAt = linearOf(screen.cursorRow(), screen.cursorColumn());
    if (start + static_cast<long>(editor.cursor()) >= 0) {
        check(cursorAt == start + static_cast<long>(editor.cursor()),
              "screen cursor not at the cursor index");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(  // NOLINT(readability-identifier-naming): libFuzzer's entry
    const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeaderSize = 5;
    if (size < kHeaderSize) return 0;
    const Setup setup = readSetup(data);
    DecodedKeys keys(decodeKeys(data + kHeaderSize, size - kHeaderSize, setup), setup.enterAtEnd);

    TextScreen screen;
    NullOutput out;
    drawScene(screen, setup);
    const std::uint8_t used = screen.attribute();
    tav::LineEditor editor(screen, keys, out);
    try {
        const tav::Text line = editor.readLine();
        check(line == editor.text(), "returned line differs from the editor's text");
        check(editor.cursor() == line.size(), "cursor not after the finished line");
        check(!screen.cursorVisible(), "cursor still visible after the line");
    } catch (const ScriptEnd&) {
    } catch (const tav::BreakRequest&) {
    } catch (const tav::RuntimeError&) {
    }
    checkEditor(screen, editor, setup, used);
    return 0;
}
