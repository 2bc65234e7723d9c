#!/usr/bin/env bash
# Installs what the browser build needs and this machine lacks: emscripten,
# CMake, make, zopfli (which gzips the tree images), npm, and from npm into
# web/node_modules the closure compiler, terser and html-minifier-terser for
# `make web`; with "serve" also node and the page's server's npm package
# (send) into tools/server/node_modules; with "test" all that and the three
# browser engines the page is checked in (Chromium, Firefox ESR,
# WebKitGTK's MiniBrowser with its WebDriver), GoogleTest's sources,
# ImageMagick, and puppeteer-core and selenium-webdriver from npm into
# tests/web/node_modules (no browser is downloaded: Debian's are used); with
# "bench" all of "test" and Lighthouse into bench/node_modules.
# What is there is found on the PATH or on disk, so when nothing is missing no
# package manager is called.
#   tools/setup/install-web-deps.sh [serve|test|bench]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
mode=${1:-build}

source "$top/tools/setup/install-common.sh"

# How each need is found, and its Debian packages.
table='
have cmake  | cmake
have make   | make
have emcc   | emscripten
have zopfli | zopfli
have npm    | npm
'
if [ "$mode" != build ]; then
  table+='
have node   | nodejs
'
fi
if [ "$mode" = test ] || [ "$mode" = bench ]; then
  # The picture comparison runs the desktop program beside the page, under Xvfb.
  table+='
have chromium | chromium
have firefox-esr | firefox-esr
have WebKitWebDriver | webkit2gtk-driver
test -f /usr/src/googletest/CMakeLists.txt | googletest
have convert && have identify | imagemagick
have Xvfb   | xvfb
'
fi
install_debian "$table" "on this system install emscripten through emsdk (https://emscripten.org/docs/getting_started/downloads.html), node, npm, Chromium, Firefox and WebKitGTK's WebDriver yourself"

# npm_ci FOLDER WHAT: FOLDER's npm packages as its lockfile has them; npm ci
# again only when the lockfile changed.
npm_ci() {
  local installed=$1/node_modules/.package-lock.json
  if ! [ -f "$installed" ] || [ "$1/package-lock.json" -nt "$installed" ]; then
    echo "installing $2 from npm into ${1#"$top"/}/node_modules" >&2
    (cd "$1" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >&2)
  fi
}
npm_ci "$top/web" "the closure compiler and the page's minifiers"
if [ "$mode" != build ]; then
  npm_ci "$top/tools/server" send
fi
if [ "$mode" = test ] || [ "$mode" = bench ]; then
  npm_ci "$top/tests/web" "puppeteer-core and selenium-webdriver"
fi
if [ "$mode" = bench ]; then
  npm_ci "$top/bench" Lighthouse
fi
