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

need_packages=()
want() {  # want <command-or-file> <package>
    if [[ "$1" == /* ]]; then [[ -e "$1" ]] || need_packages+=("$2")
    else command -v "$1" >/dev/null 2>&1 || need_packages+=("$2"); fi
}
want cmake cmake
want x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
want wine wine
want /usr/lib/wine/wine64 wine64
want tmux tmux
want groff groff-base
want /usr/src/googletest/CMakeLists.txt googletest
if ((${#need_packages[@]})); then
    echo "windows: installing ${need_packages[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${need_packages[@]}" >/dev/null
fi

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
# which only g++ reads). The link-time optimisation flags are g++'s alone.
if command -v clang-tidy-16 >/dev/null 2>&1; then
    mapfile -t includes < <(echo | x86_64-w64-mingw32-g++-posix -xc++ -E -v - 2>&1 |
        sed -n '/#include <...> search starts here/,/End of search list/p' | sed -n 's/^ \+//p' |
        grep -vE 'gcc/x86_64-w64-mingw32/[^/]+/include(-fixed)?$' | sed 's/^/--extra-arg=-isystem/')
    printf '%s\n' src/windows/*.cpp tests/windows/*.cpp |
        xargs -P"$(nproc)" -n1 clang-tidy-16 -p "$build" --quiet \
            --extra-arg=--target=x86_64-w64-mingw32 "${includes[@]}" \
            --extra-arg=-Wno-ignored-optimization-argument \
        || { echo "windows: names differ from the house rules (see above)" >&2; exit 1; }
    echo "windows: names as the house rules say"
fi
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
want_files=("$top/tavconfig.exe" "$top/README.txt" "$top/tavconfig.txt")
[[ "$(sort <<<"$contents")" == "$(printf '%s\n' "${want_files[@]}" | sort)" ]] \
    || { echo "windows: the ZIP should hold exactly ${want_files[*]}" >&2; exit 1; }

# Unpacked, the program runs on its own: no DLL beside it, only the system's.
unpacked=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX" "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$zip")
imports=$(x86_64-w64-mingw32-objdump -p "$unpacked/$top/tavconfig.exe" | sed -n 's/^\s*DLL Name: //p')
echo "windows: imports $(tr '\n' ' ' <<<"$imports")"
if grep -viqE '^(kernel32|msvcrt|user32|advapi32|ntdll|ucrtbase|api-ms-win-.*)\.dll$' <<<"$imports"; then
    echo "windows: tavconfig.exe needs a DLL that Windows does not have" >&2
    exit 1
fi
version=$(wine "$unpacked/$top/tavconfig.exe" --version | tr -d '\r')
grep -q '^tavconfig 1\.' <<<"$version" || { echo "windows: --version said [$version]" >&2; exit 1; }
grep -q $'\r$' "$unpacked/$top/README.txt" || { echo "windows: README.txt lacks CR LF line ends" >&2; exit 1; }
grep -q 'TAV.DAT' "$unpacked/$top/tavconfig.txt" || { echo "windows: the manual text is empty" >&2; exit 1; }
echo "windows: OK"
