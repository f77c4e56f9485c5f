#!/usr/bin/env bash
# Builds the suites that start render threads, and vornrender, with
# ThreadSanitizer in build-tsan; runs those suites and renders every demo scene
# with 8 threads. Exits non-zero on any ThreadSanitizer report, also one from a
# vornrender a suite runs and whose output it keeps to itself.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-tsan
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=thread -DVORN_WERROR=ON >/dev/null
cmake --build "$build" --target threaded_suites vornrender -j "$(nproc)"

# Every process writes its reports to a file of its own under logs/.
logs="$build/tsan-logs"
rm -rf "$logs" "$build/demo-out"
mkdir -p "$logs"
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 log_path=$PWD/$logs/report suppressions=$PWD/scripts/tsan.supp"

status=0
(cd "$build" && ctest -L threads --output-on-failure -j "$(nproc)") || status=1
for scene in examples/scenes/*.json; do
  echo "== $scene with 8 threads"
  "$build/renderer/cli/vornrender" "$scene" -o "$build/demo-out" --threads 8 --spp 1 >/dev/null || status=1
done

if compgen -G "$logs/report.*" >/dev/null; then
  echo "ThreadSanitizer reports:" >&2
  cat "$logs"/report.* >&2
  status=1
fi
exit "$status"
