#!/usr/bin/env bash
# The table of every print-data model's whole job from ONE run of the whole-job benchmark
# (job_bench, bench/JobBench.cpp): each model's A4 cases on one processor (threads:0, the process
# pinned to it by HL_BENCH_ONE_CPU) and on all of them (threads:1), with the half page, as
# interleaved rounds (Google Benchmark's repetitions in random order; the i-th repetition of each
# case is round i). Per model and resolution it prints the median over the rounds of:
#   one_ms      the one-processor job's wall time
#   per_px      its time per plane-pixel (the page's pixels at the print resolution times the
#               planes the job halftones) relative to the reference model's in the same round
#   all/one     the all-processor job's wall time / the one-processor job's, in one round
#   cpu/one     the all-processor job's processor time (every thread's) / the one-processor job's
#               wall time, in one round
#   peak_MiB    the process's peak resident memory during the all-processor A4 job, and
#   half_MiB    during its half page (flat in page length: the two alike)
# Then each round's host load (the one-minute load average at the end of each of the round's
# cases, lowest to highest) and each model's per_px and all/one round by round.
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

# One line per run: model h v lines threads wall_ms cpu_s peak_MiB plane_pixels one_cpu round load.
jq -r '
  [.benchmarks[] | select(.run_type == "iteration")] as $runs
  | if ($runs | length) == 0 then error("no case ran") else . end
  | $runs[]
  | if .error_occurred then error("\(.name): \(.error_message)") else . end
  | (.name | capture("^Job/(?<m>[^/]+)/h:(?<h>[0-9]+)/v:(?<v>[0-9]+)/lines:(?<l>[0-9]+)/threads:(?<t>[0-9]+)/")) as $n
  | "\($n.m) \($n.h) \($n.v) \($n.l) \($n.t) \(.real_time) \(.job_cpu_s) \(.peak_MiB) \(.plane_pixels) \(.one_cpu) \((.repetition_index // 0) + 1) \(.load1 // -1)"' \
  "$out" |
awk -v reference="$reference" -v cpu="$cpu" -v rounds="$rounds" "$bench_awk_median"'
  {
    key = $1 "/" $2 "/" $3; r = $11
    if (!(key in seen)) { seen[key] = 1; order[++keys] = key }
    if ($5 == 0) {
      if ($10 != 1) { print "job-table: " key " ran unpinned on its one-processor case" > "/dev/stderr"; failed = 1 }
    }
    if (r > lastRound) { lastRound = r }
    wall[key, $4, $5, r] = $6
    cpus[key, $4, $5, r] = $7
    peaks[key, $4, $5] = peaks[key, $4, $5] " " $8
    pixels[key, $4] = $9
    if ($12 >= 0) {
      if (!((r) in loLoad) || $12 < loLoad[r]) { loLoad[r] = $12 }
      if (!((r) in hiLoad) || $12 > hiLoad[r]) { hiLoad[r] = $12 }
    }
    if ($4 > page[key] + 0) { page[key] = $4 }
    if (half[key] == "" || $4 < half[key] + 0) { half[key] = $4 }
  }
  # The rounds in which key ran both cases (lines l, threads 0 and t): a list of round numbers.
  function bothRounds(key, l, t,    r, list) {
    list = ""
    for (r = 1; r <= lastRound; r++) {
      if ((key, l, 0, r) in wall && (key, l, t, r) in wall) { list = list " " r }
    }
    return list
  }
  function perPx(k, r) {
    return (wall[k, page[k], 0, r] / pixels[k, page[k]]) / (wall[ref, page[ref], 0, r] / pixels[ref, page[ref]])
  }
  END {
    if (failed) exit 1
    split(reference, rr, "/")
    ref = rr[1] "/" rr[2] "/" rr[3]
    if (!(ref in seen)) { print "job-table: the run has no case of " ref > "/dev/stderr"; exit 1 }
    printf "%d interleaved rounds, one processor: HL_BENCH_ONE_CPU=%s (threads:0); all: threads:1; per_px relative to %s\n", rounds, cpu, ref
    printf "%-18s %10s %8s %8s %8s %9s %9s\n", "model/h/v", "one_ms", "per_px", "all/one", "cpu/one", "peak_MiB", "half_MiB"
    fflush()
    for (i = 1; i <= keys; i++) {
      k = order[i]; l = page[k]
      n = split(bothRounds(k, l, 1), rs, " ")
      if (n == 0) {
        printf "%-18s %s\n", k, "(no one-processor and all-processor A4 cases)" | "sort -V"
        continue
      }
      ones = px = alls = cs = ""
      for (j = 1; j <= n; j++) {
        r = rs[j]; one = wall[k, l, 0, r]
        ones = ones " " one
        alls = alls " " wall[k, l, 1, r] / one
        cs = cs " " cpus[k, l, 1, r] * 1000 / one
        if ((ref, page[ref], 0, r) in wall) { px = px " " perPx(k, r) }
      }
      # One column a round, "-" where the round lacks a case, so the columns stay under their rounds.
      for (r = 1; r <= lastRound; r++) {
        hasOne = (k, l, 0, r) in wall
        cell = hasOne && (ref, page[ref], 0, r) in wall ? sprintf(" %9.3f", perPx(k, r)) : sprintf(" %9s", "-")
        perRoundPx[k] = perRoundPx[k] cell
        cell = hasOne && (k, l, 1, r) in wall ? sprintf(" %9.3f", wall[k, l, 1, r] / wall[k, l, 0, r]) : sprintf(" %9s", "-")
        perRoundAll[k] = perRoundAll[k] cell
      }
      peak = median(peaks[k, l, 1]); hp = half[k] < l ? median(peaks[k, half[k], 1]) : ""
      printf "%-18s %10.1f %8.3f %8.3f %8.3f %9.1f %9s\n", k, median(ones), median(px), median(alls),
             median(cs), peak, hp == "" ? "-" : sprintf("%.1f", hp) | "sort -V"
    }
    close("sort -V")
    printf "\nround by round (load: the one-minute load average at the end of the round'"'"'s cases)\n"
    line = sprintf("%-18s", "round")
    loads = sprintf("%-18s", "load")
    for (r = 1; r <= lastRound; r++) {
      line = line sprintf(" %9d", r)
      loads = loads ((r) in loLoad ? sprintf(" %4.1f-%-4.1f", loLoad[r], hiLoad[r]) : sprintf(" %9s", "-"))
    }
    print line; print loads
    for (t = 1; t <= 2; t++) {
      printf "%s\n", t == 1 ? "per_px" : "all/one"
      fflush()
      for (i = 1; i <= keys; i++) {
        k = order[i]
        if (k in perRoundPx) { printf "%-18s%s\n", k, t == 1 ? perRoundPx[k] : perRoundAll[k] | "sort -V" }
      }
      close("sort -V")
    }
  }'
