#!/usr/bin/env bash
# Makes the .deb from an already built tree and checks it the way a user's machine takes it:
# its files and control fields, the desktop entry, metainfo and MIME type through the desktop's
# own validators, then extracts it into a scratch root (no root rights, nothing installed
# system-wide) and starts the extracted program offscreen, with a drawing named on its command
# line, until its first frame is drawn and the drawing is in.
#
# check_deb.sh <build dir> <scratch dir> <version>
set -euo pipefail
build="$1"
work="$2"
version="$3"
app_id="com.ruva.Orbel"
icon_sizes=(16 22 24 32 48 64 128 256 512)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "-- $*"; }

rm -rf "$work"
mkdir -p "$work"

step "cpack -G DEB"
# gzip instead of the release's xz: the sanitizer build's programs are large and xz takes minutes.
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" \
  -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack could not make the package"
fi
debs=("$work"/out/ruva-orbel_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one ruva-orbel_*.deb in $work/out"
deb="${debs[0]}"
echo "package: $deb ($(du -h "$deb" | cut -f1))"

step "contents"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
expected=(
  /usr/bin/ruva-orbel
  /usr/bin/orbel-gcode
  "/usr/share/applications/$app_id.desktop"
  "/usr/share/mime/packages/$app_id.xml"
  "/usr/share/metainfo/$app_id.metainfo.xml"
  "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  /usr/share/doc/ruva-orbel/README.md
)
for size in "${icon_sizes[@]}"; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$work/contents" || fail "missing from the package: $path"
done
# Only the two programs a user runs; the simulator, the gallery and the tests stay out.
programs="$(grep '^/usr/bin/.' "$work/contents" | sort | tr '\n' ' ')"
[ "$programs" = "/usr/bin/orbel-gcode /usr/bin/ruva-orbel " ] || fail "unexpected programs: $programs"
if grep -v '^/usr/' "$work/contents" | grep -q .; then
  fail "files outside /usr: $(grep -v '^/usr/' "$work/contents" | tr '\n' ' ')"
fi

step "control fields"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "ruva-orbel" ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's is $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
for name in Maintainer Section Description; do
  [ -n "$(field "$name")" ] || fail "empty control field $name"
done
depends="$(field Depends)"
echo "Depends: $depends"
# Computed by dpkg-shlibdeps from the programs, plus what they only load at run time.
for needed in libc6 libqt6core6 libqt6widgets6 libqt6svg6 libserialport0 qt6-qpa-plugins; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed"
done

step "extract into a scratch root"
root="$work/root"
dpkg -x "$deb" "$root"
share="$root/usr/share"

step "desktop entry, metainfo, MIME type"
desktop-file-validate "$share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
grep -qx 'Exec=ruva-orbel %f' "$share/applications/$app_id.desktop" || fail "Exec does not pass the file"
grep -q '^MimeType=.*application/x-ruva-orbel;' "$share/applications/$app_id.desktop" ||
  fail "the desktop entry does not open design files"
mkdir -p "$work/mime/packages"
cp "$share/mime/packages/$app_id.xml" "$work/mime/packages/"
if ! update-mime-database "$work/mime" >"$work/mime.log" 2>&1; then
  cat "$work/mime.log"
  fail "update-mime-database refused the MIME package"
fi
grep -q '^[0-9]*:application/x-ruva-orbel:\*\.orbel$' "$work/mime/globs2" || fail "no *.orbel glob"
grep -aq 'application/x-ruva-orbel' "$work/mime/magic" || fail "no magic for design files"
for size in "${icon_sizes[@]}"; do
  png="$share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  file -b "$png" | grep -q "PNG image data, $size x $size," || fail "$png is not $size x $size: $(file -b "$png")"
done

step "start the extracted program"
program="$root/usr/bin/ruva-orbel"
if readelf -d "$program" | grep -qE 'RPATH|RUNPATH'; then
  fail "the installed program still carries a library path: $(readelf -d "$program" | grep -E 'RPATH|RUNPATH')"
fi
home="$work/home"
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
# One 50 mm line: imported without a size question.
drawing="$work/line.dxf"
printf '0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n50\n21\n0\n0\nENDSEC\n0\nEOF\n' >"$drawing"
log="$home/data/RUVA/Orbel/logs/ruva.log"
(cd "$work" && exec env -u APPDATA HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen \
  "$program" "$drawing") >"$work/program.out" 2>&1 &
pid=$!
stop() { kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; }
trap stop EXIT
ready=""
for _ in $(seq 1 600); do
  if [ -f "$log" ] && grep -q '首帧完成' "$log" && grep -q '\[DXF\] 已按颜色分组添加为独立矢量元素' "$log"; then
    ready=yes
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
stop
trap - EXIT
if [ -z "$ready" ]; then
  echo "--- program output"
  tail -n 40 "$work/program.out" || true
  echo "--- log"
  cat "$log" 2>/dev/null || true
  fail "the extracted program did not reach its first frame with the drawing imported"
fi
grep '\[启动\]' "$log" | sed 's/^/   /'

rm -rf "$work"
echo "OK"
