#!/bin/bash
# Acceptance of FET's example institutions: for each file, quivra-cli imports it, schedules, optimises
# for SECONDS, counts the hard rules still broken, and writes the timetable back into the file; FET then
# judges it with every activity fixed (fet-cl succeeds only when the timetable keeps all of FET's
# constraints) and generates a timetable of its own from the original for comparison. FET's side is run
# with the fet-cl call and the gap count of the shared referee (fet-referee.sh, fet-gaps.py): gaps are
# FET's (an empty bell between a day's first and last lesson, breaks and unavailable times taken out).
#
# usage: bench/fet-acceptance.sh QUIVRA_CLI_DIR OUTDIR [SECONDS=15]
#   QUIVRA_CLI_DIR  folder holding quivra-cli (a Release build: build-rel/src/cli)
#   OUTDIR          every file's work (imported, scheduled, optimised, exported, FET's logs) and table.md
# environment: FET_LIMIT (FET's own generation, s, default 60; 0 leaves it out), JUDGE_LIMIT (FET's check
#   of the exported file, s, default 60), FILES (example paths under FET-5-official/, default the 14 below),
#   REFEREE (default /work/shared/bench/fet-referee.sh), EXAMPLES (default fet-data's examples folder).
# Prints one markdown row per file as it goes and the whole table at the end (also OUTDIR/table.md).
set -u
[ $# -ge 2 ] || { sed -n '9,16p' "$0" >&2; exit 2; }
Q=$(cd "$1" && pwd)/quivra-cli; OUT=$2; SEC=${3:-15}
FET_LIMIT=${FET_LIMIT:-60}; JUDGE_LIMIT=${JUDGE_LIMIT:-60}
REFEREE=${REFEREE:-/work/shared/bench/fet-referee.sh}
EXAMPLES=${EXAMPLES:-/usr/share/doc/fet-data/examples/FET-5-official}
[ -x "$Q" ] || { echo "no quivra-cli in $1" >&2; exit 2; }
command -v fet-cl >/dev/null || { echo "fet-cl is not installed (apt-get install fet fet-data)" >&2; exit 2; }
[ -r "$REFEREE" ] || { echo "the referee $REFEREE cannot be read" >&2; exit 2; }
# The referee's fet-cl call (fet IN OUTDIR LIMIT -> "successes seconds") and gap count (gaps IN OUTDIR).
HERE=$(cd "$(dirname "$REFEREE")" && pwd)
eval "$(sed -n '/^fet() {/,/^gaps() /p' "$REFEREE")"
declare -F fet >/dev/null && declare -F gaps >/dev/null \
  || { echo "the referee $REFEREE no longer defines fet() and gaps()" >&2; exit 2; }
FILES=${FILES:-"United-Kingdom/Hopwood/Hopwood.fet Vietnam/2-secondary-school/VietNamHungYen.fet
Spain/3-school/primaria.fet Greece/Gymnasio/Gymnasio.fet Greece/Little-Music-School/MSA.fet
Romania/Oradea/School-10-Oradea-2007-2008.fet Bulgaria/Lom_high_school_2007-2008.fet
Italy/2007/difficult/highschool-Ancona.fet Romania/Pedagogic-High-School-Tg-Mures/2007-2008_sem1-a.fet
Spain/2-secondary-school/secondary-school.fet Romania/Faculty-Computers-Craiova/Computers-Craiova.fet
Brazil/1/Brazil.fet Namibia/by-Bobby/set-5/KalengaPSY15T1a.fet Algeria/Mechanical-Batna_Univ/ET2012-2013-S1.fet"}
mkdir -p "$OUT"; OUT=$(cd "$OUT" && pwd)
json() { python3 -c 'import json,sys
try: j=json.load(open(sys.argv[1]))
except Exception: print(""); sys.exit()
for k in sys.argv[2:]: j = j.get(k, "") if isinstance(j, dict) else ""
print(j)' "$@"; }
# "teacher gaps / subgroup gaps" of FET's output.
gapPair() { gaps "$1" "$2" | tr ',' '\n' | awk -F= '$1=="teacher_gaps"{t=$2} $1=="subgroup_gaps"{g=$2} END{if(t!="")print t" / "g}'; }
# Why FET refused: a line of its log that names the trouble, else the activity its search stuck at
# (FET's difficult_activities.txt) and how many it had placed.
reason() { local r id n
  # FET's warnings (a file of an older version, tips, constraints "not recommended" or "not
  # perfectly optimized") are no refusal.
  r=$(grep '^Message:' "$1.log" 2>/dev/null | grep -iE 'cannot|impossible|no allowed|has no|not satisf' | head -1 | cut -c10-)
  [ -z "$r" ] && r=$(grep -m1 -iE 'impossible|cannot|not satisf|error' "$1.log" 2>/dev/null)
  r=$(echo "$r" | tr -d '\r' | tr '|' '/' | cut -c1-120)
  [ -n "$r" ] && { echo "$r"; return; }
  id=$(grep -m1 -o '^Id: [0-9]*' "$1/logs/difficult_activities.txt" 2>/dev/null | grep -o '[0-9]*')
  n=$(grep -o 'the first [0-9]* most difficult' "$1/logs/difficult_activities.txt" 2>/dev/null | grep -o '[0-9]*')
  echo "not placed in $2 s${id:+, stuck at activity $id}${n:+ after $n placed}"; }
header='| file | Quivra: periods placed | hard rules broken | unmapped constraints | Quivra s | FET accepts | teacher / group gaps (FET count) | FET own: result, s | FET own: teacher / group gaps |'
rule='|---|---|---|---|---|---|---|---|---|'
echo "$header" > "$OUT/table.md"; echo "$rule" >> "$OUT/table.md"
echo "$header"; echo "$rule"
for f in $FILES; do
  name=$(basename "$f" .fet | tr -c 'A-Za-z0-9_\n-' '_'); W="$OUT/$name"; rm -rf "$W"; mkdir -p "$W"
  cp "$EXAMPLES/$f" "$W/$name.fet"
  s0=$(date +%s.%N); err="$W/quivra.err"; : > "$err"
  "$Q" import-fet "$W/$name.fet" --out "$W/imported.qvf" --json > "$W/import.json" 2>>"$err" \
    && "$Q" schedule "$W/imported.qvf" --out "$W/scheduled.qvf" --seed 1 --json > "$W/schedule.json" 2>>"$err" \
    && "$Q" optimise "$W/scheduled.qvf" --out "$W/optimised.qvf" --seed 1 --seconds "$SEC" --json > "$W/optimise.json" 2>>"$err"
  rc=$?
  qs=$(echo "$(date +%s.%N) - $s0" | bc)
  placed="-"; hard="-"; unmapped="-"; accepts="no: quivra-cli failed ($(head -c 100 "$err" | tr '\n|' ' /'))"; qgaps="-"
  unmapped=$(json "$W/import.json" unmapped)
  if [ "$rc" = 0 ]; then
    "$Q" info "$W/optimised.qvf" --json > "$W/info.json" 2>>"$err"
    placed="$(json "$W/info.json" scheduled)/$(json "$W/info.json" planned)"
    [ "$placed" = "/" ] && placed="$(json "$W/optimise.json" scheduled)/$(json "$W/optimise.json" planned)"
    "$Q" check "$W/optimised.qvf" --rules --json > "$W/check.json" 2>>"$err"
    hard=$(python3 -c 'import json,sys
v=[x for x in json.load(open(sys.argv[1]))["rule_violations"] if x["hard"]]
print("%d (%d violations)" % (len({x["rule"] for x in v}), len(v)))' "$W/check.json" 2>/dev/null || echo "?")
    if "$Q" export-fet "$W/optimised.qvf" --fet "$W/$name.fet" --out "$W/back.fet" --json > "$W/export.json" 2>>"$err"; then
      read jok js < <(fet "$W/back.fet" "$W/judge" "$JUDGE_LIMIT")
      left=$(( $(json "$W/export.json" activities) - $(json "$W/export.json" activities_placed) ))
      if [ "$jok" -ge 1 ] 2>/dev/null; then accepts="yes"; qgaps=$(gapPair "$W/back.fet" "$W/judge")
        # Activities Quivra left unplaced are placed by FET itself during the check.
        [ "$left" -gt 0 ] && accepts="yes, with the $left activities left unplaced placed by FET"
      else accepts="no: $(reason "$W/judge" "$JUDGE_LIMIT")"; fi
    else accepts="no: export-fet failed ($(head -c 100 "$err" | tr '\n|' ' /'))"; fi
  fi
  own="-"; ogaps="-"
  if [ "$FET_LIMIT" != 0 ]; then
    read fok fs < <(fet "$W/$name.fet" "$W/own" "$FET_LIMIT")
    own="$([ "$fok" -ge 1 ] 2>/dev/null && echo success || echo "no timetable"), $(printf '%.1f' "$fs")"
    [ "$fok" -ge 1 ] 2>/dev/null && ogaps=$(gapPair "$W/$name.fet" "$W/own")
  fi
  row="| $f | $placed | $hard | $unmapped | $(printf '%.1f' "$qs") | $accepts | ${qgaps:--} | $own | ${ogaps:--} |"
  echo "$row" >> "$OUT/table.md"; echo "$row"
done
echo; cat "$OUT/table.md"
