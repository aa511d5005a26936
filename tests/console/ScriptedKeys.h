#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "console/Key.h"

namespace tav::test {

// Thrown by ScriptedKeys when the script has run out: leaves the editor in the
// middle of its line, so a test can look at its state.
struct ScriptEnded {};

// A keyboard that plays back a script. Keys added together are "waiting" at
// once (fast typing, a paste); a gap between them means the typist was slower
// than the echo, so keyWaiting() is false there. A look is a gap that runs a
// check while the editor waits there.
class ScriptedKeys : public KeySource {
public:
    // Each key followed by a gap.
    ScriptedKeys& typed(std::initializer_list<Key> keys) {
        for (const Key& key : keys) {
            script_.push_back(Step{key, {}});
            gap();
        }
        return *this;
    }
    // Each byte a character key, followed by a gap.
    ScriptedKeys& typed(std::string_view bytes) {
        for (const char c : bytes) typed({byteKey(c)});
        return *this;
    }
    // All keys waiting together, then a gap.
    ScriptedKeys& burst(std::initializer_list<Key> keys) {
        for (const Key& key : keys) script_.push_back(Step{key, {}});
        return gap();
    }
    ScriptedKeys& burst(std::string_view bytes) {
        for (const char c : bytes) script_.push_back(Step{byteKey(c), {}});
        return gap();
    }
    // Bytes of redirected standard input: each byte the key with that byte,
    // everything waiting.
    ScriptedKeys& input(std::string_view bytes) {
        for (const char c : bytes) {
            const auto b = static_cast<std::uint8_t>(c);
            script_.push_back(Step{b < 32 ? Key::control(b) : Key::character(b), {}});
        }
        return *this;
    }
    ScriptedKeys& gap() {
        script_.push_back(Step{});
        return *this;
    }
    ScriptedKeys& look(std::function<void()> check) {
        script_.push_back(Step{std::nullopt, std::move(check)});
        return *this;
    }

    Key readKey() override {
        dropGaps();
        if (script_.empty()) throw ScriptEnded{};
        const Key key = *script_.front().key;
        script_.pop_front();
        ++keysRead_;
        return key;
    }
    bool keyWaiting() override { return !script_.empty() && script_.front().key.has_value(); }
    void discardTypeAhead() override {
        while (keyWaiting()) script_.pop_front();
    }

    int keysRead() const { return keysRead_; }

private:
    static Key byteKey(char c) { return Key::character(static_cast<std::uint8_t>(c)); }
    struct Step {
        std::optional<Key> key;
        std::function<void()> check;
    };

    void dropGaps() {
        while (!script_.empty() && !script_.front().key.has_value()) {
            const std::function<void()> check = std::move(script_.front().check);
            script_.pop_front();
            if (check) check();
        }
    }

    std::deque<Step> script_;
    int keysRead_ = 0;
};

// Short names for the keys of the scripts.
inline Key ctrl(char letter) {
    return Key::control(static_cast<std::uint8_t>(letter & 0x1F));
}
inline Key named(KeyCode code, std::uint8_t mods = 0) {
    return Key::named(code, mods);
}
inline const Key kEnter = Key::control(13);
inline const Key kEsc = Key::control(27);
inline const Key kTab = Key::control(9);
inline const Key kBackspace = Key::named(KeyCode::Backspace);
inline const Key kLeft = Key::named(KeyCode::Left);
inline const Key kRight = Key::named(KeyCode::Right);
inline const Key kHome = Key::named(KeyCode::Home);
inline const Key kEnd = Key::named(KeyCode::End);
inline const Key kInsert = Key::named(KeyCode::Insert);
inline const Key kDelete = Key::named(KeyCode::Delete);
inline const Key kUp = Key::named(KeyCode::Up);

}  // namespace tav::test
