#!/usr/bin/env bash
# Set up, build and run the whole test suite. With CI set, warnings are errors and the suite runs
# a second time in a build with AddressSanitizer and UndefinedBehaviorSanitizer (without the
# benchmarks and the browser test, whose engine code the other tests already run there).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=$(nproc)

werror=OFF
[[ -n "${CI:-}" ]] && werror=ON

"$here/scripts/setup.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREELWRIGHT_WERROR=$werror
ctest --test-dir "$here/build" --output-on-failure -j "$jobs" --timeout 600

if [[ -n "${CI:-}" ]]; then
    "$here/scripts/setup.sh" "$here/build-sanitize" -DCMAKE_BUILD_TYPE=Debug \
        -DREELWRIGHT_WERROR=ON -DREELWRIGHT_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$here/build-sanitize" --output-on-failure -j "$jobs" --timeout 1200 \
        -LE 'benchmark|browser'
fi
