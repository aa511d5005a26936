/*
 * Looks up fixed texts by 16-bit code in one sorted table built at compile time. Every lookup ends
 * in messageText, which reports a missing code as nullopt; the functions on top of it differ in
 * which codes they let through and in what they give back for a gap. The returned views point at
 * string literals, so they stay valid for the whole run.
 */
#include "base/MessageTable.h"

#include <algorithm>
#include <array>

namespace tav {

namespace {

struct Entry {
    std::uint16_t code;
    std::string_view text;
};

// Shifts an error number into the table's code range: e(11) is 0x1000 + 11 = 0x100B.
constexpr std::uint16_t e(int number) {
    return static_cast<std::uint16_t>(msg::kErrorBase + number);
}

// Sorted by code: looked up by binary search.
constexpr std::array<Entry, 52> kMessages{{
    {e(2), "Syntax error"},
    {e(3), "RETURN without GOSUB"},
    {e(4), "Out of DATA"},
    {e(5), "Illegal function call"},
    {e(6), "Overflow"},
    {e(7), "Out of memory"},
    {e(9), "Subscript out of range"},
    {e(10), "Duplicate definition"},
    {e(11), "Division by zero"},
    {e(13), "Type mismatch"},
    {e(14), "Out of string space"},
    {e(16), "String formula too complex"},
    {e(19), "No RESUME"},
    {e(20), "RESUME without error"},
    {e(24), "Device timeout"},
    {e(25), "Device fault"},
    {e(27), "Out of paper"},
    {e(39), "CASE ELSE expected"},
    {e(40), "Variable required"},
    {e(50), "FIELD overflow"},
    {e(51), "Internal error"},
    {e(52), "Bad file name or number"},
    {e(53), "File not found"},
    {e(54), "Bad file mode"},
    {e(55), "File already open"},
    {e(56), "FIELD statement active"},
    {e(57), "Device I/O error"},
    {e(58), "File already exists"},
    {e(59), "Bad record length"},
    {e(61), "Disk full"},
    {e(62), "Input past end of file"},
    {e(63), "Bad record number"},
    {e(64), "Bad file name"},
    {e(67), "Too many files"},
    {e(68), "Device unavailable"},
    {e(69), "Communication-buffer overflow"},
    {e(70), "Permission denied"},
    {e(71), "Disk not ready"},
    {e(72), "Disk-media error"},
    {e(73), "Advanced feature unavailable"},
    {e(74), "Rename across disks"},
    {e(75), "Path/File access error"},
    {e(76), "Path not found"},
    {e(255), "Unprintable error"},
    {msg::kRedoFromStart, "Redo from start"},
    {msg::kHitAnyKey, "Hit any key to return to system"},
    {msg::kIn, " in "},
    {msg::kModule, "module "},
    {msg::kAtAddress, " at address "},
    {msg::kBreak, "*Break*"},
    {0x9000, "String space corrupt"},
    {0x9802, "Out of memory"},
}};

// An entry added out of order stops the build here; the binary search could otherwise miss codes
// that are in the table.
static_assert(std::is_sorted(kMessages.begin(), kMessages.end(),
                             [](const Entry& a, const Entry& b) { return a.code < b.code; }));

}  // namespace

std::optional<std::string_view> messageText(std::uint16_t code) {
    const auto it =
        std::lower_bound(kMessages.begin(), kMessages.end(), code,
                         [](const Entry& entry, std::uint16_t c) { return entry.code < c; });
    // lower_bound stops at the first entry not below the code, so a gap lands on its neighbour:
    // 0x1008 finds the entry of error 9, and the comparison turns that into nullopt.
    if (it == kMessages.end() || it->code != code) return std::nullopt;
    return it->text;
}

std::string_view pieceText(std::uint16_t code) {
    return messageText(code).value_or(std::string_view{});
}

std::string_view errorText(std::uint16_t number) {
    // Checked before the base is added, since a larger number would reach other texts: 0x7000 +
    // 0x1000 is the code of "Redo from start".
    if (number >= 1 && number <= 255) {
        if (const auto text = messageText(static_cast<std::uint16_t>(msg::kErrorBase + number)))
            return *text;
    }
    // Dereferenced unchecked, so the table must keep its e(255) entry.
    return *messageText(msg::kUnprintableError);
}

std::string_view textOfCode(std::uint16_t code) {
    // Prompt codes such as 0x8000 fall below this bound and come out of errorText as "Unprintable
    // error".
    if (code >= 0x9000) {
        if (const auto text = messageText(code)) return *text;
        return *messageText(msg::kUnprintableError);
    }
    return errorText(code);
}

}  // namespace tav
