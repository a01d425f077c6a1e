#!/usr/bin/env bash
# The install target as the package lays it out, checked from a scratch DESTDIR whose tree is
# then moved to another prefix (nothing of the build may be needed by the installed files):
#   - the layout: the launcher link, the printer list, desktop entry, icons at every size,
#     AppStream metadata, manual pages, device rules; no printer simulator and no simulated
#     set-up; nothing world-writable; no path of the build in any installed file;
#   - desktop-file-validate, appstreamcli validate --no-net, man -l and lexgrog;
#   - each manual page against its program's --help (options, environment, exit statuses);
#   - the application-tree checks (every plug-in and framework loads) on the installed tree;
#   - the program the desktop entry's Exec line finds on the PATH reaches its home screen in
#     Xvfb with scratch data, and writes nothing into the installed tree;
#   - the uninstaller's programs from the installed tree: the data remover removes the pointer
#     files and the folders they leave empty and keeps the records, the launcher copies the
#     uninstaller application to the private folder and starts it.
#
# Usage: installed-tree.sh <build folder> <apptree_tests> <ui_app_tests>
set -euo pipefail

build="$1"
apptree_tests="$2"
ui_app_tests="$3"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/hl-package-test.XXXXXX")"
started=()
cleanup() {
  for pid in "${started[@]}"; do
    kill "$pid" 2> /dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# ---- Install, then move the tree to another prefix ----
if ! DESTDIR="$scratch/stage" cmake --install "$build" --prefix /usr --strip \
  > "$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  echo "FAIL: cmake --install" >&2
  exit 1
fi
mkdir -p "$scratch/moved/opt"
mv "$scratch/stage/usr" "$scratch/moved/opt/hueledger"
prefix="$scratch/moved/opt/hueledger"
tree="$prefix/lib/hueledger"
touch "$scratch/installed.stamp"

# ---- Layout ----
for file in bin/hueledger bin/hl-printers share/applications/hueledger.desktop \
  share/metainfo/com.miral.HueLedger.metainfo.xml share/man/man1/hueledger.1.gz \
  share/man/man1/hl-printers.1.gz lib/udev/rules.d/60-hueledger.rules \
  share/doc/hueledger/copyright share/doc/hueledger/changelog.gz lib/hueledger/bin/hueledger \
  lib/hueledger/bin/HueLedgerUninstallerLauncher; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
[ "$(readlink "$prefix/bin/hueledger")" = ../lib/hueledger/bin/hueledger ] ||
  fail "bin/hueledger is not the relative link to lib/hueledger/bin/hueledger"
for size in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/hueledger.png"
  file -b "$icon" 2> /dev/null | grep -q "PNG image data, $size x $size," ||
    fail "no ${size}x${size} icon: $icon"
done
if find "$prefix" -name 'hl-printersim*' | grep -q .; then
  fail "the printer simulator is installed"
fi
if find "$tree" -name SimulatedSetUp.ini | grep -q . ||
  grep -lqs '^OPE=U' "$tree"/PlugIns/Spectrophotometer/*.bundle/Resources/Operation.ini; then
  fail "the simulated set-up (fast clock, demonstration mode) is installed"
fi
writable="$(find "$prefix" ! -type l -perm -o+w)"
[ -z "$writable" ] || fail "world-writable: $writable"
built_in="$(grep -rlF "$(cd "$build" && pwd)" "$prefix" || true)"
[ -z "$built_in" ] || fail "the build folder's path is in: $built_in"

# ---- Validators ----
desktop="$prefix/share/applications/hueledger.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/com.miral.HueLedger.metainfo.xml" ||
  fail "appstreamcli validate"
for page in hueledger hl-printers; do
  file="$prefix/share/man/man1/$page.1.gz"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 > /dev/null)"
  [ -z "$warnings" ] || fail "man -l $page: $warnings"
  lexgrog "$file" | grep -qF "\"$page - " || fail "lexgrog finds no NAME section in $page.1"
done

# ---- Each manual page against its program's --help ----
# The names a help text gives in a section ("Options:", "Environment:", "Exit status:"): its
# options, its upper-case variable names, its statuses.
help_section() {
  awk -v want="$2" '/^[A-Z][A-Za-z ]*:$/ { on = ($0 == want) ; next } on' <<< "$1"
}
man_section() {
  awk -v want="$2" '/^[A-Z][A-Z ]*$/ { on = ($0 == want); next } on' <<< "$1"
}
joined() {
  tr '\n' ' ' <<< "$1" | sed 's/ $//'
}
check_page() {
  local program="$1" page="$2" help rendered
  help="$("$prefix/bin/$program" --help)" || { fail "$program --help"; return; }
  rendered="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l -P cat "$prefix/share/man/man1/$page.1.gz" |
    col -bx)"
  local help_options help_env help_status man_env man_status
  help_options="$(help_section "$help" "Options:" | { grep -oE -- '(^| )--?[a-z][a-z-]*' || true; } |
    tr -d ' ' | sort -u)"
  help_env="$(help_section "$help" "Environment:" | { grep -oE '\b[A-Z][A-Z0-9_]{2,}\b' || true; } |
    sort -u)"
  help_status="$(help_section "$help" "Exit status:" | { grep -oE '^  [0-9]+' || true; } |
    tr -d ' ' | sort -u)"
  man_env="$(man_section "$rendered" "ENVIRONMENT" | { grep -oE '\b[A-Z][A-Z0-9_]{2,}\b' || true; } |
    sort -u)"
  # A tagged paragraph whose tag is a status: the number alone, or before its text.
  man_status="$(man_section "$rendered" "EXIT STATUS" | { grep -oE '^ +[0-9]+( |$)' || true; } |
    tr -d ' ' | sort -u)"
  if [ -z "$help_options" ] || [ -z "$help_env" ] || [ -z "$help_status" ]; then
    fail "$program --help has no options, environment or exit statuses"
  fi
  for option in $help_options; do
    man_section "$rendered" "OPTIONS" | grep -qE -- "(^|[ ,])$option([ ,]|$)" ||
      fail "$page.1 lacks the option $option of $program --help"
  done
  [ "$help_env" = "$man_env" ] ||
    fail "$page.1's ENVIRONMENT ($(joined "$man_env")) is not $program --help's" \
      "($(joined "$help_env"))"
  [ "$help_status" = "$man_status" ] ||
    fail "$page.1's EXIT STATUS ($(joined "$man_status")) is not $program --help's" \
      "($(joined "$help_status"))"
}
check_page hueledger hueledger
check_page hl-printers hl-printers

# ---- The desktop entry's program ----
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
command_word="${exec_line%% *}"
case "$command_word" in
  */*) fail "the desktop entry's Exec names a path: $exec_line" ;;
esac
program="$(PATH="$prefix/bin:/usr/bin:/bin" command -v "$command_word" || true)"
[ "$program" = "$prefix/bin/$command_word" ] ||
  fail "Exec=$exec_line is not the installed program (found: ${program:-nothing})"
version="$("$program" --version)"
[ "$version" = "HueLedger $(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
  "$prefix/share/metainfo/com.miral.HueLedger.metainfo.xml")" ] ||
  fail "--version ($version) is not the version of the AppStream metadata"

# ---- The application-tree checks and the home screen, on the installed tree ----
HL_APP_TREE="$tree" "$apptree_tests" > "$scratch/apptree.log" 2>&1 ||
  { cat "$scratch/apptree.log" >&2; fail "the application-tree checks on the installed tree"; }
if [ -n "$program" ]; then
  HL_INSTALLED_PROGRAM="$program" "$ui_app_tests" \
    --gtest_filter=XvfbTest.InstalledApplicationReachesTheHomeScreen > "$scratch/home.log" 2>&1 ||
    { cat "$scratch/home.log" >&2; fail "the installed application's home screen"; }
  grep -q '^\[  PASSED  \] 1 test' "$scratch/home.log" && ! grep -q SKIPPED "$scratch/home.log" ||
    { cat "$scratch/home.log" >&2; fail "the installed application's launch was not run"; }
fi

# ---- The uninstaller's programs from the installed tree ----
app_folder="$tree/Resources/MIRAL HueLedger Uninstaller.app"
root="$scratch/data"
mkdir -p "$root/MIRAL HueLedger/Data" "$root/MIRAL HueLedger/QM04/SIM0000001"
echo record > "$root/MIRAL HueLedger/Data/record"
# A pointer file: bytes 4 to 7 the length of the stored path (big-endian), the path from byte 8.
pointed="MIRAL HueLedger:Data:record"
printf -v length '\\x%02x' "${#pointed}"
printf "\\0\\0\\0\\0\\0\\0\\0${length}%s" "$pointed" \
  > "$root/MIRAL HueLedger/QM04/SIM0000001/CalibInfo pref"
status=0
HUELEDGER_ROOT="$root" "$app_folder/HueLedgerDataRemover" > "$scratch/report" || status=$?
report="$(od -An -tu4 "$scratch/report" | xargs)"
[ "$status" = 0 ] && [ "${report##* }" = 0 ] && [ "$(wc -c < "$scratch/report")" = 8 ] ||
  fail "the data remover: status $status, report $report"
[ ! -e "$root/MIRAL HueLedger/QM04" ] || fail "the data remover left the pointer file's folders"
[ -e "$root/MIRAL HueLedger/Data/record" ] || fail "the data remover removed a record"

mkdir -m 0700 "$scratch/run"
XDG_RUNTIME_DIR="$scratch/run" QT_QPA_PLATFORM=offscreen HUELEDGER_ROOT="$root" \
  "$tree/bin/HueLedgerUninstallerLauncher" > "$scratch/launcher.log" 2>&1 ||
  { cat "$scratch/launcher.log" >&2; fail "the uninstaller launcher"; }
copy="$scratch/run/hueledger/MIRAL HueLedger Uninstaller.app/HueLedgerUninstaller"
[ -x "$copy" ] || fail "the launcher did not copy the uninstaller application"
grep -qx 'Package=hueledger' "${copy%/*}/Installed.ini" ||
  fail "the uninstaller application's copy does not know the package that owns the program files"
# The uninstaller application it started (in a session of its own): found by its program.
for _ in $(seq 50); do
  for exe in /proc/[0-9]*/exe; do
    if [ "$(readlink "$exe" 2> /dev/null)" = "$copy" ]; then
      pid="${exe#/proc/}"
      started+=("${pid%/exe}")
    fi
  done
  [ "${#started[@]}" -gt 0 ] && break
  sleep 0.1
done
[ "${#started[@]}" -gt 0 ] || fail "the launcher did not start the uninstaller application"

# ---- Nothing written into the installed tree ----
written="$(find "$prefix" -newer "$scratch/installed.stamp")"
[ -z "$written" ] || fail "written into the installed tree: $written"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "the installed tree: every check passed"
