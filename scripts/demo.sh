#!/usr/bin/env bash
# The main job: load the shader library through the stand-in renderer and show
# what it exports.
set -euo pipefail
build_dir=${1:-build}
"$build_dir/renderer/cli/vornrender" --exports "$build_dir/KeloShaderSDK/libVornShaders.so"
