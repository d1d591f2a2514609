#!/bin/sh
# Renders the editor's own screen on each demo map, through the headless
# backend, to PNG pictures:
#
#   render-demo-maps.sh PROGRAM_DIR OUT_DIR
#
# PROGRAM_DIR holds gridsmith and its data tree (build/bin); the pictures go
# to OUT_DIR: startup.png (the start-up notice), one <map>.png per map of
# PROGRAM_DIR/mpp (loaded through File, Load map, as a user would, then
# centred on its most telling part with the grid turned off), and
# question.png (the question box of Buildings, Delete all), markbuild.png
# and editsprite.png (the building marks and sprite dialogs, as placing a
# house and a flag opens them).
set -eu
bin=$1
out=$2
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # run SCRIPT: the editor on a script, quietly
  GRIDSMITH_VIDEO=headless GRIDSMITH_SCRIPT=$1 GRIDSMITH_NO_DIALOGS=1 \
    "$bin/gridsmith" >/dev/null 2>&1 || true
  # A run ended by "quit" keeps its recovery copy, which the next start
  # would offer; these edits are only for the pictures.
  rm -f "$bin/mpp/.recovery" "$bin/mpp/.recovery.name"
}

cat >"$work/start.txt" <<EOF
at 400 screenshot $out/startup.png
after 100 press enter
after 600 press f10
after 300 press b
after 300 press l
after 800 screenshot $out/question.png
after 100 press esc
after 600 press f10
after 300 press b
after 300 press p
after 1200 type HOUSE__0
after 200 press enter
after 1000 click 150 200
after 1500 screenshot $out/markbuild.png
after 100 press esc
after 800 press f10
after 300 press s
after 300 press p
after 1200 type 1001
after 200 press enter
after 1000 click 250 250
after 1500 screenshot $out/editsprite.png
after 200 quit
EOF
run "$work/start.txt"

# The chooser lists the maps by comment, letter case ignored; its rows are
# 16 pixels high from y 75, and OK is at (360, 371).
row=0
for map in "$bin"/mpp/*.mpp; do
  [ -f "$map" ] || continue
  printf '%s\t%s\n' "$(tail -c 25 "$map" | tr -d '\000' | tr '[:upper:]' '[:lower:]')" \
    "$(basename "$map" .mpp | tr '[:upper:]' '[:lower:]')"
done | sort -f | cut -f2 >"$work/order"
while read -r name; do
  y=$((75 + 16 * row))
  # Where each demo map is most worth a look (column, row); a click on the
  # overview (2 pixels a column and a row, from (410, 22)) centres it.
  case $name in
    oasis) at="28 37" ;;
    valley) at="33 36" ;;
    lavafld) at="38 46" ;;
    *) at="35 35" ;;
  esac
  ox=$((410 + 2 * ${at% *}))
  oy=$((22 + 2 * ${at#* }))
  cat >"$work/$name.txt" <<EOF
at 400 press enter
after 600 press f10
after 300 press f
after 300 press l
after 1500 click 200 $y
after 300 click 360 371
after 2500 click $ox $oy
after 500 click 587 133
after 1500 screenshot $out/$name.png
after 100 quit
EOF
  run "$work/$name.txt"
  row=$((row + 1))
done <"$work/order"
ls "$out"
