#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/RuntimeError.h"
#include "console/Key.h"
#include "runtime/RunHost.h"

namespace tav::test {

// One log shared by the fakes of a test, so the order of everything that
// happened across them can be checked in one place.
using CallLog = std::vector<std::string>;

class FakeRunHost : public RunHost {
public:
    explicit FakeRunHost(CallLog& log) : log_(log) {}

    CursorPosition startCursor{1, 1};
    bool stdinIsConsole = true;

    void installDiskFailureHandling() override { log_.push_back("installDiskFailureHandling"); }
    void removeDiskFailureHandling() override { log_.push_back("removeDiskFailureHandling"); }
    CursorPosition cursorAtStart() override { return startCursor; }
    bool inputIsConsole() override { return stdinIsConsole; }
    void releaseConsole() override { log_.push_back("releaseConsole"); }

private:
    CallLog& log_;
};

// A keyboard with keys typed before a wait (`typedAhead`, dropped by
// discardTypeAhead) and keys typed during it (`typedLater`). With none left it
// answers EndOfInput, as redirected input does at its end.
class QueuedKeys : public KeySource {
public:
    explicit QueuedKeys(CallLog& log) : log_(log) {}

    std::deque<Key> typedAhead;
    std::deque<Key> typedLater;
    std::optional<int> stopOnRead;  // a stop signal arriving during the wait
    std::vector<Key> taken;

    Key readKey() override {
        log_.push_back("readKey");
        if (stopOnRead) throw SignalStop{*stopOnRead};
        std::deque<Key>& from = typedAhead.empty() ? typedLater : typedAhead;
        if (from.empty()) return Key::named(KeyCode::EndOfInput);
        const Key key = from.front();
        from.pop_front();
        taken.push_back(key);
        return key;
    }
    bool keyWaiting() override { return !typedAhead.empty() || !typedLater.empty(); }
    void discardTypeAhead() override {
        log_.push_back("discardTypeAhead");
        typedAhead.clear();
    }

private:
    CallLog& log_;
};

}  // namespace tav::test
