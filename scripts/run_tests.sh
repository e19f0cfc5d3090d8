#!/usr/bin/env bash
# Runs every test program of a build folder once as a whole, headless, with
# the given Google Test arguments (e.g. --gtest_shuffle --gtest_random_seed=7),
# as many at once as there are cores, the largest first: the window tests take
# several times as long as any other program, and started last they ran alone
# at the end with the other cores idle. Prints a failed program's whole output
# and a passed one's summary; fails when any failed. A program still running
# after $PLOTWARD_TEST_TIMEOUT seconds (default 900) is stopped and fails, so
# a hang ends with its name instead of using up the CI time.
#
# A whole program starts once; CTest (`ctest --test-dir <build>`) starts one
# process per test case, which took three to four times as long for the same
# tests, nearly all of it starting the window programs 1,190 times.
#
# usage: run_tests.sh <build folder> [test program arguments...]
set -uo pipefail
dir="$(cd "$1" && pwd)"; shift
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
limit="${PLOTWARD_TEST_TIMEOUT:-900}"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

mapfile -t programs < <(find "$dir/tests" -maxdepth 1 -type f -name '*_tests' -printf '%s %p\n' | sort -rn | cut -d' ' -f2-)
if [ "${#programs[@]}" -eq 0 ]; then
  # A build that made no test program has nothing to pass.
  echo "No test programs in $dir/tests." >&2
  exit 1
fi

running=()
for p in "${programs[@]}"; do
  name="$(basename "$p")"
  (cd "$dir/tests" && { timeout -k 10 "$limit" "$p" --gtest_brief=1 "$@" > "$logs/$name.log" 2>&1; echo $? > "$logs/$name.rc"; }) &
  running+=("$!")
  if [ "${#running[@]}" -ge "$(nproc)" ]; then
    ended=""
    wait -n -p ended "${running[@]}"
    for i in "${!running[@]}"; do if [ "${running[$i]}" = "$ended" ]; then unset 'running[i]'; fi; done
    running=("${running[@]}")
  fi
done
[ "${#running[@]}" -eq 0 ] || wait "${running[@]}"

failed=0
for p in "${programs[@]}"; do
  name="$(basename "$p")"
  rc="$(cat "$logs/$name.rc" 2>/dev/null || echo 255)"
  if [ "$rc" -eq 0 ]; then
    echo "$name: $(grep -E '^\[  PASSED  \]' "$logs/$name.log" || echo passed)"
  else
    failed=1
    if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
      echo "$name FAILED: still running after $limit s, stopped. Its output:"
    else
      echo "$name FAILED (exit $rc):"
    fi
    cat "$logs/$name.log"
  fi
done
exit "$failed"
