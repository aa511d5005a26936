#pragma once

#include <cstdint>
#include <optional>

#include "base/RuntimeError.h"

namespace tav::test {

// The runtime error an action raised, or nothing when it raised none.
template <class Action>
std::optional<RuntimeError> raisedBy(Action&& action) {
    try {
        action();
    } catch (const RuntimeError& error) {
        return error;
    }
    return std::nullopt;
}

// Only the number of the error an action raised.
template <class Action>
std::optional<std::uint16_t> codeRaisedBy(Action&& action) {
    try {
        action();
    } catch (const RuntimeError& error) {
        return error.code();
    }
    return std::nullopt;
}

}  // namespace tav::test
