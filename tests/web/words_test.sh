#!/usr/bin/env bash
# The page's words on the screen (web/words.vtt) are vemu-capture's transcript: made again by
# tools/make-words.sh with this build's vemu-capture, the file equals the committed one.
# usage: words_test.sh VEMU_CAPTURE
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/tools/make-words.sh" "$1" "$work"
if ! diff -u "$root/web/words.vtt" "$work/words.vtt" >&2; then
  echo "web/words.vtt differs from vemu-capture's transcript: tools/make-words.sh makes it again" >&2
  exit 1
fi
