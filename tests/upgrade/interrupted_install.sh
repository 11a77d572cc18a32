#!/bin/sh
# The shipped updater killed at every moment of an install, and two updaters at once.
#   interrupted_install.sh KIVO-CLI KIVO-UPDATE FOLDER
# A package of 12 files replaces an installation of 12 files (one of them kept, one
# added); kivo-update is killed (SIGKILL, through strace) before its n-th rename and,
# separately, before its n-th unlink, for every n until a run completes. After each kill
# the next start of kivo-update (with the package gone, so that it can only repair) must
# leave the program folder wholly old or wholly new. Then two updaters run at once on one
# package: the folder ends wholly new and nothing is left behind.
set -eu
cli=$1 update=$2 d=$3
rm -rf "$d"; mkdir -p "$d/old" "$d/new" "$d/srv"
openssl genpkey -algorithm ed25519 -out "$d/key.pem" 2>/dev/null
pub=$(openssl pkey -in "$d/key.pem" -pubout -outform DER | tail -c 32 | base64)
i=1
while [ $i -le 12 ]; do
  mkdir -p "$d/old/dir$((i % 3))" "$d/new/dir$((i % 3))"
  echo "old $i" > "$d/old/dir$((i % 3))/file$i"; echo "new $i" > "$d/new/dir$((i % 3))/file$i"
  i=$((i + 1))
done
printf '#!/bin/sh\nexit 0\n' > "$d/old/kivo"; printf '#!/bin/sh\n# new\nexit 0\n' > "$d/new/kivo"
chmod +x "$d/old/kivo" "$d/new/kivo"; echo keep > "$d/old/Kivo.opt"; echo added > "$d/new/added.txt"
"$cli" zip create "$d/srv/Kivo.9.0.0.zip" --base "$d/new" "$d/new/kivo" "$d/new/added.txt" "$d/new/dir0" "$d/new/dir1" "$d/new/dir2" >/dev/null
"$cli" upgrade sign "$d/srv/Kivo.9.0.0.zip" --key-file "$d/key.pem" >/dev/null
printf '<upgrades><upgrade name="Kivo.9.0.0.zip" v1="9" v2="0" bld="0" beta="false"/></upgrades>' > "$d/srv/Kivo-upgrades.xml"
"$cli" upgrade download --list "file://$d/srv" --work "$d/work" --key "$pub" >/dev/null
# The two outcomes a folder may show: the old installation, or the new files over it.
listing() { (cd "$1" && find . -type f ! -name restarted -print0 | sort -z | xargs -0 sha256sum); }
rm -rf "$d/expect-new"; cp -a "$d/old" "$d/expect-new"; cp -a "$d/new/." "$d/expect-new/"
listing "$d/old" > "$d/old.list"; listing "$d/expect-new" > "$d/new.list"
runs=0
for calls in rename,renameat,renameat2 unlink,unlinkat; do
  n=1
  while :; do
    rm -rf "$d/app" "$d/w"; cp -a "$d/old" "$d/app"; cp -a "$d/work" "$d/w"
    # The leak checker of a sanitizer build cannot run under a tracer: off for this run.
    rc=0
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -qq -o /dev/null -e "inject=$calls:signal=KILL:when=$n" \
      "$update" "$d/w/Kivo-upgrade.lock" "$d/app/kivo" "$d/w" "$pub" "Kivo/9.0.0/Kivo.9.0.0.zip" >"$d/run.log" 2>&1 || rc=$?
    if [ "$rc" -eq 0 ]; then
      break  # this run was never killed: every moment of this kind is covered
    fi
    if [ "$rc" -ne 137 ]; then
      echo "kivo-update failed (exit $rc) without being killed, before $calls call $n:"; cat "$d/run.log"; exit 1
    fi
    runs=$((runs + 1))
    rm -f "$d/w/update.bin" "$d/w/update.bin.sig"  # the next start can only repair
    "$update" "$d/w/Kivo-upgrade.lock" "$d/app/kivo" "$d/w" "$pub" >/dev/null 2>&1 || true
    listing "$d/app" > "$d/app.list"
    if ! cmp -s "$d/app.list" "$d/old.list" && ! cmp -s "$d/app.list" "$d/new.list"; then
      echo "killed before $calls call $n: the folder is neither old nor new"; diff "$d/new.list" "$d/app.list" || true
      exit 1
    fi
    if [ -e "$d/app/.kivo-update-old" ] || [ -e "$d/app/.kivo-update-new" ] || [ -e "$d/app/.kivo-update-journal" ]; then
      echo "killed before $calls call $n: leftovers after the repair"; exit 1
    fi
    n=$((n + 1))
  done
done
echo "killed $runs times, each repaired"
# Two updaters at once on one package.
rm -rf "$d/app" "$d/w"; cp -a "$d/old" "$d/app"; cp -a "$d/work" "$d/w"
"$update" "$d/w/Kivo-upgrade.lock" "$d/app/kivo" "$d/w" "$pub" >/dev/null 2>&1 &
"$update" "$d/w/Kivo-upgrade.lock" "$d/app/kivo" "$d/w" "$pub" >/dev/null 2>&1 || true
wait || true
listing "$d/app" > "$d/app.list"
cmp -s "$d/app.list" "$d/new.list" || { echo "two updaters: the folder is not the new one"; diff "$d/new.list" "$d/app.list"; exit 1; }
ls -A "$d/app" | grep -q '^\.kivo-update' && { echo "two updaters: leftovers"; exit 1; }
echo "two updaters: wholly new"
