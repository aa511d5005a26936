// A terminal description is the terminal's to write, so its bytes and the
// strings in it are hostile input: the reader and the parameter evaluator
// must take anything without a crash, a hang or a read past an end, and an
// evaluation's output is bounded by the string it evaluates.
//
// Input layout: a header byte (how many of the first parameters are text),
// eight bytes of four 16-bit parameter numbers (sign-extended, with the
// extremes mapped to the smallest and largest int), then the rest: up to the
// first 0xFF byte a capability string evaluated on its own, after it the
// bytes of a compiled entry, whose every string this program evaluates is
// evaluated with the same parameters.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "LeakedFrames.h"
#include "terminal/Terminfo.h"

namespace {

using tav::CapabilityParameter;

[[noreturn]] void fail(const char* what, std::string_view capability) {
    std::fprintf(stderr, "parameter evaluation: %s for \"%.*s\"\n", what,
                 static_cast<int>(capability.size()), capability.data());
    std::abort();
}

// The strings the program evaluates, and a few that it reads for their bytes.
constexpr std::array<std::string_view, 8> kEvaluated = {"cup", "rep",  "Cs",   "Ss",
                                                        "Se",  "smkx", "rmkx", "Cr"};

int numberFrom(std::uint8_t low, std::uint8_t high) {
    const auto raw = static_cast<std::int16_t>(low | (high << 8));
    if (raw == std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<int>::min();
    if (raw == std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<int>::max();
    return raw;
}

// The most any evaluation may give: a byte per literal byte, an int's digits
// for each %d, a text parameter for each %s; far below what an unbounded
// stack or a loop would produce.
std::size_t outputBound(std::string_view capability, std::size_t longestText) {
    constexpr std::size_t kIntDigits = 11;  // "-2147483648"
    return capability.size() * (kIntDigits + longestText);
}

void evaluate(std::string_view capability, const std::vector<CapabilityParameter>& parameters,
              std::size_t longestText) {
    const auto out = tav::expandParameters(capability, parameters);
    if (out && out->size() > outputBound(capability, longestText))
        fail("output unbounded", capability);
    // Evaluating twice gives the same: nothing is kept between evaluations.
    if (tav::expandParameters(capability, parameters) != out) fail("not repeatable", capability);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tav::fuzz::collectLeakedFrames();
    constexpr std::size_t kHeader = 9;
    if (size < kHeader) return 0;
    const int textParameters = data[0] % 4;
    std::vector<CapabilityParameter> parameters;
    std::size_t longestText = 0;
    for (int i = 0; i < 4; ++i) {
        const int number = numberFrom(data[1 + 2 * i], data[2 + 2 * i]);
        if (i < textParameters) {
            std::string text = "#" + std::to_string(number);
            longestText = std::max(longestText, text.size());
            parameters.emplace_back(std::move(text));
        } else {
            parameters.emplace_back(number);
        }
    }
    const std::string_view rest(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
    const std::size_t split = rest.find('\xff');
    evaluate(rest.substr(0, split), parameters, longestText);
    if (split == std::string_view::npos) return 0;

    const auto entry = tav::TerminfoEntry::parse(rest.substr(split + 1));
    if (!entry) return 0;
    for (const std::string_view name : kEvaluated) {
        if (const auto text = entry->text(name)) evaluate(*text, parameters, longestText);
    }
    return 0;
}
