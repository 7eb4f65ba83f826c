#!/bin/sh
# check_pe.sh FILE [EXPORTS]
# FILE must be a PE32 image for i386 that imports no mingw run-time DLL.
# EXPORTS, when given, lists one exported name a line ('#' starts a comment);
# every name must be in FILE's export table.
set -u
file=$1
exports=${2:-}
objdump=i686-w64-mingw32-objdump
fail=0
[ -f "$file" ] || { echo "missing: $file"; exit 1; }
dump=$($objdump -p "$file") || { echo "objdump failed on $file"; exit 1; }

echo "$dump" | grep -q 'file format pei-i386' || { echo "$file: not pei-i386"; fail=1; }
echo "$dump" | grep -Eq '^Magic[[:space:]]+010b' || { echo "$file: not PE32 (magic 010b)"; fail=1; }
bad=$(echo "$dump" | grep -E 'DLL Name:' | grep -Ei 'libgcc|libstdc|libwinpthread|pthread')
if [ -n "$bad" ]; then echo "$file imports a run-time DLL: $bad"; fail=1; fi

if [ -n "$exports" ]; then
  names=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p')
  while IFS= read -r line; do
    name=$(echo "$line" | sed 's/#.*//' | tr -d '[:space:]')
    [ -n "$name" ] || continue
    if ! printf '%s\n' "$names" | grep -qxF "$name"; then
      echo "$file: export missing: $name"; fail=1
    fi
  done < "$exports"
fi
[ $fail -eq 0 ] && echo "$file: ok"
exit $fail
