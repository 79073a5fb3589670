#!/bin/sh
# Runs the program $1 (hhqgse) and checks that it prints 13 events, each with |SUMPX| and
# |SUMPY| below 1e-9 GeV/c, SUMPZ = 0.2000E+03 and SUMS0 = 0.2009E+03, and that it exits 0.
out=$("$1")
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
printf '%s\n' "$out" | grep 'SUMPX=' | sed 's/ *= */=/g' | awk '
  {
    for (i = 1; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
    n++
    px = v["SUMPX"] + 0; py = v["SUMPY"] + 0
    if (px < 0) px = -px
    if (py < 0) py = -py
    if (px < 1e-9 && py < 1e-9 && v["SUMPZ"] == "0.2000E+03" && v["SUMS0"] == "0.2009E+03") good++
    else print "unbalanced: " $0
  }
  END {
    if (n == 13 && good == 13) print "hhqgse ok"
    else print "events " n ", balanced " good
  }'
