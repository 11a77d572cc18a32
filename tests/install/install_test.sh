#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the installed program:
#   install_test.sh BUILD_DIR
# - the layout: launchers in bin/ link to the program folder lib/kivo/, which holds the
#   executables, the dictionary, CLM/, MCT/, Klimovar/ and help/;
# - the installed kivo-cli, started through its launcher from another folder, finds
#   lib/kivo/ as its program folder and loads everything from there without error, also
#   for a user who cannot write the program folder (when run as root);
# - the climate generator loads from the installed Klimovar/;
# - the desktop entry and the AppStream metainfo validate, the MIME types and icons are there;
# - the manual page of kivo-cli is installed.
set -euo pipefail
build="$(cd "$1" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
prefix="$tmp/prefix"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check_file() { [ -f "$prefix/$1" ] || fail "missing $1"; }

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log" >&2; exit 1; }

# Layout.
for program in kivo-cli $( [ -f "$build/bin/kivo" ] && echo kivo ); do
  [ -L "$prefix/bin/$program" ] || fail "bin/$program is not a link"
  [ "$(readlink "$prefix/bin/$program")" = "../lib/kivo/$program" ] || fail "bin/$program links to $(readlink "$prefix/bin/$program")"
  [ -x "$prefix/lib/kivo/$program" ] || fail "lib/kivo/$program is not executable"
done
for f in dico.kbm countries.csv requirements/DE-GEG-changed-elements.req Kivo.opt MCT/KivoGeneric.cel MCT/categories.lca CLM/WMO-Normals-CH.CLM CLM/cities.dat \
         CLM/countries.dat Klimovar/libclimgen.so Klimovar/world_ttc.bin help/Kivo.htm; do
  check_file "lib/kivo/$f"
done
for lang in fr de en it; do check_file "lib/kivo/help/Kivo-$lang.htm"; done
# The help's pictures are all there.
for page in "$prefix"/lib/kivo/help/*.htm; do
  for img in $(grep -o 'src="[^"]*"' "$page" | sed 's/src="\(.*\)"/\1/'); do
    [ -f "$prefix/lib/kivo/help/$img" ] || fail "$(basename "$page") shows a missing picture $img"
  done
done
# Nothing of a run in the build folder is shipped.
if find "$prefix/lib/kivo" \( -name '*.old' -o -name cache -o -name custom.CLM -o -name 2 \) | grep -q .; then
  fail "run leftovers installed: $(find "$prefix/lib/kivo" \( -name '*.old' -o -name cache -o -name custom.CLM -o -name 2 \))"
fi

# The installed kivo-cli, through its launcher, from another folder.
run_info() {
  (cd / && KIVO_SHARED_DATA="$1/shared" KIVO_USER_DATA="$1/user" "${@:2}" "$prefix/bin/kivo-cli" info)
}
mkdir -p "$tmp/data" && chmod 777 "$tmp/data"
if ! info="$(run_info "$tmp/data" 2>&1)"; then
  fail "installed kivo-cli info failed: $info"
fi
grep -qx "program folder: $prefix/lib/kivo/" <<<"$info" || fail "program folder is not $prefix/lib/kivo/: $info"
grep -qx "load errors: none" <<<"$info" || fail "load errors: $info"
grep -Eq "^climates: [1-9][0-9]* from [1-9][0-9]* files$" <<<"$info" || fail "no climates: $info"
grep -Eq "^materials: [1-9]" <<<"$info" || fail "no materials: $info"

# A user who cannot write the program folder (the installed case) starts as well.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  mkdir -p "$tmp/user-data" && chown nobody "$tmp/user-data"
  chmod -R a-w "$prefix/lib/kivo"
  if ! info="$(run_info "$tmp/user-data" setpriv --reuid=nobody --regid=nogroup --clear-groups 2>&1)"; then
    fail "installed kivo-cli info as nobody failed: $info"
  fi
  grep -qx "load errors: none" <<<"$info" || fail "load errors as nobody: $info"
  chmod -R u+w "$prefix/lib/kivo"
fi

# The climate generator from the installed Klimovar/.
if ! out="$(cd / && KIVO_SHARED_DATA="$tmp/data/shared" KIVO_USER_DATA="$tmp/data/user" \
            "$prefix/bin/kivo-cli" climate generate --lat 46.95 --lon 7.44 --alt 540 --format json 2>&1)"; then
  fail "climate generate from the installed tree failed: $out"
fi

# The shipped requirement sets and country names from the installed program folder.
installed_cli() { (cd / && KIVO_SHARED_DATA="$tmp/data/shared" KIVO_USER_DATA="$tmp/data/user" "$prefix/bin/kivo-cli" "$@" 2>&1); }
out="$(installed_cli requirements list)" || fail "requirements list from the installed tree failed: $out"
grep -q "DE-GEG-changed-elements" <<<"$out" || fail "no shipped requirement sets installed: $out"
out="$(installed_cli climates --lang de --country Frankreich)" || fail "climates from the installed tree failed: $out"
grep -q "\[Frankreich" <<<"$out" || fail "country names not installed: $out"

# Desktop files.
share="$prefix/share"
desktop="$share/applications/org.kivo.Kivo.desktop"
check_file share/applications/org.kivo.Kivo.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx "Exec=kivo %F" "$desktop" || fail "desktop entry does not start kivo"
appstreamcli validate --no-net "$share/metainfo/org.kivo.Kivo.metainfo.xml" >"$tmp/as.log" 2>&1 ||
  { cat "$tmp/as.log" >&2; fail "appstreamcli validate"; }
check_file share/mime/packages/org.kivo.Kivo.xml
for glob in '*.cel' '*.clm' '*.met'; do
  grep -qF "glob pattern=\"$glob\"" "$share/mime/packages/org.kivo.Kivo.xml" || fail "no MIME type for $glob"
done
check_file share/icons/hicolor/scalable/apps/org.kivo.Kivo.svg
for size in 16 24 32 48 64 128 256; do
  png="share/icons/hicolor/${size}x${size}/apps/org.kivo.Kivo.png"
  check_file "$png"
  # PNG header: width and height are big-endian at bytes 16 and 20.
  read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$prefix/$png")
  width=$(( (w1 << 24) + (w2 << 16) + (w3 << 8) + w4 )) height=$(( (h1 << 24) + (h2 << 16) + (h3 << 8) + h4 ))
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x${height}, not ${size}x${size}"
done

# Manual page.
check_file share/man/man1/kivo-cli.1
grep -q '^\.SH "\?COMMANDS\|^\.SH DESCRIPTION' "$share/man/man1/kivo-cli.1" || fail "manual page has no description"
grep -q '^generate' "$share/man/man1/kivo-cli.1" || fail "manual page lacks the commands"
check_file share/bash-completion/completions/kivo-cli
# The completion script loads in bash and offers the commands and their options.
words=$(bash -c 'source "$1"; COMP_WORDS=(kivo-cli cal); COMP_CWORD=1; _kivo_cli; echo "${COMPREPLY[*]}"; COMP_WORDS=(kivo-cli calc --for); COMP_CWORD=2; _kivo_cli; echo "${COMPREPLY[*]}"' _ "$share/bash-completion/completions/kivo-cli")
[ "$words" = "calc
--format" ] || fail "bash completion offers \"$words\""

[ $failures -eq 0 ] && echo "install test: all checks passed" || { echo "install test: $failures failures" >&2; exit 1; }
