# Sourced by the scripts that run the fuzz targets (.ci/fuzz.sh, the
# planted-fault runner): the sanitizer and fuzzer settings of every run.
#
# Sanitizers: every check on, use-after-return detection included (the
# targets collect the fake stack's leftover frames themselves: fuzz/LeakedFrames.h).
# Allocation stacks are kept two frames deep, the allocator and its caller
# (with one frame LeakSanitizer reports no leak at all): unwinding thirty at
# every allocation took a tenth of the time or more. A finding is run again
# with every allocation stack for its report (fuzz_report below).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:malloc_context_size=2}"
# The fuzzer's schedule of rare features keeps every feature seen fewer than
# 255 times as rare and scans that list for each feature of each run: with a
# few hundred seeds it holds thousands, and the scan took a third of the
# time. At 0 it keeps its 100 rarest, as its own default count says.
fuzz_flags=(-entropic_feature_frequency_threshold=0)

# The sanitizers' full report of a finding: its input run once more with
# every allocation stack.
fuzz_report() {  # fuzz_report <target binary> <input>
    { ASAN_OPTIONS=detect_stack_use_after_return=1 "$1" "$2" 2>&1 || true; } | tail -n 80
}
