#!/usr/bin/env bash
# Makes the page's words on the screen from the intro itself: vemu-capture's transcript, the
# WebVTT cues of the element's descriptions track.
# usage: tools/make-words.sh [VEMU_CAPTURE [OUTDIR]]   (defaults: build/release/vemu-capture, web)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
capture=${1:-$root/build/release/vemu-capture}
out=${2:-$root/web}

[[ -x $capture ]] || { echo "make-words: no vemu-capture at $capture" >&2; exit 1; }
mkdir -p "$out"
"$capture" --transcript "$out/words.vtt"
