// A typed line through the one-item conversion: it is accepted or refused,
// never both; an accepted item is a piece of the line, never longer, and the
// storage is asked for exactly its length. A second reading of the rules,
// written here from scratch, must agree on every line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "LeakedFrames.h"
#include "console/ItemConversion.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "item conversion invariant broken: %s\n", what);
    std::abort();
}

void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

bool leadingBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// The item the line holds, or nothing when the line is refused.
std::optional<std::string> expectedItem(const std::string& line) {
    std::size_t at = 0;
    while (at < line.size() && leadingBlank(line[at])) ++at;
    if (at < line.size() && line[at] == '"') {
        const std::size_t closing = line.find('"', at + 1);
        if (closing == std::string::npos) return line.substr(at + 1);
        std::size_t after = closing + 1;
        while (after < line.size() && leadingBlank(line[after])) ++after;
        if (after != line.size()) return std::nullopt;
        return line.substr(at + 1, closing - at - 1);
    }
    if (line.find(',', at) != std::string::npos) return std::nullopt;
    std::string item = line.substr(at);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    return item;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(  // NOLINT(readability-identifier-naming): libFuzzer's entry
    const std::uint8_t* data, std::size_t size) {
    tav::fuzz::collectLeakedFrames();
    const std::string line(reinterpret_cast<const char*>(data), size);
    int storageCalls = 0;
    std::size_t asked = 0;
    const tav::ConvertedItem converted = tav::convertOneItem(line, [&](std::size_t length) {
        ++storageCalls;
        asked = length;
    });

    const bool accepted = converted.outcome == tav::Conversion::Accepted;
    const bool refused = converted.outcome == tav::Conversion::Refused;
    check(accepted != refused, "neither or both of accepted and refused");
    if (refused) {
        check(converted.item.empty(), "a refused line carries an item");
        check(storageCalls == 0, "a refused line took storage");
    } else {
        check(converted.item.size() <= line.size(), "item longer than its line");
        check(line.find(converted.item) != std::string::npos, "item is not a piece of its line");
        check(storageCalls == 1 && asked == converted.item.size(),
              "storage not asked once for the item's length");
    }

    const std::optional<std::string> expected = expectedItem(line);
    check(expected.has_value() == accepted,
          "accepted where the rules refuse, or the other way round");
    if (expected) check(*expected == converted.item, "item differs from the rules' item");
    return 0;
}
