#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tav {

// One terminal's compiled terminfo description, read from the bytes of its
// file: the legacy format (16-bit numbers) and the extended-number format
// (32-bit numbers), each with or without the section of extended (user-named)
// capabilities. Absent and cancelled capabilities are simply not there.
class TerminfoEntry {
public:
    // Nothing when the bytes are not a whole, sound entry: a truncated or
    // corrupt file counts as no entry at all.
    static std::optional<TerminfoEntry> parse(std::string_view bytes);

    // The names line's names ("xterm-256color", "xterm with 256 colors").
    const std::vector<std::string>& names() const { return names_; }
    bool flag(std::string_view name) const;
    std::optional<int> number(std::string_view name) const;
    std::optional<std::string> text(std::string_view name) const;

    // Every string capability, standard and extended, by name.
    const std::map<std::string, std::string, std::less<>>& texts() const { return texts_; }

private:
    friend class TerminfoReader;

    std::vector<std::string> names_;
    std::map<std::string, bool, std::less<>> flags_;
    std::map<std::string, int, std::less<>> numbers_;
    std::map<std::string, std::string, std::less<>> texts_;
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
