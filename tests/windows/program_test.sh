#!/usr/bin/env bash
# The cross-built verdalo.exe under Wine, one check a CTest test: its DLL
# imports and resources, then the real program in a window on the X display
# CTest runs under, driven by xdotool and seen by ImageMagick, as built, as
# unpacked from the zip and as installed by the setup.
#   program_test.sh imports|resources|full|one-image|zip|setup-install|setup-flight|setup-uninstall|setup-elsewhere
# From CTest's environment: EXE, TREE_COUNT, SHORTCUT (tools built for
# Windows), ASSETS, ZIP and SETUP (what make package-windows makes), VERSION,
# PUBLISHER, CENSUS (the desktop build's pixel counter), WORK (where shots and
# logs go) and WINE_RUN (the build's Wine launcher and its arguments, a line each).
set -u
check=${1:?usage: program_test.sh CHECK}
mkdir -p "$WORK"
if [ "$check" != imports ] && [ ! -x "$CENSUS" ]; then
  echo "FAIL $check: no $CENSUS; make test builds the desktop build first"
  exit 1
fi
mapfile -t wine_run <<<"$WINE_RUN"

failed=0
pass() { echo "ok   $1"; }
fail() { echo "FAIL $1: $2"; failed=1; }

# Windows' time() cannot be reached by the LD_PRELOAD shim, but libfaketime
# underneath Wine freezes the clock it reads; the program then seeds with this.
seed=1234567890
frozen=$(TZ=UTC date -d "@$seed" '+%Y-%m-%d %H:%M:%S')
# Wherever this system's multiarch layout put it.
faketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 2>/dev/null | head -n1)

# until_ok SECONDS COMMAND...: retries COMMAND until it succeeds or time runs out.
until_ok() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# start NAME DIR: runs the program in DIR with the frozen clock; sets pid, window.
start() {
  name=$1
  (cd "$2" && LD_PRELOAD=$faketime FAKETIME="$frozen" TZ=UTC \
    exec "${wine_run[@]}" "$EXE" >"$WORK/$name.out" 2>"$WORK/$name.err" </dev/null) &
  pid=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Verdalo$' 2>/dev/null | head -1)
  if [ -z "$window" ]; then
    fail "$name: window" "none appeared; stderr: $(tr -d '\r' <"$WORK/$name.err" | tail -3)"
    kill "$pid" 2>/dev/null
    return 1
  fi
  # With no window manager the keyboard follows the pointer.
  xdotool mousemove --window "$window" 500 250
}

# shot FILE: the window's drawing area as 8-bit RGB.
shot() { import -window "$window" -depth 8 "$1" 2>/dev/null; }

# differ A B: how many pixels two pictures differ in.
differ() { local n; n=$(compare -metric AE "$1" "$2" null: 2>&1); echo "${n%% *}"; }

# The one rule for "a frame is on screen" under Wine, where no swap can be
# counted: a shot with terrain along the bottom, equal to the shot before it.
new_frame() {
  local next=${1%.png}-next.png
  shot "$next" || return 1
  local bottom
  bottom=$(convert "$next" -crop 1000x50+0+450 -unique-colors -format '%w' info:)
  local same=1
  [ -f "$1" ] && [ "$bottom" -gt 1 ] && [ "$(differ "$1" "$next")" = 0 ] && same=0
  mv "$next" "$1"
  return $same
}
settled() { rm -f "$1"; until_ok 60 new_frame "$1"; }

# census FILE [GEOMETRY]: "sky water land tree snow other" pixel counts, by the
# end-to-end harness's classes.
census() { "$CENSUS" "$@"; }

# Lines the program wrote to stderr; Wine's own messages are left aside.
program_lines() { tr -d '\r' <"$1" | grep '^verdalo: '; }

# ends_a_line FILE: FILE is not empty and its last byte is a newline.
ends_a_line() { [ -s "$1" ] && [ -z "$(tail -c1 "$1")" ]; }

# f5 NAME: one F5 prints exactly what the world code built for Windows counts
# for this seed, as a Windows CRLF line.
f5() {
  local expected got
  expected=$("${wine_run[@]}" "$TREE_COUNT" "$seed" 2>/dev/null | tr -d '\r')
  case $expected in
    *[0-9]" trees") ;;
    *) fail "tree count" "tree_count.exe printed '$expected'"; return ;;
  esac
  xdotool key F5
  until_ok 60 ends_a_line "$WORK/$1.out"
  got=$(sed -n l "$WORK/$1.out")
  if [ "$(cat "$WORK/$1.out")" = "$expected"$'\r' ]; then pass "$1: F5 prints '$expected' (CRLF)"
  else fail "$1: F5" "printed '$got', expected '$expected\\r\$'"; fi
}

# escape NAME: Escape ends the program with status 1 and nothing more on stdout.
escape() {
  local before status
  before=$(cat "$WORK/$1.out")
  xdotool key Escape
  if until_ok 60 eval '! kill -0 $pid 2>/dev/null'; then
    wait "$pid"
    status=$?
    [ "$status" = 1 ] && pass "$1: Escape exits with status 1" || fail "$1: Escape" "status $status"
  else
    fail "$1: Escape" "still running"
    kill "$pid" 2>/dev/null
  fi
  [ "$(cat "$WORK/$1.out")" = "$before" ] || fail "$1: stdout" "more output after F5"
}

# The setup's places, as Windows names them.
install_dir='C:\Program Files\Verdalo'
menu_dir='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Verdalo'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Verdalo'

# unix_path WINDOWS_PATH: where Wine keeps it on this side.
unix_path() { "${wine_run[@]}" winepath.exe -u "$1" 2>/dev/null | tr -d '\r'; }

# registry_value NAME: the installed-programs entry's value NAME ("" if none).
registry_value() {
  "${wine_run[@]}" reg.exe query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

# run_setup [FOLDER]: runs the setup silently, into FOLDER if given; its
# status. /D= takes the rest of the command line as it stands, unquoted, so
# a batch file starts it, as a person would type it.
run_setup() {
  local temp
  temp=$(unix_path 'C:\windows\temp')
  cp "$SETUP" "$temp/verdalo-setup.exe" &&
    printf '@C:\\windows\\temp\\verdalo-setup.exe /S%s\r\n@exit /b %%errorlevel%%\r\n' "${1:+ /D=$1}" \
      >"$temp/verdalo-setup.bat" &&
    "${wine_run[@]}" cmd.exe /c 'C:\windows\temp\verdalo-setup.bat' >"$WORK/setup.log" 2>&1
  local status=$?
  rm -f "$temp/verdalo-setup.exe" "$temp/verdalo-setup.bat"
  return $status
}

# installed_as FOLDER: the setup put verdalo.exe, both images and its
# uninstaller in FOLDER (a Windows path) and nothing else, and a Start-menu
# shortcut "Verdalo" that starts FOLDER's verdalo.exe in FOLDER.
installed_as() {
  local folder=$1 unix listed link target start
  unix=$(unix_path "$folder")
  listed=$(cd "$unix" 2>/dev/null && find . -type f | sort | tr '\n' ' ')
  local want="./Uninstall.exe ./tree1.tga ./tree2.tga ./verdalo.exe "
  [ "$listed" = "$want" ] && pass "installed in $folder: $want" || fail "files in $folder" "'$listed'"
  link=$("${wine_run[@]}" "$SHORTCUT" "$menu_dir\Verdalo.lnk" 2>&1 | tr -d '\r')
  target=$(sed -n 1p <<<"$link") start=$(sed -n 2p <<<"$link")
  [ "$target" = "$folder\verdalo.exe" ] && pass "shortcut Verdalo starts '$target'" ||
    fail "shortcut target" "'$link'"
  [ "$start" = "$folder" ] && pass "shortcut Verdalo starts in '$start'" || fail "shortcut start folder" "'$start'"
}

# uninstalled FOLDER: the uninstaller (run as the installed-programs list runs it,
# silently) leaves nothing of the install behind: no files, no folder, no
# Start-menu entries, no installed-programs entry. It copies itself away and
# returns at once, so its work is waited for.
uninstalled() {
  local folder=$1 command unix menu
  command=$(registry_value UninstallString)
  command=${command//\"/}
  if [ -z "$command" ]; then fail "uninstall" "no UninstallString"; return; fi
  "${wine_run[@]}" "$command" /S >"$WORK/uninstall.log" 2>&1 ||
    fail "uninstall" "'$command /S' failed: $(tail -3 "$WORK/uninstall.log")"
  unix=$(unix_path "$folder") menu=$(unix_path "$menu_dir")
  if until_ok 60 eval '[ ! -e "$unix" ] && [ ! -e "$menu" ]'; then
    pass "uninstaller /S removed $folder and the Start-menu folder"
  else
    fail "uninstall" "left $(find "$unix" "$menu" 2>/dev/null | tr '\n' ' ')"
  fi
  if "${wine_run[@]}" reg.exe query "$uninstall_key" >/dev/null 2>&1; then
    fail "uninstall" "the installed-programs entry is still there"
  else pass "no installed-programs entry left"; fi
}

case $check in
imports)
  # The executable needs only DLLs that Windows ships.
  imports=$(x86_64-w64-mingw32-objdump -p "$EXE" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort)
  extra=$(grep -vxE 'advapi32|gdi32|glu32|kernel32|msvcrt|opengl32|user32|winmm|ws2_32|shell32|ole32' \
    <<<"$(sed 's/\.dll$//' <<<"$imports")")
  if [ -n "$imports" ] && [ -z "$extra" ]; then pass "static: imports only $(echo $imports)"
  else fail "static" "imports $(echo ${extra:-nothing})"; fi
  ;;
resources)
  # The icon Explorer shows, in the usual sizes, and the version information,
  # read back from the executable.
  rm -rf "$WORK/resources" && mkdir -p "$WORK/resources"
  wrestool -x --type=14 -o "$WORK/resources/icon.ico" "$EXE" 2>/dev/null
  sizes=$(icotool -l "$WORK/resources/icon.ico" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\).*--bit-depth=32.*/\1/p' | tr '\n' ' ')
  [ "$sizes" = "16 32 48 256 " ] && pass "icon in sizes $sizes(32-bit)" || fail "icon" "sizes '$sizes'"
  wrestool -x --raw --type=16 "$EXE" 2>/dev/null | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr -c '[:print:]' '\n' |
    grep -v '^$' >"$WORK/resources/version.txt"
  for pair in "ProductName Verdalo" "ProductVersion $VERSION" "FileVersion $VERSION" "CompanyName $PUBLISHER" \
    "OriginalFilename verdalo.exe"; do
    grep -qxF -A1 "${pair%% *}" "$WORK/resources/version.txt" &&
      [ "$(grep -xF -A1 "${pair%% *}" "$WORK/resources/version.txt" | sed -n 2p)" = "${pair#* }" ] &&
      pass "version: $pair" || fail "version" "no '$pair' in $(tr '\n' ' ' <"$WORK/resources/version.txt")"
  done
  grep -q 'MIT License' "$WORK/resources/version.txt" && pass "version: licence named" || fail "version" "no licence"
  ;;
full)
  # With both tree images, as a user starts it.
  [ -n "$faketime" ] || { echo "FAIL faketime: libfaketime.so.1 not found (package libfaketime)"; exit 1; }
  if start full "$ASSETS"; then
    name=$(xdotool getwindowname "$window")
    WIDTH=? HEIGHT=?
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$name" = Verdalo ] && pass "full: title '$name'" || fail "full: title" "'$name'"
    # Under Wine the drawing area sits at (104, 123), not where the program puts
    # it, so only the size is checked.
    [ "$WIDTH"x"$HEIGHT" = 1000x500 ] && pass "full: size 1000x500" || fail "full: size" "${WIDTH}x$HEIGHT"
    if settled "$WORK/full.png"; then
      read -r sky water land tree _ <<<"$(census "$WORK/full.png")"
      read -r top _ <<<"$(census "$WORK/full.png" 1000x50+0+0)"
      counts="sky $sky (top rows $top of 50000), water $water, land $land, tree $tree"
      # The eye stands above the land: sky over the top, terrain and trees below.
      if [ "$top" -ge 49500 ] && [ "$water" -ge 500 ] && [ "$land" -ge 500 ] && [ "$tree" -ge 20 ]; then
        pass "full: first frame shows $counts"
      else fail "full: first frame" "$counts"; fi
    else fail "full: first frame" "no settled frame with terrain"; fi
    lines=$(program_lines "$WORK/full.err")
    [ -z "$lines" ] && pass "full: nothing on stderr from the program" || fail "full: stderr" "$lines"
    f5 full
    escape full
  fi
  ;;
one-image)
  # Without tree1.tga: one line names it, and the program draws and flies on.
  # Its first frame is compared with the full one (the test before it).
  [ -n "$faketime" ] || { echo "FAIL faketime: libfaketime.so.1 not found (package libfaketime)"; exit 1; }
  rm -rf "$WORK/one-image" && mkdir -p "$WORK/one-image"
  cp "$ASSETS/tree2.tga" "$WORK/one-image/"
  if start one-image "$WORK/one-image"; then
    if settled "$WORK/one-image.png"; then
      read -r sky water land tree _ <<<"$(census "$WORK/one-image.png")"
      # The same clock builds the same world, so only the missing trees differ:
      # some pixels, but far fewer than another world would change.
      gone=$(differ "$WORK/one-image.png" "$WORK/full.png")
      if [ "$water" -ge 500 ] && [ "$land" -ge 500 ] && [ "$gone" -gt 0 ] 2>/dev/null &&
         [ "$gone" -lt 25000 ]; then
        pass "one-image: terrain drawn; $gone pixels differ from the frame with both kinds"
      else fail "one-image: first frame" "water $water, land $land, $gone pixels differ"; fi
    else fail "one-image: first frame" "no settled frame with terrain"; fi
    lines=$(program_lines "$WORK/one-image.err")
    want="verdalo: tree1.tga cannot be opened; its trees are not drawn"
    [ "$lines" = "$want" ] && pass "one-image: stderr '$lines'" || fail "one-image: stderr" "'$lines'"
    f5 one-image
    escape one-image
  fi
  ;;
zip)
  # The zip: verdalo.exe beside both images, its note and licence; unpacked,
  # the exe draws trees started in its own folder and, with the images beside
  # it, from a folder without any.
  [ -n "$faketime" ] || { echo "FAIL faketime: libfaketime.so.1 not found (package libfaketime)"; exit 1; }
  top=$(basename "$ZIP" .zip)
  rm -rf "$WORK/zip" "$WORK/no-images" && mkdir -p "$WORK/zip" "$WORK/no-images"
  # In the C locale cmake reads no archive whose path goes beyond ASCII, and says nothing of it.
  if (cd "$WORK/zip" && LC_ALL=C.UTF-8 cmake -E tar xf "$ZIP"); then
    listed=$(cd "$WORK/zip" && find . -type f | sort | tr '\n' ' ')
    want="./$top/LICENSE.txt ./$top/README.txt ./$top/tree1.tga ./$top/tree2.tga ./$top/verdalo.exe "
    [ "$listed" = "$want" ] && pass "zip: holds $want" || fail "zip: files" "$listed"
    grep -q $'\r$' "$WORK/zip/$top/README.txt" && pass "zip: README.txt has Windows line ends" ||
      fail "zip: README.txt" "no CRLF"
    EXE=$WORK/zip/$top/verdalo.exe
    # Stripped for the zip, it keeps its icon and version.
    kinds=$(wrestool -l "$EXE" 2>/dev/null | grep -o '\[type=[a-z_]*' | cut -c7- | sort -u | tr '\n' ' ')
    [ "$kinds" = "group_icon icon version " ] && pass "zip: verdalo.exe has $kinds" ||
      fail "zip: verdalo.exe resources" "'$kinds'"
    for from in zip:"$WORK/zip/$top" elsewhere:"$WORK/no-images"; do
      name=zip-${from%%:*}
      start "$name" "${from#*:}" || continue
      if settled "$WORK/$name.png"; then
        read -r sky water land tree _ <<<"$(census "$WORK/$name.png")"
        [ "$tree" -ge 20 ] && pass "$name: first frame has $tree tree pixels" || fail "$name: first frame" "tree $tree"
      else fail "$name: first frame" "no settled frame with terrain"; fi
      lines=$(program_lines "$WORK/$name.err")
      [ -z "$lines" ] && pass "$name: nothing on stderr from the program" || fail "$name: stderr" "$lines"
      f5 "$name"
      escape "$name"
    done
  else
    fail "zip" "cannot unpack $ZIP"
  fi
  ;;
setup-install)
  # The setup, silent: the files, the shortcut, and the installed-programs
  # entry with version, publisher and the program's icon.
  run_setup && pass "setup /S" || fail "setup /S" "status $?: $(tail -3 "$WORK/setup.log")"
  installed_as "$install_dir"
  for pair in "DisplayName Verdalo" "DisplayVersion $VERSION" "Publisher $PUBLISHER" \
    "DisplayIcon $install_dir\verdalo.exe"; do
    got=$(registry_value "${pair%% *}")
    [ "$got" = "${pair#* }" ] && pass "installed programs: $pair" || fail "installed programs: ${pair%% *}" "'$got'"
  done
  ;;
setup-flight)
  # The installed program started as its shortcut says, in its start folder
  # (in a folder of no images when the shortcut names none).
  [ -n "$faketime" ] || { echo "FAIL faketime: libfaketime.so.1 not found (package libfaketime)"; exit 1; }
  link=$("${wine_run[@]}" "$SHORTCUT" "$menu_dir\Verdalo.lnk" 2>&1 | tr -d '\r')
  target=$(sed -n 1p <<<"$link") start=$(sed -n 2p <<<"$link")
  [ -n "$target" ] || { echo "FAIL shortcut: '$link'"; exit 1; }
  EXE=$(unix_path "$target")
  if [ -n "$start" ]; then from=$(unix_path "$start")
  else rm -rf "$WORK/no-start" && mkdir -p "$WORK/no-start" && from=$WORK/no-start; fi
  if start setup "$from"; then
    if settled "$WORK/setup.png"; then
      read -r sky water land tree _ <<<"$(census "$WORK/setup.png")"
      [ "$tree" -ge 20 ] && pass "setup: first frame has $tree tree pixels" || fail "setup: first frame" "tree $tree"
    else fail "setup: first frame" "no settled frame with terrain"; fi
    lines=$(program_lines "$WORK/setup.err")
    [ -z "$lines" ] && pass "setup: nothing on stderr from the program" || fail "setup: stderr" "$lines"
    f5 setup
    escape setup
  fi
  ;;
setup-uninstall)
  uninstalled "$install_dir"
  ;;
setup-elsewhere)
  # /D= another folder, with a space in its name: everything goes there.
  elsewhere='C:\Verdalo games\Verdalo'
  run_setup "$elsewhere" && pass "setup /S /D=$elsewhere" || fail "setup /D=" "$(tail -3 "$WORK/setup.log")"
  installed_as "$elsewhere"
  [ "$(registry_value DisplayIcon)" = "$elsewhere\verdalo.exe" ] && pass "installed programs: icon in $elsewhere" ||
    fail "installed programs: DisplayIcon" "'$(registry_value DisplayIcon)'"
  uninstalled "$elsewhere"
  rmdir "$(unix_path 'C:\Verdalo games')" 2>/dev/null
  ;;
*) echo "program_test.sh: no check '$check'" >&2; exit 2 ;;
esac
exit $failed
