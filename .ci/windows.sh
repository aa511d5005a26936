#!/usr/bin/env bash
# The Windows build: tavconfig.exe cross-compiled with MinGW-w64, its unit test
# programs and end-to-end tests run through Wine by ctest (in a fresh Wine
# prefix, no display: Wine's console runs in tmux panes), and the ZIP package
# made and checked. Installs what a fresh Debian machine lacks.
# Usage: .ci/windows.sh [build-dir] [package-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-windows}
package_build=${2:-build-zip}
toolchain=cmake/mingw-w64-x86_64.cmake

source .ci/install.sh
want cmake cmake
want x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
want wine wine
want /usr/lib/wine/wine64 wine64
want tmux tmux
want groff groff-base
want /usr/src/googletest/CMakeLists.txt googletest
want clang-tidy-16 clang-tidy-16
install_wanted windows

# A prefix of our own, without the optional runtimes Wine would offer to fetch.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d)
export WINEPREFIX
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
timeout 300 wineboot --init >/dev/null 2>&1 || { echo "windows: the Wine prefix could not be made" >&2; exit 1; }
wineserver -w || true

cmake -S . -B "$build" --toolchain "$toolchain" -DTAV_WERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

# The naming rules for the Windows layer and its tests, which the style check's
# native build never compiles: clang-tidy for the MinGW target, over the C++
# and system headers of the cross compiler (not its own intrinsics headers,
# which only g++ reads).
mapfile -t includes < <(echo | x86_64-w64-mingw32-g++-posix -xc++ -E -v - 2>&1 |
    sed -n '/#include <...> search starts here/,/End of search list/p' | sed -n 's/^ \+//p' |
    grep -vE 'gcc/x86_64-w64-mingw32/[^/]+/include(-fixed)?$' | sed 's/^/--extra-arg=-isystem/')
printf '%s\n' src/windows/*.cpp tests/windows/*.cpp |
    xargs -P"$(nproc)" -n1 clang-tidy-16 -p "$build" --quiet \
        --extra-arg=--target=x86_64-w64-mingw32 "${includes[@]}" \
    || { echo "windows: names differ from the house rules (see above)" >&2; exit 1; }
echo "windows: names as the house rules say"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300

# The package, from a release build; warnings are the test build's business
# (g++ 12 gives a false -Wrestrict inside std::string at -O3).
rm -f "$package_build"/tavconfig-*.zip
cmake -S . -B "$package_build" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release -DTAV_TESTS=OFF >/dev/null
cmake --build "$package_build" -j"$(nproc)"
(cd "$package_build" && cpack -G ZIP >/dev/null)
shopt -s nullglob
zips=("$package_build"/tavconfig-*-win64.zip)
((${#zips[@]} == 1)) || { echo "windows: expected one tavconfig ZIP in $package_build, found ${#zips[@]}" >&2; exit 1; }
zip=$(readlink -f "${zips[0]}")
echo "windows: $zip"
contents=$(cmake -E tar tf "$zip")
echo "$contents"
top=$(basename "$zip" .zip)
texts=(README.txt tavconfig.txt LICENSE.txt answers.txt)
want_files=("$top/tavconfig.exe")
for text in "${texts[@]}"; do want_files+=("$top/$text"); done
[[ "$(sort <<<"$contents")" == "$(printf '%s\n' "${want_files[@]}" | sort)" ]] \
    || { echo "windows: the ZIP should hold exactly ${want_files[*]}" >&2; exit 1; }

# Unpacked, the program runs on its own: no DLL beside it, only the system's.
unpacked=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX" "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$zip")
dir=$unpacked/$top
exe=$dir/tavconfig.exe
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
echo "windows: imports $(tr '\n' ' ' <<<"$imports")"
if grep -viqE '^(kernel32|msvcrt|user32|advapi32|ntdll|ucrtbase|api-ms-win-.*)\.dll$' <<<"$imports"; then
    echo "windows: tavconfig.exe needs a DLL that Windows does not have" >&2
    exit 1
fi

failed=0
complain() { echo "windows: $*" >&2; failed=1; }

# Every text file: plain ASCII, every line (the last too) ending in CR LF.
for text in "${texts[@]}"; do
    file=$dir/$text
    [[ -s $file ]] || complain "$text is empty"
    if LC_ALL=C grep -q '[^[:print:][:space:]]' "$file"; then complain "$text holds bytes that are not plain text"; fi
    if LC_ALL=C grep -qv $'\r$' "$file"; then complain "$text has a line not ending in CR LF"; fi
    [[ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" == 0d0a ]] || complain "$text does not end with CR LF"
done

# Every file a text names is in the ZIP, and none points into the source
# tree or a Unix system.
named=$(cat "${texts[@]/#/$dir/}" | tr -d '\r' |
    grep -oiE '[A-Za-z][A-Za-z0-9_-]*\.(txt|exe|md|1|sh|cmake|example|png|dll|html|bat|cmd|ps1|zip)\b' |
    grep -viE '^(games|docs|tools)\.zip$' | sort -u)
echo "windows: files named in the ZIP's texts: $(tr '\n' ' ' <<<"$named")"
while read -r name; do
    [[ -z $name || -e $dir/$name ]] || complain "a text names $name, which is not in the ZIP"
done <<<"$named"
if cat "${texts[@]/#/$dir/}" | grep -nE '(^|[ (])(/dev/|/usr/|/etc/|doc/|\.ci/|build-|tests/|src/)'; then
    complain "a text points into the source tree or a Unix system (above)"
fi

# The manual is the Windows edition: the console's keys, events and exit
# statuses, none of the terminal's signals or settings.
manual=$(tr -d '\r' < "$dir/tavconfig.txt")
for row in 'Alt with keypad digits' 'Ctrl-Backspace' 'Ctrl-PrtSc' 'Pause, Ctrl-Num Lock' \
           'Shift, Ctrl or Alt alone' 'Ctrl-C, Ctrl-Break' '/?, -h, --help' \
           '129    The console window was closed' '143    Windows shut down'; do
    grep -qF -- "$row" <<<"$manual" || complain "the manual lacks its Windows row [$row]"
done
for unix in 'SIG' 'kill' 'not available' 'TERM' 'terminfo' '/dev/full' '128+n' 'Linux console' 'ulimit'; do
    ! grep -qF -- "$unix" <<<"$manual" || complain "the Windows manual speaks of [$unix]"
done
# The README says what a Windows sysop needs, and nothing of signals.
readme=$(tr -d '\r' < "$dir/README.txt")
version=$(sed -n 's/^project(tavconfig VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ "$(head -1 <<<"$readme")" == "tavconfig $version for Windows" ]] || complain "README.txt is not of version $version"
for part in 'cd /d ' '.\tavconfig.exe' 'tavconfig < answers.txt' 'cmd /c "tavconfig < answers.txt"' \
            'UTF-8 with BOM' 'UTF-16' '%ERRORLEVEL%' '$LASTEXITCODE' 'Under Wine' 'LICENSE.txt' 'TAV.DAT'; do
    grep -qF -- "$part" <<<"$readme" || complain "README.txt lacks [$part]"
done
! grep -qE 'SIG[A-Z]|signal|\|---' <<<"$readme" || complain "README.txt speaks of signals or holds a Markdown table"

# The version resource and the manifest, as the resource compiler reads them back.
resources=$(x86_64-w64-mingw32-windres -i "$exe" -O rc)
for value in 'VALUE "CompanyName", "the tavconfig authors"' 'VALUE "ProductName", "tavconfig"' \
             "VALUE \"ProductVersion\", \"$version\"" \
             'MIT License' 'level=""asInvoker""' 'longPathAware' \
             'supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""'; do
    grep -qF -- "$value" <<<"$resources" || complain "the .exe's resources lack [$value]"
done
! grep -q 'requireAdministrator\|highestAvailable' <<<"$resources" || complain "the manifest asks for elevation"

# The program as unpacked: its version and licence, /? as --help, and the
# example answers file giving the door files its manual promises.
version_text=$(wine "$exe" --version | tr -d '\r')
[[ "$(head -1 <<<"$version_text")" == "tavconfig $version" ]] || complain "--version said [$version_text]"
grep -q 'MIT License' <<<"$version_text" || complain "--version does not name the licence"
help=$(wine "$exe" '/?' | tr -d '\r')
[[ "$help" == "$(wine "$exe" --help | tr -d '\r')" ]] || complain "/? and --help differ"
grep -q '^usage: tavconfig \[.*/? ' <<<"$help" || complain "/? said [$help]"
! grep -qi 'signal' <<<"$help" || complain "the help speaks of signals"
door=$(mktemp -d)
status=0
(cd "$door" && wine "$exe" < "$dir/answers.txt" >/dev/null) || status=$?
((status == 0)) || complain "answers.txt: status $status"
printf 'GAMES.ZIP\r\nDOCS.ZIP\r\nTOOLS.ZIP\r\nFun games\r\nManuals and guides\r\nSysop utilities\r\nC:\\FILES\\GAMES.ZIP\r\nC:\\FILES\\DOCS\\DOCS.ZIP\r\nC:\\FILES\\TOOLS.ZIP\r\nNO CHANGE\r\nCom1\r\nC:\\BBS\\USERINFO.DAT\r\nC:\\BBS\\ACTIVITY.LOG\r\n' > "$door/want.dat"
cmp -s "$door/TAV.DAT" "$door/want.dat" || complain "answers.txt did not give the TAV.DAT the manual shows"
rm -rf "$door"

((failed == 0)) || exit 1
echo "windows: OK"
