#!/usr/bin/env bash
# Builds the Debian package from a release build and checks that it holds the
# program and its manual page. Usage: .ci/package.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-deb}
for tool in cmake cpack dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "package: $tool is missing" >&2; exit 1; }
done

# Warnings are checked by the test build; at -O3 g++ 12 also gives a known
# false -Wrestrict inside std::string, so this build does not make them errors.
rm -f "$build"/tavconfig_*.deb
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAV_TESTS=OFF
cmake --build "$build" -j"$(nproc)" --target tavconfig
(cd "$build" && cpack -G DEB)

shopt -s nullglob
debs=("$build"/tavconfig_*.deb)
((${#debs[@]} == 1)) || { echo "package: expected one tavconfig .deb in $build, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}

echo "package: $deb"
dpkg-deb --info "$deb"
contents=$(dpkg-deb -c "$deb")
echo "$contents"

missing=0
has() {  # has <extended regex of a path inside the package>
    grep -qE " \./$1\$" <<<"$contents" || { echo "package: $deb lacks $1" >&2; missing=1; }
}
has 'usr/bin/tavconfig'
has 'usr/share/man/man1/tavconfig\.1(\.gz)?'
((missing == 0)) || exit 1
echo "package: OK"
