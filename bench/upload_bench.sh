#!/usr/bin/env bash
# The upload file against the default MP4, side by side: each made twice, in turn, with the wall
# and processor time of every run and the files' sizes; then the upload's round trip (see
# bench/upload_roundtrip.cpp): the share of blocks exactly right and the PSNR.
#   bench/upload_bench.sh [build/release]
# The target: the upload in at most twice the default MP4's time, within 99 MB.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/release}")
capture=$build/vemu-capture
roundtrip=$build/bench/vemu_upload_roundtrip
for tool in "$capture" "$roundtrip"; do
  [[ -x $tool ]] || { echo "no $tool: build the release first" >&2; exit 2; }
done
command -v ffmpeg >/dev/null || { echo "needs ffmpeg" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A wall
run() {
  local name=$1; shift
  /usr/bin/time -f "%e %U" -o "$work/.time" "$capture" "$@"
  read -r seconds processor <"$work/.time"
  wall[$name]="${wall[$name]:-} $seconds"
  printf '%-22s %6.2f s wall %7.2f s processor\n' "$name" "$seconds" "$processor"
}
for round in 1 2; do
  run "--video intro.mp4" --video "$work/intro.mp4"
  run "--upload upload.mp4" --upload "$work/upload.mp4"
done
for f in intro.mp4 upload.mp4; do
  printf '%-22s %d bytes (%.1f MB)\n' "$f" "$(stat -c %s "$work/$f")" \
    "$(echo "$(stat -c %s "$work/$f") / 1000000" | bc -l)"
done
best() { tr ' ' '\n' <<<"$1" | grep . | sort -n | head -1; }
echo "upload / default MP4, fastest of each: $(echo "$(best "${wall[--upload upload.mp4]}") / \
$(best "${wall[--video intro.mp4]}")" | bc -l | cut -c1-4)"
"$roundtrip" "$work/upload.mp4" "$capture"
