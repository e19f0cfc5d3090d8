#!/usr/bin/env bash
# Everything CI checks, on a fresh clone. Each step prints its time and the
# CPU time of its processes.
#  1. The README's test command, word for word: `bash scripts/test.sh` into
#     build/, configured as scripts/build.sh states (each file compiled on its
#     own includes: no batches, no precompiled header, so a file that compiles
#     only beside a neighbour fails here), every test program run once as a
#     whole in shuffled order, so a test that leans on what another left
#     behind fails. Any compiler warning in its output fails the step after
#     the tests: the same check as warnings as errors, without a compile
#     command of its own, so CI and a developer's build answer each other's
#     compiles from the compiler cache.
#  2. The gallery, built and run once: it opens every window, and fails when
#     one crashes or a picture is missing.
#  3. The layer rule of src/'s includes and links (scripts/check_includes.py),
#     judged on what the compiles of the build just made read (their
#     dependency lists, which Ninja keeps, moc's compiles included), on
#     CMake's target graph, and on the symbols the objects use from one
#     another (nm); no compile runs again unless an include breaks the rule.
#  4. A second build in build-sanitize/ with AddressSanitizer and
#     UndefinedBehaviorSanitizer, warnings as errors, each test program
#     compiled as one batch (-DPLOTWARD_UNITY=ON) with precompiled headers
#     (clang 19 where `deps.sh --ci` could install it, else GCC without
#     them), and every test program run once in it, shuffled with the same
#     seed (scripts/lsan.supp names the leaks of other libraries it does not
#     count; src/app/sanitizer_options.cpp the runtime options built into its
#     programs). It builds only what its tests run: no benchmarks, no gallery.
# The sanitizer build starts with the first one, at the lowest priority
# (nice 19), and is waited for before step 4's run: it takes only what the
# steps before leave idle (a lone long compile or link, a test waiting on a
# child process, the gallery's single-threaded run), so the first build and
# the tests run as fast as alone, and the sanitizer build is mostly done when
# they are. Its output is shown when it ends, in full when it fails.
# At the end it prints how many compiles the compiler cache answered in this
# run.
# The shuffled runs print their seed; PLOTWARD_SHUFFLE_SEED=<seed> (or
# `<program> --gtest_shuffle --gtest_random_seed=<seed>`) repeats its order.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLOTWARD_BUILD_DIR:-$here/build}"
sanitize_build="${PLOTWARD_SANITIZE_BUILD_DIR:-$here/build-sanitize}"
export QT_QPA_PLATFORM=offscreen

step() { echo; echo "=== $* ($(date +%T))"; }
# What `time` prints after a step: its time and its processes' CPU time.
TIMEFORMAT="--- took %0R s; CPU %0U s user + %0S s system"

sanitize_pid=""
sanitize_log="$(mktemp)"
cleanup() {
  # A failed step ends the run: the background build goes with it (it runs
  # in a process group of its own, see below).
  if [ -n "$sanitize_pid" ]; then kill -TERM -- "-$sanitize_pid" 2> /dev/null || true; fi
  rm -f "$sanitize_log" "${step_log:-}" "${step_log:+$step_log.warnings}" "${CCACHE_STATSLOG:-}"
}
trap cleanup EXIT

# This run's compiler cache counts, apart from any other build's.
if command -v ccache > /dev/null; then
  CCACHE_STATSLOG="$(mktemp)"
  export CCACHE_STATSLOG
fi

# Both builds call it; once here, so they never run the package manager at
# the same time.
step "the packages the builds and the tests need"
time bash "$here/scripts/deps.sh" --ci

# The sanitizer build compiles with clang 19, as the first build does, where
# its sanitizer runtime is installed: at -O0 with the sanitizers it takes a
# fifth less CPU than GCC 12, and its leak checker reads the thread-local
# blocks of libraries loaded by dlopen right (GCC 12's needs the option in
# src/app/sanitizer_options.cpp). Without that runtime it falls back to GCC.
sanitize_clang=""
sanitize_options="-DCMAKE_CXX_COMPILER=g++ -DPLOTWARD_PCH=OFF"
if command -v clang++-19 > /dev/null && command -v clang-19 > /dev/null \
    && [ -n "$(clang++-19 -print-file-name=libclang_rt.asan-x86_64.a | grep -v '^libclang_rt')" ]; then
  sanitize_clang=1
  # With precompiled headers: clang reads one only as far as a file needs it,
  # and at -O0 the headers are most of a compile (GCC loads the whole header
  # for every file, which took as long as compiling without it).
  sanitize_options="-DCMAKE_CXX_COMPILER=clang++-19 -DPLOTWARD_PCH=ON"
  # LLVM's linker links a sanitizer test program in a fraction of the time.
  if [ -x "$(dirname "$(readlink -f "$(command -v clang++-19)")")/ld.lld" ]; then
    sanitize_options="$sanitize_options -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld"
  fi
fi

step "the sanitizer build: started at the lowest priority"
# `set -m` gives the background build a process group of its own, so cleanup
# can end it with every compile it started; it stays in this session, whose
# scheduling group is where nice 19 counts.
set -m
(
  time PLOTWARD_BUILD_DIR="$sanitize_build" \
    PLOTWARD_CMAKE_OPTIONS="-DPLOTWARD_WERROR=ON -DPLOTWARD_SANITIZE=ON -DPLOTWARD_BENCH=OFF -DPLOTWARD_UNITY=ON $sanitize_options" \
    nice -n 19 bash "$here/scripts/build.sh"
  rc=$?
  echo "(sanitizer build ended $(date +%T), exit $rc)"
  exit "$rc"
) > "$sanitize_log" 2>&1 < /dev/null &
sanitize_pid=$!
set +m

seed="${PLOTWARD_SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}"
step "the README's test command (bash scripts/test.sh), every test program shuffled with seed $seed"
step_log="$(mktemp)"
time bash "$here/scripts/test.sh" --gtest_shuffle --gtest_random_seed="$seed" 2>&1 | tee "$step_log"
# Fails the run when a step's output holds a compiler's or the linker's
# warning line (GCC's and clang's file:line:column: warning: ..., and the
# linker's): CI takes a warning as an error.
fail_on_warnings() {
  if grep -E ':[0-9]+:[0-9]+: warning: |^(/usr/bin/)?(ld|ld\.[a-z]+|cc1plus|c\+\+|g\+\+|clang\+\+[-0-9]*): warning: ' "$1" > "$1.warnings"; then
    echo "The build warned ($(wc -l < "$1.warnings") lines); CI takes a warning as an error:" >&2
    cat "$1.warnings" >&2
    exit 1
  fi
}
fail_on_warnings "$step_log"

step "the gallery: every window and map drawn once"
time bash "$here/scripts/build.sh" --target gallery 2>&1 | tee "$step_log"
fail_on_warnings "$step_log"

step "the layer rule, on what the build's compiles read and its objects use"
time python3 "$here/scripts/check_includes.py" "$build"

step "the sanitizer build: waiting for it to end"
sanitize_rc=0
time wait "$sanitize_pid" || sanitize_rc=$?
sanitize_pid=""
if [ "$sanitize_rc" -ne 0 ]; then
  cat "$sanitize_log"
  exit "$sanitize_rc"
fi
tail -n 4 "$sanitize_log"

step "every test program under the sanitizers, shuffled with seed $seed"
# LLVM's runtime names a finding's lines through an external program; without
# llvm-symbolizer 19 (a package of its own) binutils' addr2line does it.
if [ -n "$sanitize_clang" ] && [ -z "${ASAN_SYMBOLIZER_PATH:-}" ]; then
  ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer-19 || command -v addr2line || true)"
  export ASAN_SYMBOLIZER_PATH
fi
time ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1}" \
  LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp}" \
  UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
  bash "$here/scripts/run_tests.sh" "$sanitize_build" --gtest_shuffle --gtest_random_seed="$seed"

step "done"
if [ -n "${CCACHE_STATSLOG:-}" ]; then
  echo "compiler cache, this run:"
  ccache --show-log-stats | grep -E '^ *(Hits|Misses):' || echo "  no compiles"
fi
