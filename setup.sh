#!/usr/bin/env bash
# Sets VEMU up on a Debian or Ubuntu machine and plays it or tests it.
#   ./setup.sh play    install what is missing, build vemu and vemu-capture and play the intro
#   ./setup.sh test    install what is missing, then build and test: release, ASan+UBSan, TSan,
#                      the browser version in headless Chromium, the formatting check and a fuzz run
#   ./setup.sh web [PORT]  install what is missing, build the browser version and serve it on
#                      http://127.0.0.1:PORT/ (8000 by default)
# JOBS=N sets how many jobs every build runs (all cores by default).
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-dev
          libsdl2-dev libx11-dev libpng-dev libgtest-dev libbenchmark-dev
          xvfb x11-utils xdotool openbox imagemagick python3 gifsicle pngcheck libgif-dev
          desktop-file-utils appstream man-db lintian librsvg2-bin dpkg-dev
          libcli11-dev nlohmann-json3-dev libavcodec-dev libavformat-dev ffmpeg)

# The browser version: Emscripten builds it, Chromium and playwright-core (npm) test it.
web_packages=(emscripten chromium nodejs)

usage() { echo "usage: [JOBS=N] $0 play|test|web [PORT]" >&2; exit 2; }
[[ $# -eq 1 || ($# -eq 2 && $1 == web) ]] || usage
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "JOBS must be a whole number of at least 1, not '$jobs'" >&2; exit 2; }

install_missing() {
  local missing=()
  for p in "${packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return
  local sudo=
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  $sudo apt-get update -qq
  # Older releases fold some packages into others (the sanitizer runtimes into clang's own).
  local available=()
  for p in "${missing[@]}"; do
    if apt-cache show "$p" >/dev/null 2>&1; then available+=("$p"); else echo "Not in this release: $p"; fi
  done
  [[ ${#available[@]} -eq 0 ]] && return
  echo "Installing: ${available[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${available[@]}"
}

# build PRESET [TARGET]: the whole preset, or one target of it.
build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs" ${2:+--target "$2"}
}

install_web_tools() {
  install_missing "${web_packages[@]}"
  command -v npm >/dev/null || install_missing npm
  npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
  install_page_packages
}

# The page's controls and its bundler (web/package.json).
install_page_packages() {
  command -v npm >/dev/null || install_missing npm
  npm ci --prefix web --no-audit --no-fund --loglevel=error
}

check_format() {
  local files
  mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find app driver platform scenes screen tests bench fuzz -name '*.cpp' -o -name '*.h')
  clang-format --dry-run --Werror "${files[@]}"
}

case $1 in
  play)
    install_missing
    build release programs
    exec build/release/vemu
    ;;
  test)
    install_missing
    install_web_tools
    echo "== formatting"; check_format
    echo "== web"; build web
    echo "== release"; build release; ctest --preset release
    echo "== asan+ubsan"; build asan
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan
    echo "== tsan"; build tsan
    TSAN_OPTIONS=halt_on_error=1 ctest --preset tsan
    if [[ -f fuzz/CMakeLists.txt ]]; then
      echo "== fuzz"; build fuzz
      # 40 s of every target, from its seeds and what earlier runs kept. Inputs of up to 1 KB
      # (dozens of operations) keep each one cheap.
      for f in build/fuzz/fuzz/*_fuzz; do
        name=$(basename "$f" _fuzz)
        mkdir -p "build/fuzz/corpus-$name"
        "$f" -max_total_time=40 -max_len=1024 -print_final_stats=1 \
          "build/fuzz/corpus-$name" "fuzz/corpus/$name"
      done
    fi
    echo "All tests passed."
    ;;
  web)
    install_missing emscripten nodejs
    install_page_packages
    build web
    echo "Serving build/web/site; open the address below in a browser. Ctrl+C stops."
    exec python3 tools/serve-web.py "${2:-8000}" build/web/site
    ;;
  *) usage ;;
esac
