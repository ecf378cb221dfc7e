#!/usr/bin/env bash
# Renders the application icon's PNG sizes from the SVG (needs rsvg-convert,
# Debian package librsvg2-bin). The PNGs are committed, so a build needs
# neither this script nor the renderer; run it again after editing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
id=io.github.tessaly.Tessaly
for size in 16 32 48 64 128 256; do
  mkdir -p "${size}x${size}"
  rsvg-convert -w "$size" -h "$size" -o "${size}x${size}/$id.png" "$id.svg"
done
