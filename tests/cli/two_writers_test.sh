#!/bin/sh
# Two kivo-cli processes write the same user files at the same time, the first one's write
# held back (KIVO_TEST_PAUSE) until the second has written: afterwards the file holds the
# changes of both. For the custom library (library import) and for custom.CLM (climate
# generate --save).  Usage: two_writers_test.sh KIVO_CLI OUTDIR
set -u
cli="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out/user" "$out/shared"
export KIVO_USER_DATA="$out/user" KIVO_SHARED_DATA="$out/shared"
fail=0
lib="$out/Custom.cel"
idA=0F8C2B5E-1D2A-4C3B-9E4F-00000000000A
idB=0F8C2B5E-1D2A-4C3B-9E4F-00000000000B
printf 'id,information.name1.text\r\n%s,Material from A\r\n' "$idA" > "$out/a.csv"
printf 'id,information.name1.text\r\n%s,Material from B\r\n' "$idB" > "$out/b.csv"
"$cli" library import --table material --csv "$out/a.csv" --file "$lib" >/dev/null || fail=1
printf 'id,information.name1.text\r\n%s,Material from A again\r\n' "$idA" > "$out/a.csv"
KIVO_TEST_PAUSE=library-import:1500 "$cli" library import --table material --csv "$out/a.csv" --file "$lib" \
  >"$out/a.out" 2>&1 &
first=$!
sleep 0.5
"$cli" library import --table material --csv "$out/b.csv" --file "$lib" >"$out/b.out" 2>&1 || fail=1
wait $first || fail=1
listing=$("$cli" library inspect "$lib")
for want in "Material from A again" "Material from B"; do
  if ! printf '%s' "$listing" | grep -Fq "$want"; then
    echo "library: \"$want\" lost"
    printf '%s\n' "$listing"
    fail=1
  fi
done

KIVO_TEST_PAUSE=climate-save:1500 "$cli" climate generate --lat 46.95 --lon 7.44 --alt 553 --name "Gen Town A" \
  --country CH --save >"$out/ca.out" 2>&1 &
first=$!
sleep 0.5
"$cli" climate generate --lat 47.37 --lon 8.54 --alt 408 --name "Gen Town B" --country CH --save \
  >"$out/cb.out" 2>&1 || { fail=1; cat "$out/cb.out"; }
wait $first || { fail=1; cat "$out/ca.out"; }
climates=$("$cli" climates)
for want in "Gen Town A" "Gen Town B"; do
  if ! printf '%s' "$climates" | grep -Fq "$want"; then
    echo "custom.CLM: \"$want\" lost"
    fail=1
  fi
done
exit $fail
