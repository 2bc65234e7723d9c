#!/usr/bin/env bash
# The documents hold together: every relative link and image in README.md and
# docs/ leads to a file of the repository (and to a heading of it, when it
# names one), and every make command they show names targets the Makefile has.
#   links_test.sh SOURCE_DIR
set -uf  # no globbing: words of the documents are read, not expanded
# Without links, as realpath gives the files: a clone reached through a link
# holds its files all the same.
src=$(cd "${1:?usage: links_test.sh SOURCE_DIR}" && pwd -P)
failures=0 links=0 commands=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The Makefile's targets as make itself reads them (rules made from patterns
# included), without running any.
targets=" $(env -u MAKEFLAGS -u MAKELEVEL make -C "$src" -pRrq -f Makefile __no_such_goal__ 2>/dev/null |
  sed -n 's/^\([a-zA-Z0-9][a-zA-Z0-9_.-]*\):.*/\1/p' | sort -u | tr '\n' ' ') "
[ "$targets" != "  " ] || { echo "FAIL: make lists no targets in $src/Makefile" >&2; exit 1; }

# A file of the repository: there, inside the clone, and not one of the
# folders git leaves out (a build folder's file is no link for a reader).
in_repository() {
  local path=$1 real
  [ -e "$path" ] || return 1
  real=$(realpath -- "$path")
  [[ $real == "$src" || $real == "$src"/* ]] || return 1
  if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    ! git -C "$src" check-ignore -q -- "$real"
  fi
}

# The anchors a Markdown file's headings make, as the forge that shows it
# makes them: lower case, punctuation dropped, spaces as hyphens.
anchors() {  # FILE
  local text fenced=0 slug
  while IFS= read -r text || [ -n "$text" ]; do
    if [[ $text =~ ^[[:space:]]*(\`\`\`|~~~) ]]; then fenced=$((1 - fenced)); continue; fi
    [ $fenced = 0 ] && [[ $text =~ ^#{1,6}[[:space:]]+(.*)$ ]] || continue
    slug=${BASH_REMATCH[1],,}
    slug=${slug//[^a-z0-9 _-]/}
    echo "${slug// /-}"
  done <"$1"
}

check_link() {  # DOC LINE TARGET
  local doc=$1 line=$2 target=$3 path anchor
  target=${target#<}
  target=${target%>}
  target=${target%% \"*}  # a title
  case $target in
    '' | [a-zA-Z]*:*) return ;;  # a scheme: not a file of ours
  esac
  links=$((links + 1))
  path=${target%%#*}
  anchor=${target#"$path"}
  path=${path%%\?*}
  path=${path//%20/ }
  if [ -z "$path" ]; then path=$doc
  elif [[ $path == /* ]]; then path=$src$path
  else path=$(dirname "$doc")/$path; fi
  if ! in_repository "$path"; then
    fail "${doc#"$src"/}:$line: '$target' is no file of the repository"
  elif [ -n "${anchor#\#}" ] && [[ $path == *.md ]] && ! anchors "$path" | grep -Fxq -- "${anchor#\#}"; then
    fail "${doc#"$src"/}:$line: '$target': no heading makes that anchor"
  fi
}

# make at the start of a command: the code's start, or after ; & | ( or $,
# then its words up to the command's end.
make_command='(^[[:space:]]*|[;&|($][[:space:]]*)make([[:space:]]+([^;&|)]*))?([;&|)].*)?$'
check_make() {  # DOC LINE CODE
  local doc=$1 line=$2 code=$3 words word
  while [[ $code =~ $make_command ]]; do
    commands=$((commands + 1))
    words=${BASH_REMATCH[3]:-}
    code=${BASH_REMATCH[4]:-}
    for word in $words; do
      case $word in
        -* | *=*) continue ;;  # an option or a variable
      esac
      [[ $word =~ ^[a-z][a-zA-Z0-9_.-]*$ ]] || break
      [[ $targets == *" $word "* ]] || fail "${doc#"$src"/}:$line: 'make $word': the Makefile has no target $word"
    done
  done
}

check_document() {
  local doc=$1 n=0 fenced=0 code=0 previous_blank=1 text span
  while IFS= read -r text || [ -n "$text" ]; do
    n=$((n + 1))
    if [[ $text =~ ^[[:space:]]*(\`\`\`|~~~) ]]; then
      fenced=$((1 - fenced))
      continue
    fi
    if [ $fenced = 1 ]; then
      check_make "$doc" $n "$text"
      continue
    fi
    # An indented block after a blank line is code.
    if [[ $text =~ ^(\ \ \ \ |$'\t') ]] && { [ $previous_blank = 1 ] || [ $code = 1 ]; }; then
      code=1
      check_make "$doc" $n "$text"
      continue
    fi
    code=0
    [[ $text =~ ^[[:space:]]*$ ]] && previous_blank=1 || previous_blank=0
    # Code spans: make commands; what is left: links and images.
    while [[ $text =~ \`([^\`]*)\` ]]; do
      span=${BASH_REMATCH[1]}
      check_make "$doc" $n "$span"
      text=${text/"\`$span\`"/ }
    done
    while [[ $text =~ \]\(([^\)]*)\) ]]; do
      check_link "$doc" $n "${BASH_REMATCH[1]}"
      text=${text/"${BASH_REMATCH[0]}"/ }
    done
    while [[ $text =~ \<img[^\>]*src=\"([^\"]*)\" ]]; do
      check_link "$doc" $n "${BASH_REMATCH[1]}"
      text=${text/"${BASH_REMATCH[0]}"/ }
    done
    if [[ $text =~ ^\ {0,3}\[[^]]+\]:[[:space:]]*([^[:space:]]+) ]]; then
      check_link "$doc" $n "${BASH_REMATCH[1]}"
    fi
  done <"$doc"
}

documents=("$src/README.md")
while IFS= read -r -d '' doc; do documents+=("$doc"); done < <(find "$src/docs" -name '*.md' -print0 2>/dev/null | sort -z)
for doc in "${documents[@]}"; do check_document "$doc"; done

# A reader that finds nothing checks nothing.
[ $links -gt 0 ] || fail "no relative link found in ${#documents[@]} documents"
[ $commands -gt 0 ] || fail "no make command found in ${#documents[@]} documents"
[ $failures -eq 0 ] || exit 1
echo "${#documents[@]} documents: $links links and $commands make commands, all there"
