#!/bin/sh
# Fails when a source folder includes a header of a folder higher up the subsystem stack, and,
# given the object files of the libraries, when a library calls into a higher one outside the
# hook headers (check_calls.py).
# usage: check_includes.sh SRC_DIR [FOLDER=OBJECTS...]
# Only includes of the form "folder/..." are checked; src/main.cpp may include anything.
# The stack and the hook headers are listed once, in stack.txt beside this script.
set -u

src=${1:?usage: check_includes.sh SRC_DIR [FOLDER=OBJECTS...]}
shift
here=$(dirname "$0")
stack=$here/stack.txt

# Stack rank of each folder: rank_<folder>=<floor> for every folder of a "floor" line.
eval "$(awk '$1 == "floor" {
  for (i = 2; i <= NF; i++) if ($i ~ /^[a-z_]+$/) print "rank_" $i "=" n + 0
  n++
}' "$stack")"
rank() {
  case $1 in
    *[!a-z_]* | "") echo -1 ;;
    *) eval "echo \${rank_$1:--1}" ;;
  esac
}

# Hook headers: the allowed crossings of the stack, which the higher folder includes downward.
# An upward include of a hook header is still an error, since the hook belongs in the lowest
# folder that calls it (media has its own).
hook_headers="
$(awk '$1 == "hook" { print $2 }' "$stack")
"

status=0
for header in $hook_headers; do
  if [ ! -f "$src/$header" ]; then
    echo "$src/$header: listed as a hook header but missing; update $stack" >&2
    status=1
  fi
done

for dir in "$src"/*/; do
  folder=$(basename "$dir")
  own=$(rank "$folder")
  if [ "$own" -lt 0 ]; then
    echo "$dir: folder has no rank in the stack; add it to $stack" >&2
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
if [ "$#" -gt 0 ]; then
  python3 "$here/check_calls.py" --stack "$stack" "$src" "$@" || status=1
fi
exit "$status"
