#include "console/PipedEncoding.h"

#include <algorithm>

#include <array>
#include <utility>

#include "base/Cp437.h"
#include "base/Utf8.h"

namespace tav {

namespace {

struct Mark {
    std::string_view bytes;
    bool utf8;
    bool bigEndian;
};

constexpr std::array kMarks{
    Mark{"\xEF\xBB\xBF", true, false},
    Mark{"\xFF\xFE", false, false},
    Mark{"\xFE\xFF", false, true},
};

constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kPastSurrogates = 0xE000;

}  // namespace

bool PipedEncoding::beginsWithMark(std::string_view bytes) {
    return std::any_of(kMarks.begin(), kMarks.end(),
                       [&](const Mark& mark) { return bytes.starts_with(mark.bytes); });
}

// Once the held bytes are a mark, or can no longer become one, the form is known.
void PipedEncoding::takeMark() {
    for (const Mark& mark : kMarks) {
        const std::string_view held = held_;
        if (held.size() < mark.bytes.size()) {
            if (mark.bytes.starts_with(held)) return;  // wait for more
            continue;
        }
        if (!held.starts_with(mark.bytes)) continue;
        form_ = mark.utf8 ? Form::Utf8 : mark.bigEndian ? Form::Utf16Be : Form::Utf16Le;
        held_.erase(0, mark.bytes.size());
        return;
    }
    form_ = Form::Bytes;
}

// The control range passes as the bytes it is (line ends, Backspace, Esc act
// as they do in any answers file); the rest as the terminal takes it.
void PipedEncoding::append(std::string& out, char32_t code) const {
    if (code < 0x20 || code == 0x7F) {
        out += static_cast<char>(code);
    } else if (const auto byte = cp437FromUnicode(code)) {
        out += static_cast<char>(*byte);
    }
}

std::string PipedEncoding::decode(std::string_view bytes) {
    held_.append(bytes);
    if (form_ == Form::NotKnown) takeMark();
    switch (form_) {
        case Form::NotKnown:
            return {};
        case Form::Bytes:
            return std::exchange(held_, {});
        case Form::Utf8:
            return decodeUtf8();
        case Form::Utf16Le:
        case Form::Utf16Be:
            return decodeUtf16();
    }
    return {};
}

std::string PipedEncoding::decodeUtf8() {
    std::string out;
    std::string_view rest = held_;
    while (!rest.empty()) {
        const Utf8Step step = nextUtf8(rest);
        if (step.length == 0) break;  // the rest of the character is still to come
        if (step.code) append(out, *step.code);
        rest.remove_prefix(step.length);
    }
    held_.erase(0, held_.size() - rest.size());
    return out;
}

// A surrogate stands for a character beyond the code page's range: none.
std::string PipedEncoding::decodeUtf16() {
    std::string out;
    std::size_t next = 0;
    for (; next + 2 <= held_.size(); next += 2) {
        const auto first = static_cast<std::uint8_t>(held_[next]);
        const auto second = static_cast<std::uint8_t>(held_[next + 1]);
        const char32_t unit =
            form_ == Form::Utf16Be ? (first << 8 | second) : (second << 8 | first);
        if (unit < kFirstSurrogate || unit >= kPastSurrogates) append(out, unit);
    }
    held_.erase(0, next);
    return out;
}

std::string PipedEncoding::finish() {
    if (form_ == Form::NotKnown) return std::exchange(held_, {});
    held_.clear();
    return {};
}

}  // namespace tav
