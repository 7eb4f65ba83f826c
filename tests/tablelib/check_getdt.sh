#!/bin/sh
# check_getdt.sh DLL: the export GetDT@8 returns its 36-byte record through a
# hidden pointer and removes 12 bytes of arguments (ret $0xc).
set -u
dll=$1
objdump=i686-w64-mingw32-objdump
[ -f "$dll" ] || { echo "missing: $dll"; exit 1; }
dump=$($objdump -p "$dll") || exit 1
base=$(echo "$dump" | awk '$1 == "ImageBase" {print $2}')
idx=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\][[:space:]]*GetDT@8$/\1/p')
[ -n "$idx" ] || { echo "GetDT@8 not exported"; exit 1; }
rva=$(echo "$dump" | sed -n '/Export Address Table -- Ordinal Base/,/^$/p' | sed -n "s/^[[:space:]]*\\[[[:space:]]*$idx\\][[:space:]]*+base\\[[[:space:]]*[0-9]*\\][[:space:]]*\\([0-9a-f]*\\).*/\\1/p" | head -1)
[ -n "$rva" ] || { echo "no address for GetDT@8"; exit 1; }
start=$(printf '0x%x' $((0x$base + 0x$rva)))
stop=$(printf '0x%x' $((0x$base + 0x$rva + 4096)))
first=$($objdump -d --start-address="$start" --stop-address="$stop" "$dll" | grep -E '\sret' | head -1)
echo "GetDT@8 at $start: $first"
echo "$first" | grep -q 'ret[[:space:]]*\$0xc' || { echo "GetDT@8 does not end with ret \$0xc"; exit 1; }
echo ok
