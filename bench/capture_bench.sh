#!/usr/bin/env bash
# Wall time and peak memory of whole captures, one line per output: the best wall time of three
# runs and the largest resident set among them.
#   bench/capture_bench.sh [path/to/vemu-capture]
# The targets: the intro with no output in under 1 s, with --gif in under 10 s, always under
# 64 MiB of resident memory.
set -euo pipefail
cd "$(dirname "$0")/.."
capture=$(realpath "${1:-build/release/vemu-capture}")
[[ -x $capture ]] || { echo "no $capture: build the release first" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (Debian's time package)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases=("no output|"
       "--gif|--gif out.gif"
       "--png-frames|--png-frames frames"
       "--stills|--stills stills"
       "--scene-pages|--scene-pages pages"
       "--raw to /dev/null|--raw -"
       "--gif --scale 3 --aspect|--gif out.gif --scale 3 --aspect")

printf '%-26s %10s %12s\n' "output" "wall (s)" "max RSS (MiB)"
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  best_wall= best_rss=
  for _ in 1 2 3; do
    rm -rf "${work:?}"/*
    (cd "$work" && /usr/bin/time -v -o "$work/.time" "$capture" "${args[@]}" >/dev/null 2>&1)
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0;
                        for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$work/.time")
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/.time")
    if [[ -z $best_wall ]] || awk -v a="$wall" -v b="$best_wall" 'BEGIN {exit !(a < b)}'; then
      best_wall=$wall
    fi
    [[ -z $best_rss || $rss -gt $best_rss ]] && best_rss=$rss
  done
  printf '%-26s %10.2f %12.1f\n' "$name" "$best_wall" "$(awk -v k="$best_rss" 'BEGIN {print k / 1024}')"
done
