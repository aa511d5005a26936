#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tav {

// The capabilities a reader keeps, each list sorted by name; every other
// capability of an entry is skipped as it is read. It and the names it
// points to must outlive the entries read with it.
struct TerminfoWanted {
    std::span<const std::string_view> flags;
    std::span<const std::string_view> numbers;
    std::span<const std::string_view> texts;
};

// What this program reads of a description: the terminal profile's
// capabilities (defined beside the profile's tables, which name them).
const TerminfoWanted& profileCapabilities();

// One terminal's compiled terminfo description, read from the bytes of its
// file: the legacy format (16-bit numbers) and the extended-number format
// (32-bit numbers), each with or without the section of extended (user-named)
// capabilities. Only the wanted capabilities are kept, each in its own slot;
// absent and cancelled ones are simply not there.
class TerminfoEntry {
public:
    // Nothing when the bytes are not a whole, sound entry: a truncated or
    // corrupt file counts as no entry at all.
    static std::optional<TerminfoEntry> parse(std::string_view bytes,
                                              const TerminfoWanted& wanted = profileCapabilities());

    // The names line's names ("xterm-256color", "xterm with 256 colors").
    const std::vector<std::string>& names() const { return names_; }
    // A capability that was not wanted is not there.
    bool flag(std::string_view name) const;
    std::optional<int> number(std::string_view name) const;
    std::optional<std::string> text(std::string_view name) const;
    // The text of the wanted texts' `slot`th name, for a reader that knows
    // its places in the list; nothing when the entry has none.
    const std::optional<std::string>& textAt(std::size_t slot) const { return texts_[slot]; }

private:
    friend class TerminfoReader;
    explicit TerminfoEntry(const TerminfoWanted& wanted);

    const TerminfoWanted* wanted_;
    std::vector<std::string> names_;
    std::vector<bool> flags_;
    std::vector<std::optional<int>> numbers_;
    std::vector<std::optional<std::string>> texts_;
};

// A parameterised capability string (cup, rep, Cs) with its parameters put
// in: the common part of the % language (%p1-%p9, %d, %c, %s, %{n}, %'c',
// %i, + - * / m). Nothing when it uses more (conditionals, variables, padding
// forms we cannot honour), so the caller falls back to what it does without.
struct CapabilityParameter {
    CapabilityParameter(int value) : number(value) {}  // NOLINT(google-explicit-constructor)
    CapabilityParameter(std::string value)             // NOLINT(google-explicit-constructor)
        : text(std::move(value)), isText(true) {}
    int number = 0;
    std::string text;
    bool isText = false;
};
std::optional<std::string> expandParameters(std::string_view capability,
                                            const std::vector<CapabilityParameter>& parameters);

}  // namespace tav
