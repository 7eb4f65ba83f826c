#!/bin/sh
# run_full_disk.sh RUNNER PROGRAM: runs the test PROGRAM (under RUNNER) on a
# small tmpfs mounted for the run, whose folder TABLELIB_FULL_DISK names.
# Mounting needs root; where it is not permitted the test is skipped (77).
set -u
runner=$1
program=$2
dir=$(mktemp -d /tmp/vesk-full-disk.XXXXXX) || exit 1
if ! mount -t tmpfs -o size=256k tmpfs "$dir" 2>/dev/null; then
  rmdir "$dir"
  echo "a tmpfs cannot be mounted here: skipped"
  exit 77
fi
trap 'umount "$dir"; rmdir "$dir"' EXIT
trap 'exit 1' INT TERM
TABLELIB_FULL_DISK="Z:$(echo "$dir" | tr / '\\')" "$runner" "$program"
