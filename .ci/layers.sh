#!/usr/bin/env bash
# Fails when an #include "folder/..." in src/ or tests/ crosses a layer it may
# not. The table below is the one in doc/ARCHITECTURE.md and the links in
# src/CMakeLists.txt; a folder's tests may include what the folder may, plus
# the shared test support. The platform's main.cpp is the program itself and
# may include the dialogue too.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A may=(
    [base]="base"
    [console]="console base"
    [files]="files base"
    [runtime]="runtime console base"
    [terminal]="terminal console base"
    [dialogue]="dialogue runtime console files base"
    [posix]="posix terminal runtime console files base"
    [windows]="windows runtime console files base"
)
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
        [[ "$(basename "$file")" == main.cpp ]] && extra="dialogue"
        check "$file" "$folder" "$extra"
    done
    for file in tests/"$folder"/*.h tests/"$folder"/*.cpp; do
        [[ -e "$file" ]] || continue
        check "$file" "$folder" "$support"
    done
done
# A folder under src/ or tests/ that the table does not know is a layer
# nobody placed (tests/e2e and tests/mutants hold scripts, tests/support the
# shared test code).
for dir in src/*/ tests/*/; do
    name="$(basename "$dir")"
    case "$name" in e2e | mutants | support) continue ;; esac
    [[ -n "${may[$name]:-}" ]] || { echo "$dir: a folder with no place among the layers" >&2; status=1; }
done
((status == 0)) && echo "layers: every include stays within its layer"
exit "$status"
