#!/bin/sh
# Fails when a source folder includes a header of a folder higher up the subsystem stack.
# usage: check_includes.sh SRC_DIR
# Only includes of the form "folder/..." are checked; src/main.cpp may include anything.
set -u

src=${1:?usage: check_includes.sh SRC_DIR}

# Stack rank of each folder under src/. Folders of equal rank sit side by side and do not
# include each other.
rank() {
  case $1 in
    recio) echo 0 ;;
    run) echo 1 ;;
    media) echo 2 ;;
    geometry) echo 3 ;;
    transport) echo 4 ;;
    scoring | hadron | deexcitation) echo 5 ;;
    reaction) echo 6 ;;
    *) echo -1 ;;
  esac
}

# Hook headers: where a lower subsystem calls a higher one, the lower folder declares the call
# in one of these and the higher library defines it. They are the allowed crossings of the
# stack: the higher folder includes them downward. An upward include of a hook header is still
# an error, since the hook belongs in the lowest folder that calls it (media has its own).
hook_headers="
media/step_hook.hpp
transport/reaction_services.hpp
transport/scoring_services.hpp
"

status=0
for header in $hook_headers; do
  if [ ! -f "$src/$header" ]; then
    echo "$src/$header: listed as a hook header but missing; update $0" >&2
    status=1
  fi
done

for dir in "$src"/*/; do
  folder=$(basename "$dir")
  own=$(rank "$folder")
  if [ "$own" -lt 0 ]; then
    echo "$dir: folder has no rank in the stack; add it to $0" >&2
    status=1
    continue
  fi
  # file:line:folder/rest of every quoted include whose first component is a folder name
  found=$(find "$dir" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print |
    sort | xargs -r grep -Hn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' |
    sed -E 's|^([^:]*:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*|\1:\2|')
  [ -n "$found" ] || continue
  while IFS= read -r entry; do
    header=${entry##*:}
    where=${entry%:*}
    target=${header%%/*}
    [ -d "$src/$target" ] || continue  # a path below the including file's own folder
    [ "$target" = "$folder" ] && continue
    to=$(rank "$target")
    if [ "$to" -ge "$own" ]; then
      hint=""
      case "$hook_headers" in
        *"
$header
"*) hint="; declare the hook in a header of $folder" ;;
      esac
      echo "$where: $folder (rank $own) includes $header (rank $to)$hint" >&2
      status=1
    fi
  done <<LIST
$found
LIST
done

[ "$status" -eq 0 ] && echo "include direction: no upward includes under $src"
exit "$status"
