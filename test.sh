#!/usr/bin/env bash
# Set up, build and run the whole test suite. With CI set, warnings are errors, the suite runs a
# second time in a build with AddressSanitizer and UndefinedBehaviorSanitizer, and the conversion
# and preview tests run a third time in a build with ThreadSanitizer
# (the sanitizer builds run without the benchmarks and the browser test).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=$(nproc)

werror=OFF
[[ -n "${CI:-}" ]] && werror=ON

"$here/scripts/setup.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREELWRIGHT_WERROR=$werror
ctest --test-dir "$here/build" --output-on-failure -j "$jobs" --timeout 600

if [[ -n "${CI:-}" ]]; then
    # A CI machine's disk may be small: each build is removed once its tests have run.
    rm -rf "$here/build"
    "$here/scripts/setup.sh" "$here/build-sanitize" -DCMAKE_BUILD_TYPE=Debug \
        -DREELWRIGHT_WERROR=ON -DREELWRIGHT_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$here/build-sanitize" --output-on-failure -j "$jobs" --timeout 1200 \
        -LE 'benchmark|browser'

    # Only what the conversion and preview tests need is built (target
    # conversion_and_preview_tests). A race reported in any of their processes fails the test;
    # the reports go to files, since the engine sends its processes' standard error to its log.
    # Thread leaks are not reported: a player thread is joined when the next player starts, so a
    # process that ends after its last player stopped leaves that finished thread unjoined. The
    # audio monitor plays into SDL's dummy driver: probing the machine's sound devices (ALSA) takes
    # seconds per player under ThreadSanitizer.
    rm -rf "$here/build-sanitize"
    tsan_build="$here/build-tsan"
    generator=()
    [[ -f "$tsan_build/CMakeCache.txt" ]] || generator=(-G Ninja)
    cmake -S "$here" -B "$tsan_build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DREELWRIGHT_WERROR=ON -DREELWRIGHT_TSAN=ON >/dev/null
    cmake --build "$tsan_build" -j "$jobs" --target conversion_and_preview_tests
    rm -rf "$tsan_build/reports"
    mkdir -p "$tsan_build/reports"
    status=0
    tsan_options="suppressions=$here/tests/ThreadSanitizer.supp report_thread_leaks=0"
    tsan_options+=" second_deadlock_stack=1 log_path=$tsan_build/reports/race"
    SDL_AUDIODRIVER=dummy TSAN_OPTIONS=$tsan_options \
        ctest --test-dir "$tsan_build" --output-on-failure -j "$jobs" --timeout 1200 \
        -R '^(capture|player|cli|platform)_' -LE benchmark || status=$?
    if compgen -G "$tsan_build/reports/race.*" >/dev/null; then
        cat "$tsan_build"/reports/race.*
        status=1
    fi
    exit "$status"
fi
