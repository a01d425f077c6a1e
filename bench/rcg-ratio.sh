#!/usr/bin/env bash
# The raster command generator's A4 page against a model's one-processor job for the same page, in
# one run of the whole-job benchmark (job_bench, bench/JobBench.cpp): the two cases
# RcgPage/A4/weave:W and Job/MODEL/h:1440/v:720/lines:2104/threads:0 as interleaved rounds
# (Google Benchmark's repetitions in random order) on one processor (taskset), then each round's
# wall times, the medians and their ratio generator / job, and the median of the rounds' ratios
# (the i-th repetition of each case is round i).
#
# Usage: bench/rcg-ratio.sh [-n ROUNDS] [-m MODEL] [-w WEAVE] [-c CPU] JOB_BENCH [-- ARGS...]
#   -n ROUNDS  rounds (7)
#   -m MODEL   the model of the reference job (QM04HT)
#   -w WEAVE   the generator's weave, 1 single row or 2 the 2-pass interleave (1)
#   -c CPU     the processor (the last one this shell may use)
#   ARGS       further options for the binary
set -euo pipefail
# shellcheck source=bench/bench-common.sh
source "$(dirname "$0")/bench-common.sh"

rounds=7
model=QM04HT
weave=1
cpu=$(bench_last_cpu)

while getopts "n:m:w:c:h" option; do
  case $option in
    n) rounds=$OPTARG ;;
    m) model=$OPTARG ;;
    w) weave=$OPTARG ;;
    c) cpu=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
bench_take_binary "$@"
bench_check_rounds rcg-ratio "$rounds"
[[ $model =~ ^[A-Za-z0-9]+$ && $weave =~ ^[12]$ && $cpu =~ ^[0-9]+$ ]] || usage
bench_check_run rcg-ratio "$binary" jq taskset awk

out=$(mktemp /tmp/hl-rcg-ratio-XXXXXX.json)
trap 'rm -f "$out"' EXIT
job="Job/$model/h:1440/v:720/lines:2104/threads:0/"
page="RcgPage/A4/weave:$weave/"
taskset -c "$cpu" "$binary" --benchmark_filter="^($job|$page)" --benchmark_repetitions="$rounds" \
  --benchmark_enable_random_interleaving=true --benchmark_format=json "${binary_args[@]}" >"$out"

# One line per round: round, the page's and the job's wall time (ms).
jq -r --arg job "$job" --arg page "$page" '
  [.benchmarks[] | select(.run_type == "iteration")] as $runs
  | if any($runs[]; .error_occurred) then error("a case failed") else . end
  | [$runs[] | select(.name | startswith($page))] as $p
  | [$runs[] | select(.name | startswith($job))] as $j
  | if ($p | length) == 0 or ($j | length) != ($p | length) then error("the cases are missing")
    else . end
  | range(0; $p | length) as $i
  | "\($i + 1) \($p[$i].real_time) \($j[$i].real_time)"' "$out" |
awk -v model="$model" -v weave="$weave" -v cpu="$cpu" "$bench_awk_median"'
  BEGIN { printf "generator weave %s against %s threads:0, taskset -c %s\n", weave, model, cpu
          printf "%5s %12s %12s %8s\n", "round", "page_ms", "job_ms", "ratio" }
  { n++; p[n] = $2; j[n] = $3; r[n] = $2 / $3
    printf "%5d %12.1f %12.1f %8.3f\n", $1, $2, $3, $2 / $3 }
  END { if (n == 0) exit 1
        mp = median_of(p, n); mj = median_of(j, n); mr = median_of(r, n)
        printf "median %11.1f %12.1f %8.3f (median of the rounds'"'"' ratios: %.3f)\n", mp, mj, mp / mj, mr }'
