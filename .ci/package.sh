#!/usr/bin/env bash
# Builds the Debian package and the RPM from a release build, runs lintian on
# the one and rpmlint on the other (any error or warning fails), and checks
# that both hold the same program, manual page and licence.
# Installs what a fresh Debian machine lacks. Usage: .ci/package.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-deb}

source .ci/install.sh
want cmake cmake
want dpkg-deb dpkg
want lintian lintian
want rpmbuild rpm
want rpm2cpio rpm2cpio
want rpmlint rpmlint
want gzip gzip
want objcopy binutils
want cpio cpio
want man man-db
want col bsdextrautils
install_wanted package

# Warnings are checked by the test build; at -O3 g++ 12 also gives a known
# false -Wrestrict inside std::string, so this build does not make them errors.
rm -f "$build"/tavconfig_*.deb "$build"/tavconfig-*.rpm
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAV_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null && cpack -G RPM >/dev/null)

shopt -s nullglob
debs=("$build"/tavconfig_*.deb)
rpms=("$build"/tavconfig-*.rpm)
((${#debs[@]} == 1)) || { echo "package: expected one tavconfig .deb in $build, found ${#debs[@]}" >&2; exit 1; }
((${#rpms[@]} == 1)) || { echo "package: expected one tavconfig .rpm in $build, found ${#rpms[@]}" >&2; exit 1; }
deb=${debs[0]}
rpm=${rpms[0]}

failed=0
complain() { echo "package: $*" >&2; failed=1; }

echo "package: $deb"
dpkg-deb --info "$deb"
deb_files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\.\//, "/", $6); print $6}' | sort)
echo "$deb_files"
# lintian's exit status does not count warnings; its tags do. Overridden
# tags are shown (O:) but do not fail.
lintian_out=$(lintian --tag-display-limit 0 --display-info --show-overrides "$deb" 2>&1) || true
echo "${lintian_out:-lintian: no tag}"
if grep -qE '^[EW]: ' <<<"$lintian_out"; then complain "lintian reports errors or warnings on $deb"; fi
# Its exit status says nothing either way, so that it really checked the
# package is seen from each of our overrides shown as used.
while read -r tag; do
    grep -qxF "O: $tag" <<<"$lintian_out" || complain "lintian did not check $deb (override not shown: $tag)"
done < <(grep -v '^#' packaging/lintian-overrides)

echo "package: $rpm"
rpm -qip "$rpm"
rpm_files=$(rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$rpm" | awk '$1 !~ /^d/ {print $2}' | sort)
echo "$rpm_files"
rpmlint_out=$(rpmlint --config packaging/rpmlint.toml "$rpm" 2>&1) || true
echo "$rpmlint_out"
if grep -qE '^[^ ]+: [EW]: ' <<<"$rpmlint_out"; then complain "rpmlint reports errors or warnings on $rpm"; fi
grep -qE '^ *1 packages and 0 specfiles checked' <<<"$rpmlint_out" || complain "rpmlint did not check $rpm"

# What each package must hold, and nothing else.
shared=(/usr/bin/tavconfig /usr/share/man/man1/tavconfig.1.gz)
deb_want=("${shared[@]}" /usr/share/doc/tavconfig/copyright /usr/share/doc/tavconfig/changelog.Debian.gz
          /usr/share/lintian/overrides/tavconfig)
rpm_want=("${shared[@]}" /usr/share/licenses/tavconfig/LICENSE)
[[ "$deb_files" == "$(printf '%s\n' "${deb_want[@]}" | sort)" ]] \
    || complain "the .deb should hold exactly ${deb_want[*]}"
[[ "$rpm_files" == "$(printf '%s\n' "${rpm_want[@]}" | sort)" ]] \
    || complain "the RPM should hold exactly ${rpm_want[*]}"

# Unpacked, both hold the same program and manual, and the licence's text.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
mkdir "$unpacked/deb" "$unpacked/rpm"
dpkg-deb -x "$deb" "$unpacked/deb"
rpm_path=$(readlink -f "$rpm")
(cd "$unpacked/rpm" && rpm2cpio "$rpm_path" | cpio -idm --quiet)
# rpmbuild drops the compiler's .comment section, which the .deb keeps.
for package in deb rpm; do objcopy -R .comment "$unpacked/$package/usr/bin/tavconfig"; done
for file in "${shared[@]}"; do
    cmp -s "$unpacked/deb$file" "$unpacked/rpm$file" || complain "$file differs between the packages"
done
cmp -s "$unpacked/rpm/usr/share/licenses/tavconfig/LICENSE" LICENSE || complain "the RPM's LICENSE is not ours"
license_body=$(sed -n '/^Permission is hereby granted/,$p' LICENSE | tr -s ' \n' ' ')
copyright_body=$(sed -n '/^License: Expat$/,$p' "$unpacked/deb/usr/share/doc/tavconfig/copyright" |
    sed '1d; s/^ \.$//; s/^ //' | tr -s ' \n' ' ')
[[ "$copyright_body" == *"$license_body"* ]] || complain "the copyright file lacks the licence's text"
zcat "$unpacked/deb/usr/share/man/man1/tavconfig.1.gz" | cmp -s - doc/tavconfig.1 \
    || complain "the packaged manual page is not doc/tavconfig.1"
# The page is one source for two manuals; as man lays it out it is the
# terminal's, with nothing of the Windows console's.
unix_manual=$(man -l -Tascii "$unpacked/deb/usr/share/man/man1/tavconfig.1.gz" 2>/dev/null | col -b)
grep -q 'Keys a terminal cannot send' <<<"$unix_manual" || complain "the manual page lacks its terminal keys"
for windows in 'Windows' 'console window' '/?' 'README.txt' 'PowerShell'; do
    ! grep -qF -- "$windows" <<<"$unix_manual" || complain "the manual page speaks of [$windows]"
done
"$unpacked/deb/usr/bin/tavconfig" --version | grep -q 'MIT License' || complain "--version does not name the licence"
# The version is the project's everywhere it is told.
version=$(sed -n 's/^project(tavconfig VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
"$unpacked/deb/usr/bin/tavconfig" --version | head -1 | grep -qx "tavconfig $version" || complain "--version is not $version"
grep -q "^\.TH TAVCONFIG 1 \"[0-9-]*\" \"tavconfig $version\"" doc/tavconfig.1 || complain "the manual page is not of version $version"

((failed == 0)) || exit 1
echo "package: OK"
