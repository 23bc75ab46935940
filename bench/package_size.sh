#!/usr/bin/env bash
# Sizes of the program and its Debian package, from a build with its .deb made:
#
#   bench/package_size.sh build      (after bash tools/dev.sh test, or cpack into build/package)
#
# Prints the program as built and stripped, the .deb's size and the installed size (dpkg's
# Installed-Size, in KiB, and the bytes of the files it unpacks).
set -euo pipefail
build=${1:?usage: bench/package_size.sh BUILD_DIR}
deb=$(ls "$build"/package/gravenhold_*.deb)
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT
cp "$build/gravenhold" "$temp/stripped"
strip "$temp/stripped"
dpkg-deb -x "$deb" "$temp/root"
printf '%-34s %9s bytes\n' \
  "program, as built" "$(stat -c %s "$build/gravenhold")" \
  "program, stripped (as packaged)" "$(stat -c %s "$temp/stripped")" \
  ".deb" "$(stat -c %s "$deb")" \
  "installed files" "$(find "$temp/root" -type f -printf '%s\n' | awk '{s += $1} END {print s}')"
printf '%-34s %9s KiB\n' "Installed-Size (dpkg)" "$(dpkg-deb -f "$deb" Installed-Size)"
