#!/usr/bin/env bash
# Line and branch coverage of the program's sources by the whole test suite,
# end-to-end runs and the system-call sweep included. Not part of a plain CI
# run (TAV_COVERAGE=1 bash .ci/run, or this script alone): a figure, not a
# pass or fail; only a failing test fails it. The report lands in
# <build dir>/coverage.txt and the summary on standard output.
#
# A Debug build with --coverage, still linked statically so that the sweep
# runs. Each sweep row writes its profiles into a directory of its own, as the
# call it fails may be one of the profile writing's own; the rows' profiles
# are then merged into the build's, and a row whose profile came out broken
# is left out and counted.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${TAV_COVERAGE_BUILD_DIR:-build-coverage}"

source .ci/install.sh
want cmake cmake
want g++ g++
want gcov-tool gcc
want gcovr gcovr
install_wanted coverage

cmake -S . -B "$build_dir" -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Debug -DTAV_WERROR=ON \
    -DTAV_TESTS=ON -DTAV_BENCH=OFF -DCMAKE_CXX_FLAGS=--coverage -DCMAKE_EXE_LINKER_FLAGS=--coverage >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
build_path=$(cd "$build_dir" && pwd)
# A build directory made before with another compiler drops the flags given
# on the command line when CMake starts it afresh: better no figure than 0%.
grep -qx 'CMAKE_CXX_FLAGS:STRING=--coverage' "$build_path/CMakeCache.txt" ||
    { echo "coverage: $build_dir is not built with --coverage (remove it and run again)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "$build_path" -name '*.gcda' -delete
export TAV_COVERAGE_ROWS="$work/rows"
mkdir "$TAV_COVERAGE_ROWS"
ctest --test-dir "$build_path" --output-on-failure -j"$(nproc)"
[[ -n "$(find "$build_path" -name '*.gcda' -print -quit)" ]] ||
    { echo "coverage: the tests wrote no profile" >&2; exit 1; }

# The rows' profiles, one directory at a time, into the build's. gcov-tool
# ends well even on a broken profile; what it says of one tells.
rows=0 spoiled=0
mkdir "$work/merged"
(cd "$build_path" && find . -name '*.gcda' -exec cp --parents {} "$work/merged" \;)
for row in "$TAV_COVERAGE_ROWS"/*; do
    profile="$row$build_path"
    [[ -d $profile ]] || continue
    rows=$((rows + 1))
    rm -rf "$work/next"
    if gcov-tool merge "$work/merged" "$profile" -o "$work/next" >"$work/merge.log" 2>&1 &&
        [[ ! -s $work/merge.log ]]; then
        rm -rf "$work/merged"
        mv "$work/next" "$work/merged"
    else
        spoiled=$((spoiled + 1))
    fi
done
(cd "$work/merged" && find . -name '*.gcda' -exec cp --parents {} "$build_path" \;)
echo "coverage: the profiles of $rows sweep rows merged, $spoiled of them broken and left out"

# Throw branches and those the compiler made unreachable are not the program's choices.
gcovr --root . --filter 'src/' --exclude-throw-branches --exclude-unreachable-branches \
    --txt "$build_path/coverage.txt" --print-summary "$build_path"
echo "coverage: the posix layer's branches"
gcovr --root . --filter 'src/posix/' --exclude-throw-branches --exclude-unreachable-branches \
    --txt /dev/null --print-summary "$build_path" | grep '^branches:'
echo "coverage: report in $build_path/coverage.txt"
