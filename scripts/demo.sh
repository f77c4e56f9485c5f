#!/usr/bin/env bash
# The main job: render every scene of examples/scenes into out/ (a multi-layer
# EXR, PNG previews and a contact sheet each), then load the shader library
# through the stand-in renderer and show what it exports.
set -euo pipefail
build_dir=${1:-build}
out_dir=${2:-out}
vornrender="$build_dir/renderer/cli/vornrender"
for scene in examples/scenes/*.json; do
  echo "== $scene"
  "$vornrender" "$scene" -o "$out_dir"
done
"$vornrender" --exports "$build_dir/KeloShaderSDK/libVornShaders.so"
