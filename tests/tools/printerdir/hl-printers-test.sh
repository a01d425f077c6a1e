#!/usr/bin/env bash
# hl-printers as scripts/run uses it: exit 0 with one line per printer of the configuration,
# exit 1 when the directory finds no printer of the maker. No print service answers here.
set -euo pipefail
tool="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch" CUPS_SERVER=127.0.0.1:9
mkdir -p "$scratch/miral"

printf '[Directory]\nCUPS=0\nUSB=0\n' > "$scratch/miral/Printers.conf"
status=0
"$tool" > "$scratch/out" || status=$?
[ "$status" -eq 1 ] || { echo "no printer: exit $status, expected 1"; exit 1; }
[ ! -s "$scratch/out" ] || { echo "no printer: printed $(cat "$scratch/out")"; exit 1; }

printf '[Directory]\nCUPS=0\nUSB=0\n[Studio]\nModel=QM15\nAddress=net:127.0.0.1:9100\n[Simulator]\nModels=QM04\n' \
  > "$scratch/miral/Printers.conf"
"$tool" > "$scratch/out"
expected="$(printf 'Studio\tQM15\tTCP/IP 127.0.0.1\nSimulator QM04\tQM04\tSIM QM04')"
[ "$(cat "$scratch/out")" = "$expected" ] || { echo "listed: $(cat "$scratch/out")"; exit 1; }
echo "hl-printers: ok"
