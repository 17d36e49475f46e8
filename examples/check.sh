#!/usr/bin/env bash
# Checks what `make example` left in its folder: the run ended with the closing message, and the
# four result files are there and complete (a summary record per model, a reconstruction record
# per predictor year in order, every record with all its fields), every value a finite number.
set -euo pipefail
dir=${1:-example-run}
models=3      # the three predictands, each with its model
first=1652    # the predictors' years
last=2004

fail() {
  echo "example: $*" >&2
  exit 1
}

grep -q "Finished with reddened lunvoOSX reconstructions" "$dir/console.txt" || fail "the run did not finish"
for f in lunvoOSX_calver_wht_all.txt lunvoOSX_wht_recons_col.txt lunvoOSX_calver_red_all.txt lunvoOSX_red_recons_col.txt; do
  [ -s "$dir/$f" ] || fail "$f is missing or empty"
done

# A number as the program prints it: digits with an optional sign and decimals. Asterisks (a
# value too wide for its field), NaN and Inf are not numbers.
number='^-?[0-9]*[.]?[0-9]+$'

for f in lunvoOSX_calver_wht_all.txt lunvoOSX_calver_red_all.txt; do
  awk -v n="$models" -v num="$number" '
    NR == 1 { if ($1 != "Num") bad = "no heading"; next }
    { for (i = 1; i <= NF; i++) if ($i !~ num) bad = "not a finite number: " $i
      if (NF != 11) bad = "record " NR " has " NF " fields"
      records++ }
    END { if (!bad && records != n) bad = records " summary records"
          if (bad) { print bad; exit 1 } }' "$dir/$f" || fail "$f is incomplete or holds a value that is not finite"
done

for f in lunvoOSX_wht_recons_col.txt lunvoOSX_red_recons_col.txt; do
  coords=0
  [ "$f" = lunvoOSX_wht_recons_col.txt ] && coords=$models
  awk -v n="$models" -v c="$coords" -v first="$first" -v last="$last" -v num="$number" '
    NR <= c { if (NF != 3) bad = "coordinate record " NR
              for (i = 1; i <= NF; i++) if ($i !~ num) bad = "not a finite number: " $i
              next }
    NR == c + 1 { next }
    NR == c + 2 { if ($1 != "year" || NF != n + 1) bad = "heading"; next }
    { if ($1 != first + rows) bad = "year " $1 " out of order"
      if (NF != n + 1) bad = "year " $1 " has " NF - 1 " values"
      for (i = 2; i <= NF; i++) if ($i !~ num) bad = "not a finite number: " $i
      rows++ }
    END { if (!bad && rows != last - first + 1) bad = rows " years"
          if (bad) { print bad; exit 1 } }' "$dir/$f" || fail "$f is incomplete or holds a value that is not finite"
done

echo "example: the white and reddened reconstructions of $models predictands, $first-$last, are complete and finite in $dir/"
