#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it on a copy of the sample store, so that
# nothing outside that copy is read or written. VELLUMARK_ROOT chooses another store root; an
# existing root is used as it is (edits made in earlier runs stay).
set -euo pipefail
# Paths of documents to open are taken from where the command was given.
documents=()
for document in "$@"; do
    if [ -e "$document" ]; then
        documents+=("$(realpath -s -- "$document")")
    else
        documents+=("$document")
    fi
done
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMARK_TESTS=OFF >/dev/null
cmake --build "$build" --target vellumark defaults plistconv

root=${VELLUMARK_ROOT:-$PWD/build/sample-store}
if [ ! -d "$root" ]; then
    login=$(id -un)
    mkdir -p "$root/Users/$login"
    cp -R sample/machine/. "$root/"
    cp -R sample/user/. "$root/Users/$login/"
    echo "Sample store created in $root"
fi
export VELLUMARK_ROOT="$root"
echo "Domains in the store: $("$build/tools/defaults/defaults" domains)"
exec "$build/src/app/vellumark" "${documents[@]}"
