#!/usr/bin/env bash
# Makes the page's two posters from the intro itself: vemu-capture's poster, the title word
# once it is drawn, in the crt look.
#   poster.png  800 x 600, 4:3 at three rows a line, the picture edge to edge: what the element
#               shows until it plays (the click-to-play card)
#   card.png   1200 x 630: the picture a shared link previews with (Open Graph, cards)
# Their crt look has a couple of hundred colours, so ImageMagick writes each again with a palette
# of them: the same pixels in a quarter of the bytes.
# usage: tools/make-posters.sh [VEMU_CAPTURE [OUTDIR]]   (defaults: build/release/vemu-capture, web)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
capture=${1:-$root/build/release/vemu-capture}
out=${2:-$root/web}

[[ -x $capture ]] || { echo "make-posters: no vemu-capture at $capture" >&2; exit 1; }
mkdir -p "$out"
# The same pixels as an 8-bit palette PNG, without the chunks ImageMagick adds (a gamma or
# chromaticities would have browsers manage the colours).
with_palette() {
  convert "$1" -define png:compression-level=9 \
    -define png:exclude-chunk=gAMA,cHRM,bKGD,date,time,tIME,tEXt,zTXt,iTXt "PNG8:$1"
}
"$capture" --poster "$out/poster.png" --size 800x600
"$capture" --poster "$out/card.png" --size 1200x630
with_palette "$out/poster.png"
with_palette "$out/card.png"
