#!/usr/bin/env bash
# Fails when an #include "folder/..." in src/ or tests/ crosses a layer it may
# not. The layers are said once, by the tav_library lines of src/CMakeLists.txt:
# each folder's library and the libraries it links, which are the folders its
# files may include. A folder's tests may include what the folder may, plus
# the shared test support. A platform's main.cpp is the program itself and may
# include what the program links besides its platform (the dialogue).
set -euo pipefail
cd "$(dirname "$0")/.."

build_file=src/CMakeLists.txt
declare -A may=()
while read -r folder links; do
    may[$folder]="$folder ${links//tav_/}"
done < <(sed -nE 's/^[[:space:]]*tav_library\(tav_[a-z]+ ([a-z]+)((  *tav_[a-z]+)*)\)[[:space:]]*$/\1\2/p' "$build_file")
((${#may[@]} > 0)) || { echo "layers: no tav_library line found in $build_file" >&2; exit 1; }
program=" $(sed -nE 's/^[[:space:]]*target_link_libraries\(tavconfig PRIVATE (.*)\)[[:space:]]*$/\1/p' "$build_file" |
    tr ' ' '\n' | sed 's/^tav_//' | sort -u | tr '\n' ' ')"
[[ -n "${program// /}" ]] || { echo "layers: the program's links are not found in $build_file" >&2; exit 1; }
support="support"

status=0
check() {  # check <file> <folder> <extra allowed folders>
    local file="$1" folder="$2" extra="$3" line target
    while IFS= read -r line; do
        target="${line#*\"}"
        target="${target%%/*}"
        [[ " ${may[$folder]} $extra " == *" $target "* ]] && continue
        echo "$file: includes $target/, which $folder/ may not: ${line}" >&2
        status=1
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z]+/' "$file" || true)
}

for folder in "${!may[@]}"; do
    for file in src/"$folder"/*.h src/"$folder"/*.cpp; do
        [[ -e "$file" ]] || continue
        extra=""
        if [[ "$(basename "$file")" == main.cpp ]]; then
            for lib in $program; do
                [[ -e "src/$lib/main.cpp" ]] || extra+=" $lib"
            done
        fi
        check "$file" "$folder" "$extra"
    done
    for file in tests/"$folder"/*.h tests/"$folder"/*.cpp; do
        [[ -e "$file" ]] || continue
        check "$file" "$folder" "$support"
    done
done
# A folder under src/ or tests/ that the build file does not know is a layer
# nobody placed (tests/e2e and tests/mutants hold scripts, tests/support the
# shared test code).
for dir in src/*/ tests/*/; do
    name="$(basename "$dir")"
    case "$name" in e2e | mutants | support) continue ;; esac
    [[ -n "${may[$name]:-}" ]] || { echo "$dir: a folder with no place among the layers" >&2; status=1; }
done
((status == 0)) && echo "layers: every include stays within its layer"
exit "$status"
