#!/usr/bin/env bash
# Installs what the browser build needs and this machine lacks: emscripten,
# CMake, make, npm and the closure compiler from npm into web/node_modules for
# `make web`; with "test" (and "bench") also node, Chromium,
# GoogleTest's sources, ImageMagick, and puppeteer-core from npm into
# tests/web/node_modules (no browser is downloaded: Debian's Chromium is used);
# with "bench" also Lighthouse into bench/node_modules, for make bench-web.
# What is there is found on the PATH or on disk, so when nothing is missing no
# package manager is called.
#   tools/install-web-deps.sh [test|bench]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-build}

source "$top/tools/install-common.sh"

# How each need is found, and its Debian packages.
table='
have cmake  | cmake
have make   | make
have emcc   | emscripten
have npm    | npm
have gzip   | gzip
'
if [ "$mode" != build ]; then
  # The picture comparison runs the desktop program beside the page, under Xvfb.
  table+='
have node   | nodejs
have chromium | chromium
test -f /usr/src/googletest/CMakeLists.txt | googletest
have convert && have identify | imagemagick
have Xvfb   | xvfb
'
fi
install_debian "$table" "on this system install emscripten through emsdk (https://emscripten.org/docs/getting_started/downloads.html), node, npm and Chromium yourself"

# An npm folder's packages as its lockfile has them; npm ci again only when
# the lockfile changed.
npm_folder() {
  local folder=$1 what=$2 installed=$1/node_modules/.package-lock.json
  if ! [ -f "$installed" ] || [ "$folder/package-lock.json" -nt "$installed" ]; then
    echo "installing $what from npm into ${folder#"$top"/}/node_modules" >&2
    (cd "$folder" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >&2)
  fi
}
npm_folder "$top/web" "the closure compiler"
if [ "$mode" != build ]; then
  npm_folder "$top/tests/web" "puppeteer-core"
fi
if [ "$mode" = bench ]; then
  npm_folder "$top/bench" "Lighthouse"
fi
