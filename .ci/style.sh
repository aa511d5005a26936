#!/usr/bin/env bash
# The house style: every C++ file as .clang-format lays it out, and every name
# as .clang-tidy's naming rules say. Fails on any difference. Installs the
# tools where missing (clang-tidy 16: clang 14 cannot parse std::source_location
# from libstdc++ 12).
set -euo pipefail
cd "$(dirname "$0")/.."

tidy=clang-tidy-16
source .ci/install.sh
want clang-format clang-format
want "$tidy" clang-tidy-16
want clang++-16 clang-16
install_wanted style

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${sources[@]}"; then
    echo "format differs: run clang-format -i on the files above" >&2
    exit 1
fi

build_dir="${TAV_STYLE_BUILD_DIR:-build-style}"
cmake -S . -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DTAV_TESTS=ON -DTAV_BENCH=OFF >/dev/null
if ! "run-clang-tidy-16" -p "$build_dir" -quiet -j"$(nproc)" "$PWD/(src|tests)/.*" >"$build_dir/tidy.log" 2>&1; then
    grep -E 'error:' "$build_dir/tidy.log" >&2 || cat "$build_dir/tidy.log" >&2
    echo "names differ from the naming rules in .clang-tidy (see above)" >&2
    exit 1
fi
echo "style: format and names as the house rules say"
