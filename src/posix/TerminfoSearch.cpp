/*
 * Finds a terminal description on disk by name and hands back the first one that parses. The
 * environment is copied into a TerminfoPlaces, which becomes an ordered directory list; the search
 * then builds candidate paths and passes each to the reader given by the caller. Nothing is
 * cached, so each search rebuilds the list and reads again.
 */
#include "posix/TerminfoSearch.h"

#include <array>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {

namespace {

constexpr std::array<std::string_view, 3> kSystemDirectories = {"/etc/terminfo", "/lib/terminfo",
                                                                "/usr/share/terminfo"};
// No entry comes near this; a larger file is not one.
constexpr off_t kMaxEntrySize = 1 << 20;

void addSystemDirectories(std::vector<std::string>& dirs) {
    for (const auto dir : kSystemDirectories) dirs.emplace_back(dir);
}

// The name becomes the last part of a path: refusing a leading dot rules out "..", and a NUL would
// cut the path short at c_str(). Refusing an empty name also makes front() valid in
// findTerminfoEntry.
bool usableName(std::string_view term) {
    return !term.empty() && term.front() != '.' && term.find('/') == std::string_view::npos &&
           term.find('\0') == std::string_view::npos;
}

std::string hexOf(unsigned char c) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    return {kDigits[c >> 4], kDigits[c & 0x0F]};
}

// Unset and set-but-empty stay distinct, which matters for TERMINFO_DIRS: empty still counts as
// one empty element there.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace

std::vector<std::string> terminfoDirectories(const TerminfoPlaces& places) {
    std::vector<std::string> dirs;
    if (places.terminfo && !places.terminfo->empty()) dirs.push_back(*places.terminfo);
    if (places.home && !places.home->empty()) dirs.push_back(*places.home + "/.terminfo");
    if (places.terminfoDirs) {
        std::string_view rest = *places.terminfoDirs;
        // "/a::/b" gives /a, the three system directories, then /b. Duplicates are kept; they only
        // repeat a lookup.
        for (;;) {
            const auto colon = rest.find(':');
            const std::string_view dir = rest.substr(0, colon);
            if (dir.empty()) {
                addSystemDirectories(dirs);
            } else {
                dirs.emplace_back(dir);
            }
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    addSystemDirectories(dirs);
    return dirs;
}

std::optional<TerminfoEntry> findTerminfoEntry(std::string_view term, const TerminfoPlaces& places,
                                               const ReadWholeFile& read) {
    if (!usableName(term)) return std::nullopt;
    const std::string name(term);
    const unsigned char first = static_cast<unsigned char>(term.front());
    for (const std::string& dir : terminfoDirectories(places)) {
        // For "xterm" under /lib/terminfo this tries /lib/terminfo/x/xterm, then
        // /lib/terminfo/78/xterm.
        for (const std::string& letter : {std::string(1, static_cast<char>(first)), hexOf(first)}) {
            const auto bytes = read(dir + "/" + letter + "/" + name);
            if (!bytes) continue;
            if (auto entry = TerminfoEntry::parse(*bytes)) return entry;
        }
    }
    return std::nullopt;
}

TerminfoPlaces terminfoPlacesFromEnvironment() {
    return {environment("TERMINFO"), environment("HOME"), environment("TERMINFO_DIRS")};
}

std::optional<std::string> readTerminfoFile(const std::string& path) {
    // Non-blocking open: a FIFO planted under the name must not hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> bytes;
    // Checked on the open descriptor, so the file measured is the one read, and the size is
    // bounded before the buffer is allocated.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxEntrySize) {
        std::string content(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t got = 0;
        while (got < content.size()) {
            const auto n = ::read(fd, content.data() + got, content.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // A read error or a file that shrank meanwhile leaves the count short and yields nothing,
        // not a partial entry. An empty file yields an empty string.
        if (got == content.size()) bytes = std::move(content);
    }
    ::close(fd);
    return bytes;
}

}  // namespace tav
