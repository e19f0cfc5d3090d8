#!/usr/bin/env bash
# Configures and builds into build/ (or $PLOTWARD_BUILD_DIR). CMake options in
# $PLOTWARD_CMAKE_OPTIONS (e.g. "-DPLOTWARD_WERROR=ON") are applied to the
# build folder, a new or an existing one.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLOTWARD_BUILD_DIR:-$here/build}"
bash "$here/scripts/deps.sh"
if [ ! -f "$build/build.ninja" ] || [ -n "${PLOTWARD_CMAKE_OPTIONS:-}" ]; then
  # shellcheck disable=SC2086  # the options are separate words
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${PLOTWARD_CMAKE_OPTIONS:-}
fi
cmake --build "$build" "$@"
