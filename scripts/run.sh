#!/usr/bin/env bash
# Installs what is missing, builds, and opens the bundled sample cemetery.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLOTWARD_BUILD_DIR:-$here/build}"
bash "$here/scripts/build.sh" --target plotward
exec "$build/src/plotward" "$build/share/sample.cmf" "$@"
