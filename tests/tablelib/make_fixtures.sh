#!/bin/sh
# Regenerates the fixtures under fixtures/ with independent tools from
# Debian's packages (libdbd-xbase-perl, python3-dbf, python3-dbfread, bc) and
# the byte-built level 7 tables, then the expected values read by dbfread,
# the tables to pack (fixtures/pack), the filter selections, the sort orders
# and bc's values of the arithmetic cases.
set -eu
cd "$(dirname "$0")"
for p in libdbd-xbase-perl python3-dbf python3-dbfread bc; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || apt-get install -y -q "$p"
done
mkdir -p fixtures
perl gen_xbase.pl fixtures
/usr/bin/python3 gen_pydbf.py fixtures
/usr/bin/python3 gen_handmade.py fixtures
/usr/bin/python3 expected.py fixtures
perl gen_memos.pl fixtures
/usr/bin/python3 gen_memos.py fixtures
/usr/bin/python3 memos.py fixtures
mkdir -p fixtures/pack
perl gen_pack.pl fixtures/pack
/usr/bin/python3 gen_pack.py fixtures/pack
/usr/bin/python3 pack_expected.py fixtures/pack
/usr/bin/python3 gen_filter.py fixtures
/usr/bin/python3 gen_sort.py fixtures
sh gen_expr_bc.sh fixtures
