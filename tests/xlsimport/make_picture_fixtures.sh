#!/bin/sh
# Writes the workbooks with pictures, each with its twin without them, where
# each picture was placed (.pictures) and the field texts xlrd reads
# (.expected); first the pictures themselves (images/). Tools:
# python3-pil, mingw-w64 (x86_64, posix) and wine64 (the metafiles, drawn by
# the system's GDI), libspreadsheet-writeexcel-perl, libapache-poi-java with
# a JDK, libreoffice-calc-nogui (soffice), gnumeric (ssconvert), python3-xlrd.
#   sh make_picture_fixtures.sh
# The .pictures files, one line per placed picture, in the order of the
# sheet's drawing:
#   placed <sheet> <first column> <offset> <first row> <offset> <last column>
#          <offset> <last row> <offset> <image file in images/>
# (offsets in 1/1024 of the column's width and 1/256 of the row's height).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$here/fixtures/pictures
images=$out/images
mkdir -p "$images"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
x86_64-w64-mingw32-g++-posix -O2 -static "$here/gen_metafiles.cpp" -o "$work/gen_metafiles.exe" -lgdi32
winpath() { echo "Z:$1" | tr / '\\'; }
WINEPREFIX=$work/prefix WINEDEBUG=-all /usr/lib/wine/wine64 "$work/gen_metafiles.exe" \
  "$(winpath "$images/drawing.emf")" "$(winpath "$images/drawing.wmf")"
/usr/bin/python3 "$here/gen_picture_images.py" "$images"
/usr/bin/python3 "$here/gen_bitmap_metafiles.py" "$images"
perl "$here/gen_pictures_writeexcel.pl" "$out" "$images"
sh "$here/run_poi.sh" PicturesBook "$out" "$images"
/usr/bin/python3 "$here/gen_pictures_libreoffice.py" "$out" "$images"
/usr/bin/python3 "$here/gen_pictures_gnumeric.py" "$out" "$images"
/usr/bin/python3 "$here/gen_expected.py" "$out"
