#!/bin/sh
# Runs one test program with a private temporary folder of its own: XDG_RUNTIME_DIR names a
# fresh folder (mode 0700) under the test run's scratch (HL_TEST_SCRATCH, which scripts/test
# sets), else under the folder given first (one of the build tree), so that no test reaches
# the folder of a running application ("/tmp/hueledger-<uid>" or that of the user's own
# XDG_RUNTIME_DIR), and no two tests share one. The folder goes when the program ends.
# Usage: private-runtime.sh <base folder> <program> [arguments...]
set -u
base="${HL_TEST_SCRATCH:-$1}"
shift
mkdir -p "$base" || exit 1
runtime="$(mktemp -d "$base/run.XXXXXX")" || exit 1
trap 'rm -rf "$runtime"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
rc=0
XDG_RUNTIME_DIR="$runtime" "$@" || rc=$?
exit "$rc"
