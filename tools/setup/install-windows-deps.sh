#!/usr/bin/env bash
# Installs what the Windows cross build and its Wine checks need and are not on
# this machine yet, and fetches Debian's freeglut source into the build folder.
# Cheap when everything is already there.
# Usage: install-windows-deps.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: install-windows-deps.sh BUILD_DIR}

. "$(cd "$(dirname "$0")" && pwd)/install-common.sh"

# How each thing the cross build and its Wine checks use is found here, and
# Debian's packages for it.
table='
have x86_64-w64-mingw32-g++-posix            | g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
have cmake                                   | cmake
have make                                    | make
test -f /usr/src/googletest/CMakeLists.txt   | googletest
have dpkg-source                             | dpkg-dev
test -x /usr/lib/wine/wine64                 | wine64
faketime_found                               | libfaketime
have Xvfb                                    | xvfb xauth
have xdotool                                 | xdotool
have xwininfo                                | x11-utils
have convert                                 | imagemagick
have makensis                                | nsis
have wrestool                                | icoutils
'
# Wherever this system's multiarch layout put it: one of the places will do.
faketime_found() {
  local f
  for f in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
    [ -f "$f" ] && return 0
  done
  return 1
}
install_debian "$table"

# freeglut for Windows is built from Debian's own source package, fetched by
# apt-get with a state of its own in the build folder: the machine's deb
# entries read as deb-src. So no root is needed and the machine's own apt
# set-up is left as it is.
if ! ls "$build"/freeglut-src/freeglut-*/CMakeLists.txt >/dev/null 2>&1; then
  mkdir -p "$build"
  apt=$(cd "$build" && pwd)/apt-sources  # apt takes a relative folder as under /etc or /var
  rm -rf "$apt" "$build/freeglut-src"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$build/freeglut-src"
  : >"$apt/sources.list"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f" >"$apt/parts/${f##*/}"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^deb /deb-src /p' "$f" >>"$apt/parts/machine.list"
  done
  private=(-o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "Dir::Etc::SourceList=$apt/sources.list"
    -o "Dir::Etc::SourceParts=$apt/parts" -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)")
  apt-get "${private[@]}" update -qq >&2
  (cd "$build/freeglut-src" && apt-get "${private[@]}" source -qq freeglut >&2)
fi
