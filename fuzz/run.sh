#!/bin/sh
# `make fuzz`: builds the fuzz targets with clang in their own folder and runs
# each for a while, then prints its executions, coverage and findings.
#   fuzz/run.sh [SECONDS [BUILD_DIR]]   (default 60 s each, build-fuzz)
#   FUZZ_TARGETS="cgm vobj"             runs only those targets
#   FUZZ_JOBS=2                         parallel fuzzing processes per target
#   FUZZ_ASSETS=DIR                     a normal build's generated assets, for the
#                                       targets that need the runner (default
#                                       build/assets/out; without them those are left out)
# New corpus entries go to BUILD_DIR/corpus/NAME, findings (crash-*, leak-*,
# timeout-*, oom-*) to BUILD_DIR/findings/NAME; a finding that is fixed
# belongs in fuzz/corpus/NAME as a regression input. Every run adds a line to
# BUILD_DIR/history.tsv, so that executions can be summed across runs. The
# script fails when a target finds something, stops early or does not start.
set -e
SECONDS_EACH=${1:-60}
SOURCE=$(cd "$(dirname "$0")" && pwd)
BUILD=${2:-$SOURCE/../build-fuzz}
JOBS=${FUZZ_JOBS:-1}

cmake -S "$SOURCE" -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOMBROLUX_FUZZ_ASSETS="${FUZZ_ASSETS:-$SOURCE/../build/assets/out}" >/dev/null
cmake --build "$BUILD" -j 2
BUILD=$(cd "$BUILD" && pwd)

targets=${FUZZ_TARGETS:-$(cd "$BUILD" && ls fuzz_* | sed 's/^fuzz_//')}
[ -f "$BUILD/history.tsv" ] || printf 'date\ttarget\tseconds\texecutions\tedges\tfindings\n' >"$BUILD/history.tsv"
status=0
for name in $targets; do
    program="$BUILD/fuzz_$name"
    [ -x "$program" ] || { echo "fuzz: no target named $name" >&2; exit 2; }
    mkdir -p "$BUILD/corpus/$name" "$BUILD/findings/$name" "$BUILD/logs"
    dict=""
    [ -f "$SOURCE/$name.dict" ] && dict="-dict=$SOURCE/$name.dict"
    options=""
    [ -f "$SOURCE/$name.options" ] && options=$(grep -v '^#' "$SOURCE/$name.options")
    [ "$JOBS" -gt 1 ] && options="$options -jobs=$JOBS -workers=$JOBS"
    log="$BUILD/logs/$name.log"
    # Findings are the files written during this run; a fixed one moved away
    # meanwhile does not count against it.
    marker="$BUILD/logs/$name.started"
    : >"$marker"
    started=$(date +%s)
    # The first corpus folder receives new entries; the committed one is only read.
    # A target that stops early (a crash, a leak, a time-out, or one that
    # cannot start) fails the run, as does one that executed nothing.
    rc=0
    # shellcheck disable=SC2086
    (cd "$BUILD/logs" && "$program" "$BUILD/corpus/$name" "$SOURCE/corpus/$name" $dict $options \
        -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$BUILD/findings/$name/") >"$log" 2>&1 || rc=$?
    # With -jobs the workers write fuzz-N.log beside the main log.
    logs="$log"
    [ "$JOBS" -gt 1 ] && logs=$(ls "$BUILD"/logs/fuzz-*.log)
    executions=$(cat $logs | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
    edges=$(cat $logs | sed -n 's/.* cov: \([0-9]*\) .*/\1/p' | sort -n | tail -1)
    new_findings=$(find "$BUILD/findings/$name" -type f -newer "$marker")
    findings=$(printf '%s' "$new_findings" | grep -c . || true)
    took=$(($(date +%s) - started))
    [ "$JOBS" -gt 1 ] && { cat $logs >>"$log.jobs"; rm -f $logs; }
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$name" "$took" "$executions" "${edges:-0}" \
        "$findings" >>"$BUILD/history.tsv"
    echo "fuzz_$name: $executions executions in $took s, ${edges:-0} edges, $findings new findings"
    if [ "$findings" -ne 0 ]; then
        printf '%s\n' "$new_findings" | sed 's/^/    /'
        status=1
    fi
    if [ "$rc" -ne 0 ] || [ "$executions" -eq 0 ]; then
        echo "fuzz_$name: failed with status $rc after $executions executions; the end of $log:"
        tail -5 "$log" | sed 's/^/    /'
        status=1
    fi
done
awk -F'\t' 'NR > 1 {e[$2] += $4} END {for (t in e) printf "all runs so far: fuzz_%s %d executions\n", t, e[t]}' \
    "$BUILD/history.tsv"
exit $status
