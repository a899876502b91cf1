#!/usr/bin/env bash
# velbor-sim writes the same bytes in every locale and draws the same charts whatever the
# environment says of Qt's platform, fonts, DPI and scale: each environment's outputs are
# compared with those made in the C locale with nothing set.
# Usage: environment_bytes.sh VELBOR_SIM
set -euo pipefail
sim="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The locales are made here, so that the test needs no change to the system's.
mkdir -p "$work/locales"
for name in de_DE tr_TR; do
    localedef -i "$name" -f UTF-8 "$work/locales/$name.UTF-8" >/dev/null 2>&1 ||
        [ -d "$work/locales/$name.UTF-8" ] || { echo "cannot make the locale $name.UTF-8"; exit 1; }
done
# A fonts configuration that puts Liberation Sans before every family asked for, with full
# hinting and subpixel colours.
cat >"$work/fonts.conf" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="pattern">
    <edit name="family" mode="prepend" binding="strong"><string>Liberation Sans</string></edit>
  </match>
  <match target="font">
    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
    <edit name="rgba" mode="assign"><const>rgb</const></edit>
  </match>
</fontconfig>
CONF
fc-match -f '%{family}\n' "DejaVu Sans" 2>/dev/null | grep -q Liberation ||
    FONTCONFIG_FILE="$work/fonts.conf" fc-match -f '%{family}\n' "DejaVu Sans" | grep -q Liberation ||
    { echo "Liberation Sans is not installed (fonts-liberation2)"; exit 1; }

# Every output of a drawn run and of a small experiment, and messages with numbers in them,
# made in the current folder. Times are the one thing that may differ, so they are masked;
# a decimal comma is not a time and stays.
outputs() {
    # The golden runs, drawn.
    "$sim" --seed 1 --ticks 2000 --trace golden1.txt --png golden1.png >>stdout.txt 2>>stderr.txt
    "$sim" --seed 4242 --set num_tolvek=60 --set roz_velbor=150 --set num_eggs=9 --ticks 2000 \
        --trace golden2.txt --png golden2.png >>stdout.txt 2>>stderr.txt
    "$sim" --seed 5 --ticks 300 --trace trace.txt --csv run.csv --png field.png --plot run.png \
        --video run.gif >>stdout.txt 2>>stderr.txt
    "$sim" --seed 5 --ticks 300 --plot run.svg >>stdout.txt 2>>stderr.txt
    "$sim" --seed 5 --ticks 100 --runs 3 --summary summary.csv >>stdout.txt 2>>stderr.txt
    "$sim" --seed 2 --ticks 400 --vary num_tolvek=5,30 --repetitions 3 --until living_ants=0 \
        --every 100 --table table.csv --stats stats.csv --stats-format long --survival survival.csv \
        --survival-times times.csv --survival-tests tests.csv --plot experiment.svg --jobs 2 \
        >>stdout.txt 2>>stderr.txt
    "$sim" --seed 2 --ticks 400 --vary num_tolvek=5,30 --repetitions 3 --every 100 \
        --stats wide.csv --plot experiment.png --plot-size 800x600@1.5 --jobs 2 >>stdout.txt 2>>stderr.txt
    # Charts whose layout follows the text's measured width: a legend of values under the keys,
    # a design's panels, and a size refused naming the smallest that works.
    "$sim" --seed 3 --ticks 100 --vary roz_velbor=20,30,40 --vary num_vetvicek=20,40,60 --every 50 \
        --plot grid.svg --plot-size 800x600 --jobs 2 >>stdout.txt 2>>stderr.txt
    "$sim" --seed 3 --ticks 100 --vary roz_velbor=20..40 --vary num_tolvek=10..40 --sample lhs:12 \
        --plot design.png --plot-size 800x600 --jobs 2 >>stdout.txt 2>>stderr.txt
    local bad
    for bad in "--video-scale 4.5 --video v.gif" "--plot-size 800x600@4.5 --vary num_tolvek=5,30 --plot p.png" \
        "--ticks 10 --png /dev/full" "--plot-size 320x320 --vary num_tolvek=5,30 --plot p.png"; do
        # shellcheck disable=SC2086
        "$sim" $bad >>stdout.txt 2>>stderr.txt && { echo "velbor-sim $bad succeeded"; exit 1; }
    done
    sed -i -E 's/(seconds|ticks_per_second)=[0-9]+(\.[0-9]+)?/\1=T/g' stdout.txt stderr.txt
    sed -i -E '/"(date|processor_seconds|wall_seconds)":/d' ./*.meta.json
}

environments=(
    "C|LC_ALL=C"
    "de_DE|LANG=de_DE.UTF-8"
    "tr_TR|LC_ALL=tr_TR.UTF-8"
    "numbers_only|LC_NUMERIC=de_DE.UTF-8"
    "minimal_platform|QT_QPA_PLATFORM=minimal"
    "liberation_fonts|FONTCONFIG_FILE=$work/fonts.conf"
    "font_dpi|QT_FONT_DPI=144"
    "scale_factor|QT_SCALE_FACTOR=2"
)
status=0
for entry in "${environments[@]}"; do
    name="${entry%%|*}" assignment="${entry#*|}"
    mkdir "$work/$name"
    (cd "$work/$name" && env -u LANG -u LANGUAGE -u LC_ALL -u LC_NUMERIC -u LC_MESSAGES \
        LOCPATH="$work/locales" "$assignment" bash -c "$(declare -f outputs); sim='$sim'; outputs")
    [ "$name" = C ] && continue
    if differences="$(diff -rq "$work/C" "$work/$name")"; then
        echo "$name: $(find "$work/$name" -type f | wc -l) files equal"
    else
        echo "$name: $differences" | head -20
        status=1
    fi
done
exit "$status"
