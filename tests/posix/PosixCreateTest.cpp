// A file the program creates is an ordinary writable file, whatever the umask:
// otherwise the reopen after the create refuses the first line and leaves an
// empty read-only door file behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "base/RuntimeError.h"
#include "files/ScratchDirectory.h"
#include "files/SeqFile.h"
#include "posix/PosixFileHost.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

struct Umask {
    mode_t previous;
    explicit Umask(mode_t mask) : previous(::umask(mask)) {}
    ~Umask() { ::umask(previous); }
};

TEST(PosixCreate, ANewFileTakesItsLineUnderAReadOnlyUmask) {
    test::ScratchDirectory directory("tav-create");
    ASSERT_TRUE(directory.made());
    Umask mask(0222);
    PosixFileHost host;
    SeqFile files(host);
    std::optional<std::uint16_t> raised;
    try {
        files.openOutput("TAV.DAT", 1);
        files.printLine(1, "A");
        files.closeAll();
    } catch (const RuntimeError& error) {
        raised = error.code();
    }
    EXPECT_EQ(raised, std::nullopt);
    std::ifstream in("TAV.DAT", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "A\r\n");
}

}  // namespace
}  // namespace tav
