#!/usr/bin/env bash
# Peak memory of plistconv reading a large XML file: 1,000,000 entries of every type (a sixth of
# them small dictionaries), about 60 MB, converted to binary and to XML. Prints the largest
# resident size of each run beside the file's size, as a ratio.
# usage: bench_plistconv_memory.sh PLISTCONV [ENTRIES]
set -euo pipefail

plistconv=$1
entries=${2:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$entries" "$work/big.xml" <<'PY'
import base64, sys
count, path = int(sys.argv[1]), sys.argv[2]
parts = ['<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN"'
         ' "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n<plist version="1.0">\n<dict>\n']
for i in range(count):
    parts.append(f'\t<key>key{i:07d}</key>\n')
    kind = i % 8
    if kind < 2:
        parts.append(f'\t<string>value {i}</string>\n')
    elif kind == 2:
        parts.append(f'\t<integer>{i * 7919 - 1000000}</integer>\n')
    elif kind == 3:
        parts.append(f'\t<real>{i * 0.37 + 0.001}</real>\n')
    elif kind == 4:
        parts.append('\t<true/>\n' if i % 16 == 4 else '\t<false/>\n')
    elif kind == 5:
        parts.append('\t<date>2020-01-01T00:00:00Z</date>\n')
    elif kind == 6:
        parts.append(f'\t<data>\n\t{base64.b64encode(f"data {i}".encode()).decode()}\n\t</data>\n')
    else:
        parts.append(f'\t<dict>\n\t\t<key>count</key>\n\t\t<integer>{i}</integer>\n'
                     f'\t\t<key>name</key>\n\t\t<string>item {i}</string>\n\t</dict>\n')
parts.append('</dict>\n</plist>\n')
with open(path, 'w') as f:
    f.write(''.join(parts))
PY

size=$(stat -c %s "$work/big.xml")
for format in binary xml; do
    /usr/bin/time -v "$plistconv" "$work/big.xml" "$work/out.$format" --format "$format" \
        2>"$work/time.txt"
    peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    python3 -c "import sys; peak, size = int(sys.argv[1]) * 1024, int(sys.argv[2]); \
print(f'plistconv {sys.argv[3]} entries XML -> {sys.argv[4]:<6} peak {peak / 1e6:8.1f} MB   '\
      f'file {size / 1e6:6.1f} MB   {peak / size:5.2f}x')" "$peak_kb" "$size" "$entries" "$format"
done
