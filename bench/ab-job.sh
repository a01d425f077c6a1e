#!/usr/bin/env bash
# Compares two builds of the whole-job benchmark (job_bench, bench/JobBench.cpp) model by model:
# runs the old and the new binary in turn for N rounds (the order swaps every round), each model
# on one processor (taskset, the halftone loop in line: threads:0) and on all of them (threads:1),
# and prints per model and mode each round's wall time and job processor time (job_cpu_s) with
# the new/old ratios, then the medians over the rounds, their ratios and the medians of the
# rounds' ratios. Each round's line ends with the host's one-minute load average at the end of
# its two runs (the higher), so quiet and loaded rounds can be told apart.
#
# Both binaries are copied into a private folder first, with the chosen models' bundle resources
# when the binary lies in a build folder (<build>/bench/job_bench beside <build>/HueLedger), so a
# rebuild while the comparison runs changes neither side. A binary copied elsewhere reads the
# resources of the build tree it was built in.
#
# Usage: bench/ab-job.sh [-n ROUNDS] [-m "MODEL ..."] [-c CPU] [-k CASE] OLD NEW [-- ARGS...]
#   -n ROUNDS  rounds (5)
#   -m MODELS  the models, as the benchmark names them ("QM04HT QM07HT QM10HT QM13HT")
#   -c CPU     the processor of the one-processor runs (the last one this shell may use)
#   -k CASE    the case's arguments before the threads ("h:1440/v:720/lines:2104")
#   ARGS       further options for both binaries (e.g. --benchmark_min_time=2)
set -euo pipefail

rounds=5
models="QM04HT QM07HT QM10HT QM13HT"
cpu=$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' | tail -n 1 | sed 's/.*-//')
case_args="h:1440/v:720/lines:2104"

usage() {
  sed -n 's/^# \{0,1\}//; /^Usage:/,/^ *ARGS/p' "$0" >&2
  exit 2
}

while getopts "n:m:c:k:h" option; do
  case $option in
    n) rounds=$OPTARG ;;
    m) models=$OPTARG ;;
    c) cpu=$OPTARG ;;
    k) case_args=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[[ $# -ge 2 ]] || usage
old=$1
new=$2
shift 2
[[ ${1:-} != -- ]] || shift
extra=("$@")
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "ab-job: rounds must be a positive number" >&2; exit 2; }
for tool in jq taskset awk; do
  command -v "$tool" >/dev/null || { echo "ab-job: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d /tmp/hl-ab-job-XXXXXX)
trap 'rm -rf "$work"' EXIT

# snapshot SIDE BINARY: copies the binary (and its build tree's resources of the models) to
# $work/SIDE.
snapshot() {
  local side=$1 binary=$2
  [[ -x $binary ]] || { echo "ab-job: $binary is not an executable" >&2; exit 1; }
  mkdir -p "$work/$side"
  cp "$binary" "$work/$side/job_bench"
  local tree
  tree="$(dirname "$binary")/../HueLedger/PlugIns/HTMW"
  if [[ -d $tree ]]; then
    local model
    for model in $models; do
      mkdir -p "$work/$side/HTMW/$model.bundle"
      cp -r "$tree/$model.bundle/Resources" "$work/$side/HTMW/$model.bundle/"
    done
  fi
}
snapshot old "$old"
snapshot new "$new"

# run SIDE MODEL MODE ROUND: one run of the case; appends "model mode round side wall_ms cpu_s load".
run() {
  local side=$1 model=$2 mode=$3 round=$4
  local threads=1 pin=()
  if [[ $mode == one ]]; then
    threads=0
    pin=(taskset -c "$cpu")
  fi
  local env=()
  [[ ! -d $work/$side/HTMW ]] || env=(HL_BENCH_HTMW="$work/$side/HTMW")
  local out=$work/$side-$model-$mode-$round.json
  if ! env "${env[@]}" "${pin[@]}" "$work/$side/job_bench" \
      --benchmark_filter="^Job/$model/$case_args/threads:$threads/" --benchmark_format=json \
      "${extra[@]}" >"$out" 2>"$work/stderr"; then
    echo "ab-job: the $side binary failed on $model ($mode):" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  local row
  row=$(jq -r '.benchmarks | if length != 1 then "none"
      elif .[0].error_occurred then "error " + .[0].error_message
      else "\(.[0].real_time) \(.[0].job_cpu_s)" end' "$out")
  case $row in
    none) echo "ab-job: the $side binary has no case Job/$model/$case_args/threads:$threads" >&2
          exit 1 ;;
    error*) echo "ab-job: $side $model ($mode): ${row#error }" >&2; exit 1 ;;
  esac
  local load
  read -r load _ </proc/loadavg || load=-1
  echo "$model $mode $round $side $row $load" >>"$work/results"
}

echo "old: $old"
echo "new: $new"
echo "case: $case_args, $rounds rounds; one processor: taskset -c $cpu, threads:0; all: threads:1"
for ((round = 1; round <= rounds; round++)); do
  for model in $models; do
    for mode in one all; do
      if ((round % 2 == 1)); then
        run old "$model" "$mode" "$round"
        run new "$model" "$mode" "$round"
      else
        run new "$model" "$mode" "$round"
        run old "$model" "$mode" "$round"
      fi
    done
  done
done

# The table: per model and mode the rounds, then the medians.
awk -v models="$models" '
  function median(list, n,    i, j, t, a) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) {
      for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  {
    key = $1 " " $2; wall[key, $3, $4] = $5; cpu[key, $3, $4] = $6; if ($3 > rounds) rounds = $3
    if (!((key, $3) in load) || $7 > load[key, $3]) { load[key, $3] = $7 }
  }
  END {
    n = split(models, m, " ")
    for (i = 1; i <= n; i++) {
      for (k = 1; k <= 2; k++) {
        mode = k == 1 ? "one" : "all"
        key = m[i] " " mode
        printf "\n%s, %s\n", m[i], mode == "one" ? "one processor (threads:0)" : "all processors (threads:1)"
        printf "%-8s %10s %10s %7s %10s %10s %7s %6s\n", "round", "old ms", "new ms", "new/old", "old cpu s", "new cpu s", "new/old", "load"
        wo = wn = co = cn = wr = cr = ""
        for (r = 1; r <= rounds; r++) {
          a = wall[key, r, "old"]; b = wall[key, r, "new"]; c = cpu[key, r, "old"]; d = cpu[key, r, "new"]
          printf "%-8d %10.1f %10.1f %7.3f %10.3f %10.3f %7.3f %6.1f\n", r, a, b, b / a, c, d, d / c, load[key, r]
          wo = wo " " a; wn = wn " " b; co = co " " c; cn = cn " " d; wr = wr " " b / a; cr = cr " " d / c
        }
        a = median(wo); b = median(wn); c = median(co); d = median(cn)
        printf "%-8s %10.1f %10.1f %7.3f %10.3f %10.3f %7.3f\n", "median", a, b, b / a, c, d, d / c
        printf "%-8s %10s %10s %7.3f %10s %10s %7.3f\n", "ratios", "", "", median(wr), "", "", median(cr)
      }
    }
    print "\nmedian: the medians over the rounds and their ratio; ratios: the median of the per-round ratios."
  }' "$work/results"
