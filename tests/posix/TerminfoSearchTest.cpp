/*
 * Checks the search for a terminfo entry in two ways: through an in-memory file map that logs the
 * paths asked for, and through real files in a temporary directory. The reader is handed to
 * findTerminfoEntry as a function, so the tests can compare the exact order of lookups as well as
 * the entry found.
 */
#include "posix/TerminfoSearch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace tav {
namespace {

namespace fs = std::filesystem;

// The smallest sound entry: the names only, in the legacy format.
std::string minimalEntry(const std::string& names) {
    std::string bytes;
    auto put16 = [&bytes](int v) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>((v >> 8) & 0xFF);
    };
    // Octal 0432 is 0x011A, and put16 writes the low byte first, so the entry starts with the
    // bytes 1A 01.
    put16(0432);
    // The size counts the closing NUL added after the names; the four zero words that follow leave
    // the other sections empty.
    put16(static_cast<int>(names.size() + 1));
    for (int i = 0; i < 4; ++i) put16(0);
    bytes += names;
    bytes += '\0';
    return bytes;
}

// A file system of path -> bytes that records every path asked for.
struct FakeFiles {
    std::map<std::string, std::string> files;
    std::vector<std::string> asked;
    ReadWholeFile reader() {
        return [this](const std::string& path) -> std::optional<std::string> {
            asked.push_back(path);
            const auto found = files.find(path);
            if (found == files.end()) return std::nullopt;
            return found->second;
        };
    }
};

TEST(TerminfoSearch, DirectoriesInTheirOrder) {
    // The empty item between the colons of "/a::/b" stands for the system directories, which is
    // why those three appear between /a and /b and once more at the end.
    const TerminfoPlaces places{"/opt/ti", "/home/sysop", "/a::/b"};
    EXPECT_EQ(terminfoDirectories(places),
              (std::vector<std::string>{"/opt/ti", "/home/sysop/.terminfo", "/a", "/etc/terminfo",
                                        "/lib/terminfo", "/usr/share/terminfo", "/b",
                                        "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}));
    EXPECT_EQ(terminfoDirectories({}),
              (std::vector<std::string>{"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}));
}

TEST(TerminfoSearch, TakesTheFirstSoundEntryUnderTheLetterOrItsHex) {
    FakeFiles fs;
    // An unsound entry must not end the search: the lookup goes on to the next path.
    fs.files["/home/sysop/.terminfo/x/xterm"] = "corrupt";
    fs.files["/a/78/xterm"] = minimalEntry("xterm|from a");
    fs.files["/lib/terminfo/x/xterm"] = minimalEntry("xterm|from the system");
    const auto entry = findTerminfoEntry("xterm", {"/opt/ti", "/home/sysop", "/a"}, fs.reader());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->names().back(), "from a");
    // 78 is the hex code of 'x'. The list stops at the first sound entry, so the system directory
    // is not asked.
    EXPECT_EQ(fs.asked, (std::vector<std::string>{
                            "/opt/ti/x/xterm", "/opt/ti/78/xterm", "/home/sysop/.terminfo/x/xterm",
                            "/home/sysop/.terminfo/78/xterm", "/a/x/xterm", "/a/78/xterm"}));
}

TEST(TerminfoSearch, NamesThatCouldPointElsewhereFindNothing) {
    for (const std::string term : {"", "../../etc/passwd", "a/b", ".hidden"}) {
        FakeFiles fs;
        EXPECT_FALSE(findTerminfoEntry(term, {}, fs.reader())) << term;
        // No path was asked for, so the name is refused before a path is built from it.
        EXPECT_TRUE(fs.asked.empty()) << term;
    }
}

TEST(TerminfoSearch, NoEntryAnywhereIsNothing) {
    FakeFiles fs;
    EXPECT_FALSE(findTerminfoEntry("nosuchterm", {}, fs.reader()));
    // Three system directories, each tried under the letter and under its hex code, make six.
    EXPECT_EQ(fs.asked.size(), 6u);
}

TEST(TerminfoSearch, ReadsRealFilesAndRefusesWhatIsNoFile) {
    // The process id keeps test processes running side by side out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("tav-ti-" + std::to_string(::getpid()));
    fs::create_directories(dir / "t");
    std::ofstream(dir / "t" / "tavterm", std::ios::binary) << minimalEntry("tavterm|ours");
    fs::create_directories(dir / "t" / "tavdir");
    const TerminfoPlaces places{dir.string(), std::nullopt, std::nullopt};
    const auto entry = findTerminfoEntry("tavterm", places, readTerminfoFile);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->names().back(), "ours");
    EXPECT_FALSE(readTerminfoFile((dir / "t" / "tavdir").string()));  // a directory
    EXPECT_FALSE(readTerminfoFile((dir / "missing").string()));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tav
