#!/usr/bin/env bash
# Runs a Windows program under Wine with its own prefix: the cross build's
# CMAKE_CROSSCOMPILING_EMULATOR, so that CTest lists and runs the Windows
# tests as it does the native ones.
#   tools/launch/wine-run.sh PREFIX PROGRAM.exe [ARGS...]
set -euo pipefail
prefix=${1:?usage: wine-run.sh PREFIX PROGRAM.exe [ARGS...]}
shift
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
# Wine turns Unix paths into Windows ones through the locale's character set:
# in the C locale a folder beyond ASCII ("Verdalo – …") is lost, so a program
# there is not found, and one started there starts in C:\windows, away from
# its tree images.
export LC_ALL=C.UTF-8
# No .NET or HTML engine prompts while the prefix is made, and no menu entries
# or file associations written into the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
# The server starts in the prefix, so the folder must be there before it.
mkdir -p "$prefix"

# The server and Wine's services keep the standard streams of whatever starts
# them, and CTest waits for those to close: the server is started apart, with
# the real clock and writing to a log, and stays a minute after its last
# program so that the next test finds it. Without -f it returns only once it
# listens (2: one already does), so wineboot never races it to set up the
# prefix's server folder; under load that race lost the prefix.
preload=${LD_PRELOAD-}
unset LD_PRELOAD
exec 9>"$prefix.lock"
flock 9
started=0
"$wineserver" -p60 </dev/null >>"$prefix.log" 2>&1 9>&- || started=$?
case $started in
0)
  if ! "$wine" wineboot </dev/null >>"$prefix.log" 2>&1 9>&-; then
    echo "wine-run.sh: wineboot failed, see $prefix.log" >&2
    exit 1
  fi
  ;;
2) ;;
*)
  echo "wine-run.sh: wineserver failed ($started), see $prefix.log" >&2
  exit 1
  ;;
esac
flock -u 9
exec 9>&-
[ -z "$preload" ] || export LD_PRELOAD=$preload
exec "$wine" "$@"
