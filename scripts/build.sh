#!/usr/bin/env bash
# Configures and builds into build/ (or $PLOTWARD_BUILD_DIR), the way the
# README's two commands build: each file compiled on its own includes (no
# batches, no precompiled header), optimised, without debug information or
# sanitizers. Arguments go to `cmake --build` (targets, -j N).
#
# Every option this build relies on is stated below, so a build folder that
# another command configured differently (CI's batches, a sanitizer build, a
# hand-made configuration) is configured afresh the README's way instead of
# keeping the other command's cached options. Extra CMake options in
# $PLOTWARD_CMAKE_OPTIONS (e.g. "-DPLOTWARD_WERROR=ON", or
# "-DPLOTWARD_DEBUG_INFO=ON" to step through the code) come after them and
# win; the folder is configured again whenever the options change.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLOTWARD_BUILD_DIR:-$here/build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
bash "$here/scripts/deps.sh"

# clang 19 rather than Debian's GCC 12: it compiles this tree in about two
# thirds of GCC's CPU time (most of a compile is the Qt, Google Test and
# standard headers), and both of CI's builds use it.
options=(
  -G Ninja
  -DCMAKE_CXX_COMPILER=clang++-19
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DPLOTWARD_DEBUG_INFO=OFF
  -DPLOTWARD_UNITY=OFF
  -DPLOTWARD_PCH=OFF
  -DPLOTWARD_SANITIZE=OFF
  -DPLOTWARD_WERROR=OFF
  -DPLOTWARD_TESTS=ON
  -DPLOTWARD_BENCH=ON
)
# shellcheck disable=SC2206  # the extra options are separate words
options+=(${PLOTWARD_CMAKE_OPTIONS:-})

# The options this script last configured the folder with, and the cache
# CMake kept then. A folder without that record, with other options, or whose
# cache something else changed since (a hand-run cmake, another script) is
# configured from scratch (--fresh): a cached compiler or option from another
# command would otherwise stay.
stamp="$build/.plotward-configured-with"
# The include check (scripts/check_includes.py) reads the libraries and their
# links from CMake's own target graph, which CMake writes at configure time
# for a folder that asks for it here; a folder configured before it asked
# has none, and is configured afresh.
query="$build/.cmake/api/v1/query/client-plotward/codemodel-v2"
mkdir -p "$(dirname "$query")"
: > "$query"
wanted="$(printf '%s\n' "source=$here" "${options[@]}")"
cache_print() { sha256sum "$build/CMakeCache.txt" 2>/dev/null | cut -d' ' -f1; }
if [ ! -f "$build/build.ninja" ] || [ ! -f "$stamp" ] \
    || ! grep -qs '"client-plotward"' "$build"/.cmake/api/v1/reply/index-*.json \
    || [ "$(cat "$stamp")" != "$(printf '%s\ncache=%s' "$wanted" "$(cache_print)")" ]; then
  rm -f "$stamp"
  cmake --fresh -S "$here" -B "$build" "${options[@]}"
  printf '%s\ncache=%s\n' "$wanted" "$(cache_print)" > "$stamp"
fi
# The compilers' memory in large steps, backed by huge pages where the kernel
# gives them on request: a compile first touches a few hundred megabytes,
# and on a virtual machine each page it faults in is dear. Measured on CI's
# kind of machine, a window test compiled in 8 s instead of 11.5 s, with a
# tenth of the page faults; elsewhere it changes little. Only the build
# runs with it, never the tests.
tunables="glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864:glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=134217728"
GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}$tunables" cmake --build "$build" "$@"
