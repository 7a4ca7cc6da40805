#!/usr/bin/env bash
# Rewrites the golden images under tests/data/golden from the current build, on purpose: run it
# only after a change that is meant to alter the pictures, then look at every changed image.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build/release --target vemu_scenes_tests
VEMU_UPDATE_GOLDEN=1 build/release/tests/scenes/vemu_scenes_tests --gtest_brief=1
git status --short tests/data/golden
