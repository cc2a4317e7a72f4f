#!/usr/bin/env bash
# Makes the .deb from an already built tree and checks it the way a user's machine takes it:
# its files and control fields, the desktop entry, metainfo and MIME type through the desktop's
# own validators, then extracts it into a scratch root (no root rights, nothing installed
# system-wide). Over that root, GIO must take design files for the program's type (by name and
# by content) and offer the program for them and for drawings and G-code; the extracted program,
# started as the entry's Exec line starts it with a drawing, must reach its first frame with the
# drawing in, and a second start with another file must hand it over and end.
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
for size in "${icon_sizes[@]}"; do
  png="$share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  # A PNG's signature, then its header chunk: width and height as 4-byte big-endian numbers.
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$png is not a PNG"
  read -r width height <<<"$(od -An -j16 -N8 -tu1 "$png" |
    awk '{print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8}')"
  [ "$width x $height" = "$size x $size" ] || fail "$png is $width x $height, not $size x $size"
done

step "the desktop's file associations"
# The installed entries as a desktop sees them: its caches built over a copy of them, the
# programs on PATH, and a fresh home without choices of its own.
home="$work/home"
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
xdg="$work/xdg"
mkdir -p "$xdg"
cp -r "$share/mime" "$share/applications" "$xdg/"
update-mime-database "$xdg/mime" >"$work/mime.log" 2>&1 || fail "update-mime-database: $(cat "$work/mime.log")"
update-desktop-database "$xdg/applications" || fail "update-desktop-database"
desktop_env=(env -u APPDATA HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_DIRS="$xdg:/usr/share"
  PATH="$root/usr/bin:$PATH" QT_QPA_PLATFORM=offscreen)
printf '{\n  "schemaVersion": 1,\n  "groups": [],\n  "elements": []\n}\n' >"$work/sign.orbel"
cp "$work/sign.orbel" "$work/sign-without-extension"
for file in sign.orbel sign-without-extension; do
  type="$("${desktop_env[@]}" gio info -a standard::content-type "$work/$file" | sed -n 's/^ *standard::content-type: //p')"
  [ "$type" = "application/x-ruva-orbel" ] || fail "$file is taken for '$type'"
done
# The default for design files; one of the programs offered for drawings and G-code (other
# programs on the machine may be the default for those).
mime_info="$("${desktop_env[@]}" gio mime application/x-ruva-orbel)"
grep -qxF "Default application for “application/x-ruva-orbel”: $app_id.desktop" <<<"$mime_info" ||
  fail "$app_id.desktop does not open design files: $mime_info"
for type in image/vnd.dxf image/svg+xml text/x.gcode; do
  mime_info="$("${desktop_env[@]}" gio mime "$type")"
  grep -qxF "	$app_id.desktop" <<<"$mime_info" || fail "$app_id.desktop is not offered for $type: $mime_info"
done
# What the desktop runs for a file: the entry's Exec line, the file in place of %f.
exec_line="$(sed -n 's/^Exec=//p' "$xdg/applications/$app_id.desktop")"
read -r -a open_with <<<"${exec_line% %f}"

step "start the extracted program"
program="$root/usr/bin/ruva-orbel"
if readelf -d "$program" | grep -qE 'RPATH|RUNPATH'; then
  fail "the installed program still carries a library path: $(readelf -d "$program" | grep -E 'RPATH|RUNPATH')"
fi
# One 50 mm line and one 80 mm circle: imported without a size question.
drawing="$work/line.dxf"
printf '0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n50\n21\n0\n0\nENDSEC\n0\nEOF\n' >"$drawing"
logo="$work/logo.svg"
printf '<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="100mm" viewBox="0 0 100 100"><circle cx="50" cy="50" r="40"/></svg>\n' >"$logo"
log="$home/data/RUVA/Orbel/logs/ruva.log"
(cd "$work" && exec "${desktop_env[@]}" "${open_with[@]}" "$drawing") >"$work/program.out" 2>&1 &
pid=$!
stop() { kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; }
trap stop EXIT
# wait_for_log <pattern>: until the log has it, the program ends, or two minutes pass.
wait_for_log() {
  for _ in $(seq 1 600); do
    [ -f "$log" ] && grep -q "$1" "$log" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
report() {
  stop
  echo "--- program output"
  tail -n 40 "$work/program.out" || true
  echo "--- log"
  cat "$log" 2>/dev/null || true
  fail "$1"
}
wait_for_log '首帧完成' || report "the extracted program did not reach its first frame"
wait_for_log '\[DXF\] 已按颜色分组添加为独立矢量元素' || report "the drawing named on the command line was not imported"

step "open a second file while it runs"
# The second start hands its file over and ends by itself; the running window imports it.
(cd "$work" && timeout 120 "${desktop_env[@]}" "${open_with[@]}" "$logo") >"$work/second.out" 2>&1 ||
  report "the second start did not end by itself: $(cat "$work/second.out")"
wait_for_log '\[SVG\] 已按颜色分组添加为独立矢量元素' || report "the file of the second start was not imported"
[ "$(grep -c '首帧完成' "$log")" = 1 ] || report "the second start opened a window of its own"
stop
trap - EXIT
grep '\[启动\]' "$log" | sed 's/^/   /'

rm -rf "$work"
echo "OK"
