#!/bin/sh
# The Apache POI workbook of NamesBook.java (libapache-poi-java, a JDK).
# Run by make_import_fixtures.sh.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$1
tmp=$(mktemp -d)
cp=/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar
javac -cp "$cp" -d "$tmp" "$here/NamesBook.java"
java -cp "$cp:$tmp" NamesBook "$out/names_poi.xls" "$out/names_poi.formulas"
rm -rf "$tmp"
