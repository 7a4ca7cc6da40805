#!/usr/bin/env bash
# Makes the page's two posters from the intro itself: vemu-capture's poster, the title word
# once it is drawn, in the crt look.
#   poster.png  800 x 600, 4:3 at three rows a line, the picture edge to edge: what the element
#               shows until it plays (the click-to-play card)
#   card.png   1200 x 630: the picture a shared link previews with (Open Graph, cards)
# usage: tools/make-posters.sh [VEMU_CAPTURE [OUTDIR]]   (defaults: build/release/vemu-capture, web)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
capture=${1:-$root/build/release/vemu-capture}
out=${2:-$root/web}

[[ -x $capture ]] || { echo "make-posters: no vemu-capture at $capture" >&2; exit 1; }
mkdir -p "$out"
"$capture" --poster "$out/poster.png" --size 800x600
"$capture" --poster "$out/card.png" --size 1200x630
