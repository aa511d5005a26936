#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time from its seed corpus and fails
# on any finding. Installs the compiler where missing. Runs as root in CI, with
# no terminal and no standard input.
#
# clang 16 rather than Debian's default 14: clang 14 cannot compile
# std::source_location from libstdc++ 12, which every operation's error site uses.
set -euo pipefail
cd "$(dirname "$0")/.."

llvm_version=16
cxx="clang++-${llvm_version}"
build_dir="${TAV_FUZZ_BUILD_DIR:-build-fuzz}"
# Seconds for each target, about five minutes in all: the slow display target
# gets the most; the item conversion saturates in seconds and gets a short
# run. TAV_FUZZ_SECONDS gives every target the same time instead (the
# planted-fault runner uses it); TAV_FUZZ_TARGETS picks some of them.
declare -A budget=(
    [fuzz_key_decoder]=45
    [fuzz_line_editor]=60
    [fuzz_terminal_display]=85
    [fuzz_dialogue]=35
    [fuzz_dialogue_terminal]=45
    [fuzz_seqfile_append]=30
    [fuzz_item_conversion]=5
    [fuzz_terminfo]=20
    [fuzz_round_trip]=30
)
# A target built from another's source (the dialogue typed at a terminal).
declare -A source_of=([fuzz_dialogue_terminal]=fuzz_dialogue)
read -r -a targets <<<"${TAV_FUZZ_TARGETS:-fuzz_key_decoder fuzz_line_editor fuzz_terminal_display fuzz_dialogue fuzz_dialogue_terminal fuzz_seqfile_append fuzz_item_conversion fuzz_terminfo fuzz_round_trip}"
available=()
for target in "${targets[@]}"; do
    [[ -e "fuzz/${source_of[$target]:-$target}.cpp" ]] && available+=("$target")
done
source .ci/fuzz-options.sh
targets=("${available[@]}")

fuzzer_runtime() {
    local dir
    dir="$("$cxx" -print-resource-dir 2>/dev/null)" || return 1
    echo "$dir/lib/linux/libclang_rt.fuzzer-x86_64.a"
}

source .ci/install.sh
if ! "$cxx" --version >/dev/null 2>&1; then
    need "clang-${llvm_version}" "libclang-rt-${llvm_version}-dev"
elif ! [[ -e "$(fuzzer_runtime)" ]]; then
    need "libclang-rt-${llvm_version}-dev"
fi
want cmake cmake
want make make
install_wanted fuzz
[[ -e "$(fuzzer_runtime)" ]] || { echo "no fuzzer runtime for $cxx" >&2; exit 1; }

cmake -S . -B "$build_dir" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAV_FUZZ=ON -DTAV_TESTS=OFF -DTAV_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failed=()
for target in "${targets[@]}"; do
    corpus="$work/$target"
    findings="$build_dir/findings/$target"
    mkdir -p "$corpus" "$findings"
    cp fuzz/corpus/"$target"/* "$corpus"/
    seconds="${TAV_FUZZ_SECONDS:-${budget[$target]}}"
    echo "== $target: ${seconds}s"
    # A timeout or a leak counts as a finding too; a finding's input is kept
    # in the build's findings folder and printed, so it can become a regression case.
    if "$build_dir/fuzz/$target" "${fuzz_flags[@]}" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" \
        >"$work/$target.log" 2>&1; then
        grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)|DONE' "$work/$target.log" || true
    else
        failed+=("$target")
        tail -n 60 "$work/$target.log"
        for artifact in "$findings"/*; do
            [[ -e "$artifact" ]] || continue
            echo "finding: $(basename "$artifact")"
            od -An -tx1 -v "$artifact" | head -n 20
            fuzz_report "$build_dir/fuzz/$target" "$artifact"
        done
    fi
done

if ((${#failed[@]})); then
    echo "fuzzing found faults in: ${failed[*]}" >&2
    exit 1
fi
echo "fuzzing: ${#targets[@]} targets, no finding"
