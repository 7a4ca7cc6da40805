#!/usr/bin/env bash
# The page's posters (web/poster.png, web/card.png) are vemu-capture's pictures: made again by
# tools/make-posters.sh with this build's vemu-capture, every pixel equals the committed file's.
# usage: posters_test.sh VEMU_CAPTURE
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/tools/make-posters.sh" "$1" "$work"
failed=0
for name in poster.png card.png; do
  # compare -metric AE prints how many pixels differ, and exits 1 when any do.
  if ! differ=$(compare -metric AE "$root/web/$name" "$work/$name" null: 2>&1); then
    echo "web/$name differs from vemu-capture's picture in $differ pixels:" \
         "tools/make-posters.sh makes it again" >&2
    failed=1
  fi
done
exit $failed
