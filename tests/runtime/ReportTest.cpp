/*
 * Checks the one-line text made from an error code and its site: which codes have a wording of
 * their own, how the address is printed, and from which code on the location is left out.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/RuntimeError.h"
#include "runtime/Report.h"

namespace tav {
namespace {

struct ReportCase {
    std::uint16_t code;
    Site site;
    std::string line;
};

TEST(ReportLine, ErrorNumbersAreLocatedFixedConditionsFrom9800ArePlain) {
    // Both halves of the site print as four upper-case hex digits with leading zeros, so 0x00AB
    // gives 00AB. The last case has a site too, yet its line must not show it.
    const ReportCase cases[] = {
        {err::kDiskNotReady,
         {0x1234, 0x00AB},
         "Disk not ready in module DAVAVEDA at address 1234:00AB"},
        {err::kDiskFull, {0xBEEF, 0xCAFE}, "Disk full in module DAVAVEDA at address BEEF:CAFE"},
        {err::kInputPastEndOfFile,
         {0x0000, 0x0007},
         "Input past end of file in module DAVAVEDA at address 0000:0007"},
        {1, {0x00F0, 0x0F00}, "Unprintable error in module DAVAVEDA at address 00F0:0F00"},
        {200, {0x0001, 0x0002}, "Unprintable error in module DAVAVEDA at address 0001:0002"},
        {255, {0xFFFF, 0xFFFF}, "Unprintable error in module DAVAVEDA at address FFFF:FFFF"},
        {err::kStringSpaceCorrupt,
         {0x0A0B, 0x0C0D},
         "String space corrupt in module DAVAVEDA at address 0A0B:0C0D"},
        {err::kOutOfMemoryAtStart, {0x1234, 0x5678}, "Out of memory"},
    };
    for (const ReportCase& c : cases) {
        EXPECT_EQ(reportLine(RuntimeError(c.code, c.site)), c.line) << "code " << c.code;
    }
}

TEST(ReportLine, ModuleNameIsExactlyEightCharacters) {
    EXPECT_EQ(kModuleName.size(), 8u);
}

TEST(ReportLine, LocatedBelowTheFirstPlainCode) {
    // 0x97FF and 0x9800 are neighbours, which pins the limit exactly.
    EXPECT_TRUE(isLocated(5));
    EXPECT_TRUE(isLocated(0x97FF));
    EXPECT_FALSE(isLocated(0x9800));
    EXPECT_FALSE(isLocated(0x9802));
}

}  // namespace
}  // namespace tav
