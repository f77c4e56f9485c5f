#!/usr/bin/env bash
# Builds the suites with clang-14 and UndefinedBehaviorSanitizer, including its
# check that every call through a function pointer matches the callee's type
# (the host's shader calls), in build-ubsan, and runs them. Exits non-zero on
# any report, also one from a vornrender a suite runs and whose output it keeps
# to itself.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-ubsan

# Shared libraries use the shared sanitizer runtime, so that the library and the
# host can link with --no-undefined; every binary finds the runtime through its
# run path (the suites' test discovery runs them during the build).
runtime_dir="$(dirname "$(clang-14 -print-file-name=libclang_rt.ubsan_standalone-x86_64.so)")"
link_flags="-shared-libsan -Wl,-rpath,$runtime_dir"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVORN_SANITIZE=undefined,function -DVORN_WERROR=OFF \
  -DCMAKE_SHARED_LINKER_FLAGS="$link_flags" -DCMAKE_EXE_LINKER_FLAGS="$link_flags" >/dev/null
# The suites and what they run; not the benchmarks. Warnings are the gcc
# build's to refuse.
for directory in colourManagement KeloShaderSDK renderer tests; do
  make -C "$build/$directory" -j "$(nproc)" --no-print-directory
done

# Every process writes its reports to a file of its own under logs/.
logs="$build/ubsan-logs"
rm -rf "$logs"
mkdir -p "$logs"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 exitcode=67 log_path=$PWD/$logs/report"

status=0
(cd "$build" && ctest --output-on-failure -j "$(nproc)") || status=1

if compgen -G "$logs/report.*" >/dev/null; then
  echo "UndefinedBehaviorSanitizer reports:" >&2
  cat "$logs"/report.* >&2
  status=1
fi
exit "$status"
