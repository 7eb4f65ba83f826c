#!/bin/sh
# Compiles one of the Apache POI fixture programs here and runs it with the
# given arguments (libapache-poi-java, a JDK).
#   sh run_poi.sh NamesBook <arguments>
set -eu
here=$(cd "$(dirname "$0")" && pwd)
class=$1
shift
tmp=$(mktemp -d)
cp=/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar
javac -cp "$cp" -d "$tmp" "$here/$class.java"
java -cp "$cp:$tmp" "$class" "$@"
rm -rf "$tmp"
