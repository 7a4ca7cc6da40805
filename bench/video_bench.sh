#!/usr/bin/env bash
# The whole intro as video at 1600 x 1200: vemu-capture --video against the pipe into ffmpeg
# (libx264 defaults, yuv420p), measured in the same run. For each file: the wall and processor
# time of making it, its size, and ffmpeg's PSNR of its decoded frames (turned into RGB by the
# file's own colour tags, untagged meaning BT.601) against the PNG frames' pixels (the raw
# frames of the same size) over the whole intro: the average and the worst frame. A file that
# stores only the changed pictures is read back at one frame a refresh, each lasting on.
#   bench/video_bench.sh [path/to/vemu-capture] [--load N]
# --load N keeps N processes spinning meanwhile. LOOK=crt measures the videos in the crt look,
# against the crt frames without the aperture mask, as video has it (the pipe stays sharp);
# sharp by default.
# The targets: the MP4 in at most 20 s and never slower than the pipe; PSNR at least 48 dB on
# average and 40 dB at worst.
set -euo pipefail
cd "$(dirname "$0")/.."
capture=$(realpath "${1:-build/release/vemu-capture}")
load=0
[[ ${2:-} == --load ]] && load=${3:?--load needs a count}
[[ -x $capture ]] || { echo "no $capture: build the release first" >&2; exit 2; }
for tool in ffmpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
work=$(mktemp -d)
spinners=()
cleanup() {
  for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
for ((i = 0; i < load; i++)); do
  (while :; do :; done) &
  spinners+=($!)
done

size=1600x1200
geometry=(--scale 5 --aspect)
look=(--look "${LOOK:-sharp}")
raw_in=(-f rawvideo -pixel_format rgb24 -video_size "$size" -framerate 60 -i)

# Wall and processor seconds of a command, into $work/.time.
timed() {
  /usr/bin/time -f '%e %U %S' -o "$work/.time" "$@"
}

psnr() {
  local file=$1 matrix=$2 reference_look=${3:-${LOOK:-sharp}}
  "$capture" "${geometry[@]}" --look "$reference_look" --mask off --raw - 2>/dev/null |
    ffmpeg -v info -nostats "${raw_in[@]}" - -i "$file" -lavfi \
      "[1]fps=60,settb=1/60,setpts=N,scale=in_color_matrix=$matrix:in_range=tv,format=rgb24[d];
       [0]settb=1/60,setpts=N[r];[r][d]psnr" -f null - 2>&1 |
    sed -n 's/.*average:\([0-9.inf]*\) min:\([0-9.inf]*\).*/\1 \2/p'
}

report() {
  local name=$1 file=$2 matrix=$3 reference_look=${4:-}
  read -r wall user sys <"$work/.time"
  read -r average worst < <(psnr "$file" "$matrix" $reference_look)
  printf '%-34s %8.2f %9.1f %9.1f %10.2f %10.2f\n' "$name" "$wall" \
    "$(awk -v u="$user" -v s="$sys" 'BEGIN {print u + s}')" \
    "$(awk -v b="$(stat -c %s "$file")" 'BEGIN {print b / 1048576}')" "$average" "$worst"
}

printf '%-34s %8s %9s %9s %10s %10s\n' "what" "wall (s)" "CPU (s)" "size (MiB)" \
  "PSNR avg" "PSNR worst"
(cd "$work" && timed "$capture" "${look[@]}" --video intro.mp4)
report "vemu-capture --video intro.mp4" "$work/intro.mp4" bt709
(cd "$work" && timed bash -c "'$capture' ${geometry[*]} --raw - | ffmpeg -v error \
  ${raw_in[*]} - -c:v libx264 -pix_fmt yuv420p pipe.mp4")
report "--raw - | ffmpeg libx264 yuv420p" "$work/pipe.mp4" bt601 sharp
(cd "$work" && timed "$capture" "${look[@]}" --video intro.webm)
report "vemu-capture --video intro.webm" "$work/intro.webm" bt709
