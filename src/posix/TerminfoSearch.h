#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/Terminfo.h"

namespace tav {

// Where the environment says to look for terminal descriptions.
struct TerminfoPlaces {
    std::optional<std::string> terminfo;      // $TERMINFO
    std::optional<std::string> home;          // $HOME
    std::optional<std::string> terminfoDirs;  // $TERMINFO_DIRS, colon-separated
};

// The directories, in the order they are searched: $TERMINFO, ~/.terminfo,
// each of $TERMINFO_DIRS (an empty element standing for the system's
// directories), then /etc/terminfo, /lib/terminfo and /usr/share/terminfo.
std::vector<std::string> terminfoDirectories(const TerminfoPlaces& places);

// The whole file at a path, or nothing when it cannot be read.
using ReadWholeFile = std::function<std::optional<std::string>(const std::string& path)>;

// The first sound entry named `term` in those directories (each under its
// first letter, or that letter in hex). A name that could point elsewhere
// ("../x", "a/b") finds nothing; an unreadable or corrupt file is passed
// over for the next directory.
std::optional<TerminfoEntry> findTerminfoEntry(std::string_view term, const TerminfoPlaces& places,
                                               const ReadWholeFile& read);

// The places from the process's environment, and the file reader of this host.
TerminfoPlaces terminfoPlacesFromEnvironment();
std::optional<std::string> readTerminfoFile(const std::string& path);

}  // namespace tav
