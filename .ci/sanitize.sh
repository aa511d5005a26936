#!/usr/bin/env bash
# The whole test suite, end-to-end runs included, built with AddressSanitizer
# and UndefinedBehaviorSanitizer in a build directory of its own. Any report
# stops the test that met it, so a finding is a failed test.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${TAV_SANITIZE_BUILD_DIR:-build-sanitize}"

# Reports go to standard error and end the process with a failure, also from
# the binary the end-to-end scripts start.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

cmake -S . -B "$build_dir" -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAV_WERROR=ON -DTAV_SANITIZE=ON -DTAV_TESTS=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
# The unit tests side by side; the end-to-end runs one at a time, as the
# sanitized binary is slower and some of them look for their program by name.
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" -E '^e2e[.]'
ctest --test-dir "$build_dir" --output-on-failure -R '^e2e[.]'
