#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 and AddressSanitizer in build-fuzz
# and runs each for SECONDS (default 60), the scene and mesh targets seeded with
# the example scenes and their mesh files, the scene target also with the small
# scenes of fuzz/seeds/scene (volumes of every kind and mode, strands, textures,
# grids, motion), which name the example scenes' files. Exits non-zero when a target finds a
# crash, a leak or a misuse of the renderer interface.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build=build-fuzz
targets=(frame_buffer_state_fuzz scene_fuzz mesh_fuzz)
declare -A seeds=([scene_fuzz]="examples/scenes fuzz/seeds/scene" [mesh_fuzz]=examples/scenes/meshes)

# Shared libraries use the shared ASan runtime, so that the library and the host
# can link with --no-undefined.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVORN_SANITIZE=address,fuzzer-no-link -DVORN_WERROR=OFF -DVORN_FUZZ=ON \
  -DCMAKE_SHARED_LINKER_FLAGS=-shared-libasan -DCMAKE_EXE_LINKER_FLAGS=-shared-libasan >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)"

# The shared runtime must come first among the loaded libraries.
runtime="$(clang-14 -print-file-name=libclang_rt.asan-x86_64.so)"
export LD_LIBRARY_PATH="$(dirname "$runtime")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export LD_PRELOAD="$runtime"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"

for target in "${targets[@]}"; do
  corpus="$build/fuzz/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzzing $target for $seconds s"
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/fuzz/$target-" "$corpus" ${seeds[$target]:-}
done
