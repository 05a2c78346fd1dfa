#!/usr/bin/env bash
# Renders the PNG sizes of the icon from kliche.svg (Debian package librsvg2-bin).
# The PNGs are kept in the repository, so building Kliche does not need it.
set -euo pipefail
cd "$(dirname "$0")"
for size in 48 128 256; do
  rsvg-convert -w "$size" -h "$size" kliche.svg -o "kliche-$size.png"
done
