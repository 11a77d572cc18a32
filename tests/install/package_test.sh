#!/usr/bin/env bash
# Builds the Debian package with CPack and checks its control data and content list:
#   package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; exit 1; }
deb="$(ls "$tmp"/kivo_*.deb)"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$tmp/content"
for path in /usr/bin/kivo /usr/bin/kivo-cli /usr/lib/kivo/kivo /usr/lib/kivo/kivo-cli /usr/lib/kivo/dico.kbm \
            /usr/lib/kivo/Kivo.opt /usr/lib/kivo/MCT/KivoGeneric.cel /usr/lib/kivo/CLM/WMO-Normals-DE.CLM \
            /usr/lib/kivo/CLM/cities.dat /usr/lib/kivo/Klimovar/libclimgen.so /usr/lib/kivo/Klimovar/world_ttc.bin \
            /usr/lib/kivo/help/Kivo.htm /usr/lib/kivo/help/Kivo-fr.htm /usr/lib/kivo/help/Kivo-de.htm \
            /usr/lib/kivo/help/Kivo-en.htm /usr/lib/kivo/help/Kivo-it.htm \
            /usr/share/applications/org.kivo.Kivo.desktop /usr/share/metainfo/org.kivo.Kivo.metainfo.xml \
            /usr/share/mime/packages/org.kivo.Kivo.xml /usr/share/icons/hicolor/scalable/apps/org.kivo.Kivo.svg \
            /usr/share/icons/hicolor/48x48/apps/org.kivo.Kivo.png /usr/share/man/man1/kivo-cli.1; do
  grep -qx "$path" "$tmp/content" || fail "package lacks $path"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for dep in libqt6widgets6 qt6-qpa-plugins libc6 xdg-utils; do
  grep -q "$dep" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
dpkg-deb -I "$deb" postinst | grep -q "chmod 1777 /var/lib/kivo/2" || fail "postinst does not make the shared data folder"
echo "package: $(basename "$deb") $(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
[ $failures -eq 0 ] && echo "package test: all checks passed" || { echo "package test: $failures failures" >&2; exit 1; }
