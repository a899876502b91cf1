#!/usr/bin/env bash
# Large experiments' records: bytes of record, peak resident memory and seconds for a million
# combinations of each kind against a million repetitions, reading the record back, and a
# record that repeats --set 200 000 times.
# Usage: bench/record_scale.sh [COMBINATIONS]   (default 1000000; needs build/velbor-sim)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sim="$root/build/velbor-sim"
count="${1:-1000000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Peak RSS in kB and wall seconds of a command, on one line.
measure() {
    /usr/bin/python3 -c 'import resource, subprocess, sys, time
begin = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, "%.2f" % (time.monotonic() - begin))' "$@"
}

/usr/bin/python3 -c "import sys
n = int(sys.argv[1])
with open('d.csv', 'w') as f:
    f.write('num_eggs,num_vetvicek\n')
    for r in range(n): f.write('%d,%d\n' % (r % 91, r % 1001))" "$count"
cheap=(--seed 3 --ticks 0 --set num_tolvek=1 --quiet)
read -r base_kb base_s < <(measure "$sim" "${cheap[@]}" --repetitions "$count" --table r.csv)
echo "repetitions=$count peak_kb=$base_kb seconds=$base_s"
for kind in grid design sample; do
    case "$kind" in
    grid) given=(--vary "num_eggs=0:1:$((count / 1000 - 1))" --vary num_vetvicek=0:1:999) ;;
    design) given=(--design d.csv) ;;
    sample) given=(--sample "lhs:$count" --vary num_eggs=0..90 --vary num_vetvicek=0..1000) ;;
    esac
    read -r kb s < <(measure "$sim" "${cheap[@]}" "${given[@]}" --table "$kind.csv")
    bytes=$(stat -c %s "$kind.csv.meta.json")
    read -r again_kb again_s < <(measure "$sim" --experiment "$kind.csv.meta.json" --table "$kind.again.csv" --quiet)
    cmp -s "$kind.csv" "$kind.again.csv" || { echo "$kind: the record did not run again the same"; exit 1; }
    echo "$kind combinations=$count record_bytes=$bytes bytes_each=$((bytes / count))" \
        "peak_kb=$kb more_bytes_each=$(((kb - base_kb) * 1024 / count)) seconds=$s" \
        "again_peak_kb=$again_kb again_seconds=$again_s"
done
/usr/bin/python3 -c "import sys
sets = ','.join('\"num_eggs=%d\"' % (i % 90) for i in range(200000))
open('r.json', 'w').write('{\"options\": {\"seed\": 1, \"ticks\": 1, \"table\": \"o.csv\", \"set\": [' + sets + ']}}')"
read -r kb s < <(measure "$sim" --experiment r.json --quiet)
echo "repeated_set=200000 peak_kb=$kb seconds=$s"
