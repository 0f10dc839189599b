#!/usr/bin/env bash
# The rooms of the code and which may include which: a room includes only
# rooms of its own rank or below, so no two rooms ever lean on each other.
# The engine includes only itself; no game room includes SDL, and nothing but
# the engine's HTTP client includes libcurl.
# The board model (board/model/) knows nothing of the screen: besides its own
# folder it includes only the standard library, the engine's Random and the
# level table's data types.
# Usage: layering.sh SRC_DIR
set -uo pipefail
src=${1:?usage: layering.sh SRC_DIR}

declare -A rank=(
  [engine]=0
  [shell]=1
  [sound]=2
  [effects]=3 [promotions]=3 [ads]=3
  [board]=4 [flow]=4
  [screens]=5
  [app]=6
)

fail=0
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  room=${rel%%/*}
  [ -n "${rank[$room]+x}" ] || continue
  while IFS= read -r line; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$line")
    if [[ $target == ../* || $target == */../* ]]; then
      echo "$rel: includes \"$target\": a path out of its folder"
      fail=1
      continue
    fi
    other=${target%%/*}
    [ "$other" != "$target" ] || continue   # a file beside it
    if [ -z "${rank[$other]+x}" ]; then
      [ "$room" = engine ] || continue      # generated headers and the like
      echo "$rel: includes \"$target\": the engine includes only itself"
      fail=1
    elif (( rank[$other] > rank[$room] )) || { [ "$room" = engine ] && [ "$other" != engine ]; }; then
      echo "$rel: includes \"$target\": $room may not lean on $other"
      fail=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
  if [[ $rel == board/model/* ]]; then
    while IFS= read -r line; do
      target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*)[">].*/\1/' <<<"$line")
      case "$line" in
        *'"'*) [[ $target == board/model/* || $target == engine/random.h || $target == board/levels.h ]] && continue ;;
        *) [[ $target =~ ^[a-z_]+$ ]] && continue ;;   # a standard library header
      esac
      echo "$rel: includes \"$target\": the board model includes only its own folder, the standard library, engine/random.h and board/levels.h"
      fail=1
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
  fi
  # The options menu and the end dialogs reach the level through its
  # controls (board/level_control.h), never through the level itself.
  case $rel in
    screens/leveloptions.* | flow/enddialog.*)
      if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"board/level\.h"' "$file"; then
        echo "$rel: includes \"board/level.h\": a window over the level uses board/level_control.h"
        fail=1
      fi ;;
  esac
  if [ "$room" != engine ] && [ "$room" != app ] && grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]SDL' "$file"; then
    echo "$rel: includes SDL: only the engine's backends and the app talk to SDL"
    fail=1
  fi
  if [ "$rel" != engine/http.cpp ] && grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]curl/' "$file"; then
    echo "$rel: includes libcurl: only the engine's HTTP client talks to libcurl"
    fail=1
  fi
done < <(find "$src" -name '*.h' -o -name '*.cpp' -o -name '*.h.in' | tr '\n' '\0')

[ $fail -eq 0 ] && echo "layering holds"
exit $fail
