#!/usr/bin/env bash
# Configures and builds into build/ (or $PLOTWARD_BUILD_DIR).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLOTWARD_BUILD_DIR:-$here/build}"
bash "$here/scripts/deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" "$@"
