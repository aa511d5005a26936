#!/usr/bin/env bash
# Plants each fault of faults.txt in a scratch copy of the tree (the working
# tree as it is), builds it, and runs the unit tests and a short run of the
# named fuzz targets against it, and the end-to-end tests a fault names
# (which must pass on the unmutated tree first); prints what caught each
# fault. Fails when a fault is caught by nothing, or no longer applies. Takes
# a quarter of an hour or so; not part of every CI run.
#
#   bash tests/mutants/run.sh [name...]      (TAV_MUTANT_FUZZ_SECONDS=30)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${TAV_MUTANT_FUZZ_SECONDS:-30}"
jobs="${TAV_MUTANT_JOBS:-8}"
cxx_fuzz=clang++-16
# The settings of CI's fuzzing.
source "$root/.ci/fuzz-options.sh"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
(cd "$root" && git ls-files -z | xargs -0 cp --parents -t "$scratch")
cd "$scratch"

echo "building the unmutated copy in $scratch"
cmake -S . -B build -DTAV_BENCH=OFF >/dev/null
cmake --build build -j"$jobs" >/dev/null
ctest --test-dir build -E '^e2e\.' -j"$jobs" >/dev/null ||
    { echo "the unmutated tree fails its unit tests" >&2; exit 1; }
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER="$cxx_fuzz" -DTAV_FUZZ=ON -DTAV_TESTS=OFF \
    -DTAV_BENCH=OFF >/dev/null

# Replaces the one occurrence of `find` in `file`; fails when it is not there once.
plant() {  # plant <file> <find> <replace>
    python3 - "$@" <<'PY'
import sys
path, find, replace = (sys.argv[1], sys.argv[2].replace("<NL>", "\n"),
                       sys.argv[3].replace("<NL>", "\n"))
text = open(path).read()
if text.count(find) != 1:
    sys.exit(1)
open(path, "w").write(text.replace(find, replace))
PY
}

# Unit tests that fail, by name, or nothing.
unit_catches() {
    { ctest --test-dir build -E '^e2e\.' -j"$jobs" 2>&1 || true; } |
        sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\).* (Failed).*/\1/p' | awk 'NR <= 3' | paste -sd ' ' -
}

# Whether the target finds the fault within the time from its seeds.
fuzz_catches() {  # fuzz_catches <target>
    cmake --build build-fuzz -j"$jobs" --target "$1" >/dev/null 2>&1 || return 0
    local corpus
    corpus="$(mktemp -d)"
    cp fuzz/corpus/"$1"/* "$corpus"/ 2>/dev/null || true
    if ./build-fuzz/fuzz/"$1" "${fuzz_flags[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$corpus/" "$corpus" >"$corpus.log" 2>&1; then
        rm -rf "$corpus" "$corpus.log"
        return 1
    fi
    rm -rf "$corpus" "$corpus.log"
}

wanted=("$@")
missed=0
# Whether the named end-to-end tests (with the fault's settings) fail.
e2e_fails() {  # e2e_fails <names and VAR=value words>
    local names=() settings=() word
    for word in $1; do
        if [[ $word == *=* ]]; then settings+=("$word"); else names+=("$word"); fi
    done
    ! env "${settings[@]}" ctest --test-dir build -R "^e2e\.($(IFS='|'; echo "${names[*]}"))\$" \
        -j"$jobs" >/dev/null 2>&1
}

name="" file="" find="" replace="" fuzz="" e2e=""
run_fault() {
    [[ -n "$name" ]] || return 0
    if ((${#wanted[@]})) && [[ " ${wanted[*]} " != *" $name "* ]]; then return 0; fi
    if [[ -n $e2e ]]; then
        cmake --build build -j"$jobs" >/dev/null 2>&1
        if e2e_fails "$e2e"; then
            echo "$name: ITS END-TO-END TESTS FAIL ON THE UNMUTATED TREE"
            missed=$((missed + 1))
            return 0
        fi
    fi
    cp "$file" "$file.unmutated"
    if ! plant "$file" "$find" "$replace"; then
        echo "$name: DOES NOT APPLY (the text to find is not in $file once)"
        missed=$((missed + 1))
        rm -f "$file.unmutated"
        return 0
    fi
    local caught=() units target
    if ! cmake --build build -j"$jobs" >/dev/null 2>&1; then
        echo "$name: DOES NOT BUILD (a planted fault must compile to count)"
        missed=$((missed + 1))
        mv "$file.unmutated" "$file"
        return 0
    fi
    units="$(unit_catches)"
    [[ -n "$units" ]] && caught+=("unit tests: $units")
    for target in $fuzz; do
        fuzz_catches "$target" && caught+=("$target")
    done
    [[ -n $e2e ]] && e2e_fails "$e2e" && caught+=("end-to-end: $e2e")
    mv "$file.unmutated" "$file"
    touch "$file"
    if ((${#caught[@]})); then
        printf '%s: caught by %s\n' "$name" "$(printf '%s; ' "${caught[@]}" | sed 's/; $//')"
    else
        echo "$name: NOT CAUGHT"
        missed=$((missed + 1))
    fi
}

while IFS= read -r line || [[ -n "$line" ]]; do
    case "$line" in
        "#"* | "") [[ -z "$line" ]] && { run_fault; name="" fuzz="" e2e=""; } ;;
        name:*) name="${line#name: }" ;;
        file:*) file="${line#file: }" ;;
        find:*) find="${line#find: }" ;;
        replace:*) replace="${line#replace: }" ;;
        fuzz:*) fuzz="${line#fuzz: }" ;;
        e2e:*) e2e="${line#e2e: }" ;;
    esac
done <"$root/tests/mutants/faults.txt"
run_fault

if ((missed)); then
    echo "$missed planted fault(s) not caught" >&2
    exit 1
fi
echo "every planted fault was caught"
