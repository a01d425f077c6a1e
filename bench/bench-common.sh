# shellcheck shell=bash
# What the benchmark scripts share; sourced by job-table.sh and rcg-ratio.sh.

# The last processor this shell may use.
bench_last_cpu() {
  taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' | tail -n 1 | sed 's/.*-//'
}

# The script's usage lines (its header from "Usage:" to the "ARGS" line) on stderr; exit 2.
usage() {
  sed -n 's/^# \{0,1\}//; /^Usage:/,/^ *ARGS/p' "$0" >&2
  exit 2
}

# The benchmark binary and its further options from the arguments left after the script's own
# options (BINARY [-- ARGS...]): sets `binary` and the array `binary_args`; usage without a binary.
# shellcheck disable=SC2034 # both are the sourcing script's
bench_take_binary() {
  [[ $# -ge 1 ]] || usage
  binary=$1
  shift
  [[ ${1:-} != -- ]] || shift
  binary_args=("$@")
}

# NAME ROUNDS: exits (2) unless ROUNDS is a positive number.
bench_check_rounds() {
  [[ $2 =~ ^[1-9][0-9]*$ ]] || { echo "$1: rounds must be a positive number" >&2; exit 2; }
}

# NAME BINARY TOOL...: exits (1) unless BINARY is an executable and every TOOL is there.
bench_check_run() {
  local name=$1 program=$2 tool
  shift 2
  [[ -x $program ]] || { echo "$name: $program is not an executable" >&2; exit 1; }
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing" >&2; exit 1; }
  done
}

# The awk functions of the scripts' tables, to put before a script's own awk program:
#   median_of(a, n)  the median of a[1] to a[n] (sorted in place, as numbers)
#   median(list)     the median of a list of numbers separated by blanks ("" for none)
# shellcheck disable=SC2034 # used by the scripts that source this file
bench_awk_median='
  function median_of(a, n,    i, j, t) {
    for (i = 2; i <= n; i++) {
      for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function median(list,    n, a) {
    n = split(list, a, " ")
    return n == 0 ? "" : median_of(a, n)
  }
'
