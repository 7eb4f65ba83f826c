#!/bin/sh
# check_ordinals.sh FILE: the exports of sheetfeed.dll sit at their ordinals
# (ImpGetField 1, ImpReadRecord 2, ImpCloseFile 3, ImpOpenFile 4, ImpGetName 5)
# and no decorated name is exported.
set -u
file=$1
dump=$(i686-w64-mingw32-objdump -p "$file") || { echo "objdump failed on $file"; exit 1; }
base=$(echo "$dump" | sed -n 's/.*Ordinal Base[[:space:]]*\([0-9][0-9]*\).*/\1/p' | head -n 1)
[ -n "$base" ] || { echo "$file: no export table"; exit 1; }
table=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
fail=0
for pair in ImpGetField:1 ImpReadRecord:2 ImpCloseFile:3 ImpOpenFile:4 ImpGetName:5; do
  name=${pair%%:*}
  want=${pair##*:}
  index=$(echo "$table" | sed -n "s/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\][[:space:]]*$name\$/\1/p")
  if [ -z "$index" ] || [ $((index + base)) -ne "$want" ]; then
    echo "$file: $name not at ordinal $want"; fail=1
  fi
done
if echo "$table" | grep -q '@'; then echo "$file: decorated export names"; fail=1; fi
[ "$(echo "$table" | grep -c '\[[[:space:]]*[0-9][0-9]*\]')" -eq 5 ] || { echo "$file: not exactly five exports"; fail=1; }
[ $fail -eq 0 ] && echo "$file: ordinals ok"
exit $fail
