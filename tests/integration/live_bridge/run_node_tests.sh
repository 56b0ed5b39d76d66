#!/usr/bin/env bash
# Runs the live bridge's Node tests; exit 77 (skipped) says why they cannot run here.
set -euo pipefail
dir=$1
if ! command -v node >/dev/null 2>&1; then
  echo "skipped: Node.js is not installed (the live bridge needs Node.js 20 or later)"
  exit 77
fi
major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$major" -lt 20 ]; then
  echo "skipped: Node.js $(node --version) is too old (the live bridge needs 20 or later)"
  exit 77
fi
if [ ! -d "$dir/node_modules/ws" ]; then
  echo "skipped: the bridge's npm packages are missing (scripts/setup runs npm ci in $dir)"
  exit 77
fi
cd "$dir"
exec node --test tests/
