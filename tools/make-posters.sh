#!/usr/bin/env bash
# Makes the page's two posters from the intro itself: the title word complete, in the crt look,
# as vemu-capture draws it.
#   poster.png  960 x 720, 4:3: what the click-to-play card shows behind its button
#   card.png   1200 x 630: the picture a shared link previews with (Open Graph, cards)
# usage: tools/make-posters.sh [VEMU_CAPTURE [OUTDIR]]   (defaults: build/release/vemu-capture, web)
# Both are crt frames at whole multiples of the picture (3 and 4 times, 4:3), so the look draws
# its scanlines at their own size; the card is cut from the larger one without resampling,
# around the title (rows 200 to 687 of its 960), which it leaves whole with a margin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
capture=${1:-$root/build/release/vemu-capture}
out=${2:-$root/web}
# The title stands complete through the second-long wait after its exclamation mark, which
# starts at 11.59 s.
moment=12

[[ -x $capture ]] || { echo "make-posters: no vemu-capture at $capture" >&2; exit 1; }
command -v convert > /dev/null || { echo "make-posters: needs ImageMagick's convert" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One frame in the crt look at SCALE times the picture, 4:3, into DIR/frame-00001.png.
frame() {
  "$capture" --time-of-day 12:00:00.00 --from "$moment" --to "$moment.02" --scale "$1" \
    --aspect --look crt --png-frames "$work/$1"
}
frame 3
frame 4
# vemu-capture writes no time stamps; -strip keeps convert from adding them.
cp "$work/3/frame-00001.png" "$out/poster.png"
convert "$work/4/frame-00001.png" -crop 1200x630+40+128 +repage -strip \
  "$out/card.png"
