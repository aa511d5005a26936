#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "console/Key.h"
#include "console/PipedLineEnds.h"

namespace tav::fuzz {

// Standard input as a pipe holding all of its bytes at once: each byte the key
// with that byte, with the line ends of an answers file. The bytes are taken
// as they stand (a target that wants a byte-order mark read decodes first).
class PipedAnswers : public KeySource {
public:
    explicit PipedAnswers(std::string bytes) : bytes_(std::move(bytes)) {}
    Key readKey() override {
        if (const std::optional<Key> key = std::exchange(waiting_, std::nullopt)) return *key;
        while (next_ < bytes_.size()) {
            if (const auto key = lineEnds_.keyFor(static_cast<std::uint8_t>(bytes_[next_++]))) {
                return *key;
            }
        }
        return lineEnds_.atEnd();
    }
    // The key found is kept for readKey: each byte is decoded once.
    bool keyWaiting() override {
        while (!waiting_ && next_ < bytes_.size()) {
            waiting_ = lineEnds_.keyFor(static_cast<std::uint8_t>(bytes_[next_++]));
        }
        return waiting_ || lineEnds_.endFinishesLine();
    }
    void discardTypeAhead() override {}
    std::size_t size() const { return bytes_.size(); }

private:
    std::string bytes_;
    std::size_t next_ = 0;
    PipedLineEnds lineEnds_;
    std::optional<Key> waiting_;
};

}  // namespace tav::fuzz
