#!/usr/bin/env bash
# Whether the whole intro's MP4, WebM, lossless MKV and GIF are the same bytes on one core, on
# four and on all of them: one line per file, its size and checksum under each affinity, and
# "same" or "DIFFERENT". Exits 1 when any differs.
#   bench/same_bytes.sh [path/to/vemu-capture]
set -euo pipefail
cd "$(dirname "$0")/.."
capture=$(realpath "${1:-build/release/vemu-capture}")
[[ -x $capture ]] || { echo "no $capture: build the release first" >&2; exit 2; }
command -v taskset >/dev/null || { echo "needs taskset (util-linux)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
all=$(taskset -pc $$ | sed 's/.*: //')
affinities=(0 0-3 "$all")

printf '%-12s %-12s %-44s %-44s %-44s %s\n' file bytes "cores 0" "cores 0-3" "cores $all" verdict
status=0
for output in "--video intro.mp4" "--video intro.webm" "--video intro.mkv --lossless" \
  "--scale 2 --aspect --gif intro.gif"; do
  read -r -a args <<<"$output"
  name=${args[-1]}
  [[ $name == --lossless ]] && name=${args[-2]}
  sums=()
  for cpus in "${affinities[@]}"; do
    mkdir -p "$work/$cpus" && (cd "$work/$cpus" && taskset -c "$cpus" "$capture" "${args[@]}")
    sums+=("$(sha256sum "$work/$cpus/$name" | cut -c1-44)")
  done
  verdict=same
  [[ ${sums[0]} == "${sums[1]}" && ${sums[1]} == "${sums[2]}" ]] || { verdict=DIFFERENT; status=1; }
  printf '%-12s %-12s %-44s %-44s %-44s %s\n' "$name" "$(stat -c %s "$work/0/$name")" \
    "${sums[@]}" "$verdict"
done
exit $status
