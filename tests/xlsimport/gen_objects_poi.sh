#!/bin/sh
# The Apache POI workbooks of ObjectsBook.java (libapache-poi-java, a JDK).
# Run by make_objects_fixtures.sh.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$1
tmp=$(mktemp -d)
cp=/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar
javac -cp "$cp" -d "$tmp" "$here/ObjectsBook.java"
java -cp "$cp:$tmp" ObjectsBook "$out/poi_objects.xls" "$out/poi_objects.objects"
rm -rf "$tmp"
