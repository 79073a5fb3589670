#!/bin/sh
# Runs check_includes.sh on small trees: a clean one must pass, and each tree with one upward
# include added must fail. Also adds one upward include to a copy of the real sources.
# usage: check_includes_selftest.sh CHECK_SCRIPT SRC_DIR
set -u

check=${1:?usage: check_includes_selftest.sh CHECK_SCRIPT SRC_DIR}
real_src=${2:?usage: check_includes_selftest.sh CHECK_SCRIPT SRC_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

put() {  # put FILE LINE...: writes the lines into FILE under the fixture tree
  f=$work/clean/src/$1
  shift
  mkdir -p "$(dirname "$f")"
  printf '%s\n' "$@" >"$f"
}

for d in recio run media geometry transport scoring hadron deexcitation reaction; do
  mkdir -p "$work/clean/src/$d"
done
put recio/farray.hpp '#pragma once'
put run/blocks.hpp '#pragma once' '#include "recio/farray.hpp"'
put media/step_hook.hpp '#pragma once'
put media/tables.cpp '#include "media/step_hook.hpp"' '' '#include <cmath>' '#include "run/blocks.hpp"'
put geometry/links.cpp '#include "media/step_hook.hpp"' '#include "run/blocks.hpp"'
put transport/scoring_services.hpp '#pragma once' '#include "media/step_hook.hpp"'
put transport/reaction_services.hpp '#pragma once'
put transport/deexcitation_services.hpp '#pragma once'
put transport/beam/model.cpp '#include "geometry/links.hpp"' '#include "beam/local.hpp"'
put scoring/hooks.cpp '#include "transport/scoring_services.hpp"' '#include "media/step_hook.hpp"'
put reaction/hooks.cpp '#include "transport/reaction_services.hpp"' '#include "hadron/x.hpp"'
put main.cpp '#include "reaction/kinematics.hpp"'

expect() {  # expect pass|fail NAME DIR
  if sh "$check" "$3/src" >"$work/out" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$1" ]; then
    echo "FAILED: $2: expected $1, got $got" >&2
    cat "$work/out" >&2
    failures=$((failures + 1))
  else
    echo "ok: $2 ($1)"
  fi
}

expect pass "clean fixture" "$work/clean"

n=0
# Each case: the file to add an include to, and the include line.
while IFS='|' read -r file line; do
  [ -n "$file" ] || continue
  n=$((n + 1))
  case_dir=$work/case$n
  cp -r "$work/clean" "$case_dir"
  mkdir -p "$(dirname "$case_dir/src/$file")"
  echo "$line" >>"$case_dir/src/$file"
  expect fail "$file gets $line" "$case_dir"
done <<'CASES'
media/tables.cpp|#include "transport/beam_parameters.hpp"
run/blocks.hpp|#include "media/tables.hpp"
recio/farray.hpp|#include "run/blocks.hpp"
geometry/links.cpp|#include "transport/varnok.hpp"
media/tables.cpp|#include "transport/scoring_services.hpp"
media/tables.cpp|  #  include "geometry/links.hpp"
transport/beam/model.cpp|#include "scoring/hooks.hpp"
scoring/hooks.cpp|#include "hadron/collisions.hpp"
hadron/new.cpp|#include "reaction/generator.hpp"
extra/unranked.cpp|#include "run/blocks.hpp"
CASES

mkdir -p "$work/real"
cp -r "$real_src" "$work/real/src"
expect pass "copy of the sources" "$work/real"
echo '#include "transport/varnok.hpp"' >>"$work/real/src/media/straggling.hpp"
expect fail "copy of the sources with media including transport" "$work/real"

[ "$failures" -eq 0 ]
