#!/usr/bin/env bash
# program_includes.sh ROOT: the program (ROOT/run, ROOT/popup, ROOT/res) sees the layer only
# through its public headers. Every include there must name a header of ROOT/platform/include
# as <name.h>, or a header of the program's own folders as "name.h"; anything else (a path
# into the layer, a path at all, a library header, a header that is not there) is named
# with its file and line, and the check fails.
set -euo pipefail
root=$1
folders=(run popup res)

# A header of the program's own folders, by its bare name.
own_header() {
  local folder
  for folder in "${folders[@]}"; do
    [ -f "$root/$folder/$1" ] && return 0
  done
  return 1
}

blank='[[:space:]]*'
directive="^${blank}#${blank}include"
name='([A-Za-z0-9_]+\.h)'
tail="${blank}(//.*)?$"
faults=0
for folder in "${folders[@]}"; do
  for file in "$root/$folder"/*.c "$root/$folder"/*.cpp "$root/$folder"/*.h; do
    [ -f "$file" ] || continue
    number=0
    while IFS= read -r line || [ -n "$line" ]; do
      number=$((number + 1))
      [[ $line =~ $directive ]] || continue
      if [[ $line =~ ${directive}${blank}\<${name}\>${tail} ]] &&
        [ -f "$root/platform/include/${BASH_REMATCH[1]}" ]; then
        continue
      fi
      if [[ $line =~ ${directive}${blank}\"${name}\"${tail} ]] && own_header "${BASH_REMATCH[1]}"; then
        continue
      fi
      echo "${file#"$root"/}:$number: $line"
      faults=1
    done <"$file"
  done
done
exit $faults
