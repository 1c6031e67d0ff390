#!/usr/bin/env bash
# The include check over a small tree: one program file at a time, holding one include, is
# accepted or refused as the table says.
set -euo pipefail
check="$(dirname "$0")/program_includes.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/platform/include" "$tree/platform/registry" "$tree/run" "$tree/popup" "$tree/res"
touch "$tree/platform/include/windows.h" "$tree/platform/registry/hive.h" "$tree/run/settings.h"

# verdict|line
cases=(
  'pass|#include <windows.h>'
  'pass|  #  include <windows.h>  // the API'
  'pass|#include "settings.h"'
  'fail|#include "platform/registry/hive.h"'
  'fail|#include "../platform/registry/hive.h"'
  'fail|#include <registry/hive.h>'
  'fail|#include "run/settings.h"'
  'fail|#include <string>'
  'fail|#include <settings.h>'
  'fail|#include "windows.h"'
  'fail|#include "missing.h"'
  'fail|#include_next <windows.h>'
  'fail|#include HEADER'
)
failed=0
for entry in "${cases[@]}"; do
  verdict=${entry%%|*}
  line=${entry#*|}
  printf '%s\n' "$line" >"$tree/popup/case.cpp"
  if bash "$check" "$tree" >/dev/null; then got=pass; else got=fail; fi
  if [ "$got" != "$verdict" ]; then
    echo "expected $verdict, got $got: $line"
    failed=1
  fi
done
exit $failed
