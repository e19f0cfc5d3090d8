#!/usr/bin/env bash
# Installs what is missing, builds, and opens the bundled sample cemetery.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLOTWARD_BUILD_DIR:-$here/build}"
# The program shows windows: without a display Qt would abort only after the
# whole build, so say so before building anything.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): run it in a desktop session, or without one as: xvfb-run bash scripts/run.sh (Debian package xvfb)" >&2
  exit 1
fi
bash "$here/scripts/build.sh" --target plotward
exec "$build/src/plotward" "$build/share/sample.cmf" "$@"
