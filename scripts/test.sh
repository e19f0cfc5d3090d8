#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test program
# headless (scripts/run_tests.sh). Arguments go to every test program, e.g.
# `bash scripts/test.sh --gtest_filter='Backup*'`; `ctest --test-dir build`
# runs each test case in a process of its own instead.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLOTWARD_BUILD_DIR:-$here/build}"
bash "$here/scripts/build.sh"
bash "$here/scripts/run_tests.sh" "$build" "$@"
