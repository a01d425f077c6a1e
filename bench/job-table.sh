#!/usr/bin/env bash
# The table of every print-data model's whole job from ONE run of the whole-job benchmark
# (job_bench, bench/JobBench.cpp): each model's A4 cases on one processor (threads:0, the process
# pinned to it by HL_BENCH_ONE_CPU) and on all of them (threads:1), with the half page, as
# interleaved rounds (Google Benchmark's repetitions in random order; the i-th repetition of each
# case is round i). Per model and resolution it prints the medians over the rounds:
#   one_ms      the one-processor job's wall time
#   per_px      its time per plane-pixel (the page's pixels at the print resolution times the
#               planes the job halftones) relative to the reference model's at its resolution
#   all/one     the all-processor job's wall time / the one-processor job's
#   cpu/one     the all-processor job's processor time (every thread's) / the one-processor job's
#               wall time
#   peak_MiB    the process's peak resident memory during the all-processor A4 job, and
#   half_MiB    during its half page (flat in page length: the two alike)
# The host is shared: the ratios hold within the run, the absolute times do not.
#
# Usage: bench/job-table.sh [-n ROUNDS] [-m "MODEL ..."] [-r MODEL/H/V] [-c CPU] [-k RES]
#                           JOB_BENCH [-- ARGS...]
#   -n ROUNDS  rounds (5)
#   -m MODELS  the models (every model of the benchmark)
#   -r REF     the reference of per_px: model, horizontal and vertical resolution (QM04HT/1440/720)
#   -c CPU     the processor of the one-processor cases (the last one this shell may use)
#   -k RES     the resolutions, a regular expression over "h:H/v:V" (h:1440/v:720)
#   ARGS       further options for the binary (e.g. --benchmark_min_time=2)
set -euo pipefail
# shellcheck source=bench/bench-common.sh
source "$(dirname "$0")/bench-common.sh"

rounds=5
models=""
reference="QM04HT/1440/720"
cpu=$(bench_last_cpu)
resolutions="h:1440/v:720"

while getopts "n:m:r:c:k:h" option; do
  case $option in
    n) rounds=$OPTARG ;;
    m) models=$OPTARG ;;
    r) reference=$OPTARG ;;
    c) cpu=$OPTARG ;;
    k) resolutions=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
bench_take_binary "$@"
bench_check_rounds job-table "$rounds"
[[ $cpu =~ ^[0-9]+$ ]] || usage
[[ $reference =~ ^[A-Za-z0-9]+/[0-9]+/[0-9]+$ ]] || usage
[[ $models =~ ^[A-Za-z0-9\ ]*$ && $resolutions =~ ^[][a-z0-9:/|().*+?\ ]+$ ]] || usage
bench_check_run job-table "$binary" jq awk

model_pattern="[^/]+"
if [[ -n $models ]]; then
  model_pattern="($(echo "$models" | xargs | tr ' ' '|'))"
fi
out=$(mktemp /tmp/hl-job-table-XXXXXX.json)
trap 'rm -f "$out"' EXIT
HL_BENCH_ONE_CPU="$cpu" "$binary" \
  --benchmark_filter="^Job/$model_pattern/($resolutions)/lines:[0-9]+/threads:[01]/" \
  --benchmark_repetitions="$rounds" --benchmark_enable_random_interleaving=true \
  --benchmark_format=json "${binary_args[@]}" >"$out"

# One line per run: model h v lines threads wall_ms cpu_s peak_MiB plane_pixels one_cpu.
jq -r '
  [.benchmarks[] | select(.run_type == "iteration")] as $runs
  | if ($runs | length) == 0 then error("no case ran") else . end
  | $runs[]
  | if .error_occurred then error("\(.name): \(.error_message)") else . end
  | (.name | capture("^Job/(?<m>[^/]+)/h:(?<h>[0-9]+)/v:(?<v>[0-9]+)/lines:(?<l>[0-9]+)/threads:(?<t>[0-9]+)/")) as $n
  | "\($n.m) \($n.h) \($n.v) \($n.l) \($n.t) \(.real_time) \(.job_cpu_s) \(.peak_MiB) \(.plane_pixels) \(.one_cpu)"' \
  "$out" |
awk -v reference="$reference" -v cpu="$cpu" -v rounds="$rounds" "$bench_awk_median"'
  {
    key = $1 "/" $2 "/" $3
    if (!(key in seen)) { seen[key] = 1; order[++keys] = key }
    if ($5 == 0) {
      if ($10 != 1) { print "job-table: " key " ran unpinned on its one-processor case" > "/dev/stderr"; failed = 1 }
    }
    runs[key, $4, $5] = runs[key, $4, $5] " " $6
    cpus[key, $4, $5] = cpus[key, $4, $5] " " $7
    peaks[key, $4, $5] = peaks[key, $4, $5] " " $8
    pixels[key, $4] = $9
    if ($4 > page[key] + 0) { page[key] = $4 }
    if (half[key] == "" || $4 < half[key] + 0) { half[key] = $4 }
  }
  END {
    if (failed) exit 1
    split(reference, r, "/")
    ref = r[1] "/" r[2] "/" r[3]
    if (!(ref in seen)) { print "job-table: the run has no case of " ref > "/dev/stderr"; exit 1 }
    refPerPx = median(runs[ref, page[ref], 0]) / pixels[ref, page[ref]]
    printf "%d interleaved rounds, one processor: HL_BENCH_ONE_CPU=%s (threads:0); all: threads:1; per_px relative to %s\n", rounds, cpu, ref
    printf "%-18s %10s %8s %8s %8s %9s %9s\n", "model/h/v", "one_ms", "per_px", "all/one", "cpu/one", "peak_MiB", "half_MiB"
    fflush()
    for (i = 1; i <= keys; i++) {
      k = order[i]; l = page[k]
      one = median(runs[k, l, 0]); all = median(runs[k, l, 1]); c = median(cpus[k, l, 1])
      peak = median(peaks[k, l, 1]); hp = half[k] < l ? median(peaks[k, half[k], 1]) : ""
      if (one == "" || all == "") {
        printf "%-18s %s\n", k, "(no one-processor and all-processor A4 cases)" | "sort -V"
        continue
      }
      printf "%-18s %10.1f %8.3f %8.3f %8.3f %9.1f %9s\n", k, one, (one / pixels[k, l]) / refPerPx,
             all / one, c * 1000 / one, peak, hp == "" ? "-" : sprintf("%.1f", hp) | "sort -V"
    }
    close("sort -V")
  }'
