#!/usr/bin/env bash
# Builds the Debian package from an already built tree, unpacks it into a temporary root and
# checks what a user's system would get: the file layout, the desktop entry, the metainfo, the
# icons, and that the unpacked program answers --version and starts as far as its first dialog.
#
#   package_test.sh <build folder> <cpack> <version>
set -euo pipefail
build=$1
cpack=$2
version=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
skip() {
    # CTest reads this as a skip (SKIP_RETURN_CODE 77).
    echo "SKIP: $*" >&2
    exit 77
}

for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null ||
        skip "$tool is missing (scripts/install-deps installs it from scripts/packages.txt)"
done
[[ -x "$build/app/pricewren" ]] || fail "the program is not built in $build"

work=$(mktemp -d "${TMPDIR:-/tmp}/pricewren-package.XXXXXX")
program_pid=""
cleanup() {
    if [[ -n "$program_pid" ]] && kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# ---- the package -----------------------------------------------------------------------------
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$work/out/pricewren_${version}_amd64.deb"
[[ -f "$deb" ]] || { ls -l "$work/out" >&2; fail "no pricewren_${version}_amd64.deb"; }

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == pricewren ]] || fail "package name is '$(field Package)'"
[[ "$(field Version)" == "$version" ]] || fail "package version is '$(field Version)'"
[[ "$(field Architecture)" == amd64 ]] || fail "architecture is '$(field Architecture)'"
depends=$(field Depends)
# dpkg-shlibdeps found the libraries the program links.
for library in libqt6widgets6 libqt6gui6 libqt6core6 libcurl4 libc6; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
app_id=org.pricewren.Pricewren
expected=(
    "usr/bin/pricewren"
    "usr/share/applications/$app_id.desktop"
    "usr/share/metainfo/$app_id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    "usr/share/icons/hicolor/48x48/apps/$app_id.png"
    "usr/share/icons/hicolor/256x256/apps/$app_id.png"
    "usr/lib/systemd/user/pricewren-watch.service"
    "usr/lib/systemd/user/pricewren-watch.timer"
)
for file in "${expected[@]}"; do
    [[ -f "$root/$file" ]] || fail "the package lacks /$file"
done
[[ -x "$root/usr/bin/pricewren" ]] || fail "/usr/bin/pricewren is not executable"
# Nothing but the program's own files: no test, benchmark or tool comes along.
unexpected=$(cd "$root" && find . -type f | sed 's|^\./||' | sort |
    grep -vxF -f <(printf '%s\n' "${expected[@]}") || true)
[[ -z "$unexpected" ]] || fail "unexpected files in the package: $unexpected"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
for size in 48 256; do
    got=$(png_size "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
    [[ "$got" == "${size}x${size}" ]] || fail "the ${size} px icon is $got"
done

# ---- desktop entry and metainfo ----------------------------------------------------------------
desktop="$root/usr/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
entry() { grep -m1 "^$1=" "$desktop" | cut -d= -f2-; }
[[ "$(entry Name)" == Pricewren ]] || fail "Name is '$(entry Name)'"
for key in 'Name[zh_CN]' 'Name[zh_TW]' 'Comment' 'Comment[zh_CN]' 'Comment[zh_TW]'; do
    [[ -n "$(grep -F -m1 "$key=" "$desktop" | cut -d= -f2-)" ]] || fail "the entry has no $key"
done
[[ "$(entry Categories)" == "Game;Utility;" ]] || fail "Categories is '$(entry Categories)'"
[[ "$(entry Icon)" == "$app_id" ]] || fail "Icon is '$(entry Icon)'"
exec_line=$(entry Exec)
[[ -x "$root/usr/bin/${exec_line%% *}" ]] || fail "Exec '$exec_line' is not a program in /usr/bin"

metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch the desktop entry"
grep -q '<screenshot type="default">' "$metainfo" || fail "the metainfo has no screenshot"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"

# ---- the watch list's systemd user units -------------------------------------------------------
units="$root/usr/lib/systemd/user"
home_for_units="$work/unit-home"
mkdir -p "$home_for_units"
grep -qx 'ExecStart=/usr/bin/pricewren --check-watchlist' "$units/pricewren-watch.service" ||
    fail "the service does not run /usr/bin/pricewren --check-watchlist"
grep -qx 'OnCalendar=daily' "$units/pricewren-watch.timer" || fail "the timer is not daily"
# Installed, never enabled: no unit is linked into a .wants folder.
[[ -z "$(find "$root" -path '*.wants*')" ]] || fail "the package enables a unit"
if command -v systemd-analyze >/dev/null; then
    # Verified as the user's manager would load them. The program is not installed on this
    # machine, so the checked copy of the service names the unpacked one instead.
    verify="$work/units"
    mkdir -p "$verify" "$work/runtime"
    sed "s|^ExecStart=/usr/bin/pricewren|ExecStart=$root/usr/bin/pricewren|" \
        "$units/pricewren-watch.service" >"$verify/pricewren-watch.service"
    cp "$units/pricewren-watch.timer" "$verify/"
    (cd "$verify" && XDG_RUNTIME_DIR="$work/runtime" HOME="$home_for_units" \
        systemd-analyze --user verify --man=no pricewren-watch.service pricewren-watch.timer) ||
        fail "systemd-analyze verify rejects the watch units"
else
    echo "note: systemd-analyze missing, the watch units were not verified"
fi

# ---- the unpacked program ----------------------------------------------------------------------
program="$root/usr/bin/pricewren"
home="$work/home"
mkdir -p "$home"
# No display at all: --version and --help must not need one.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" "$program" --version) ||
    fail "--version exited with $?"
[[ "$out" == "Pricewren $version" ]] || fail "--version printed '$out'"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" "$program" --help |
    grep -q -- '--version' || fail "--help does not list --version"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" "$program" --no-such-option \
    >/dev/null 2>"$work/usage.txt" || status=$?
[[ $status -eq 2 ]] || fail "an unknown option exited with $status, not 2"
grep -q 'Usage:' "$work/usage.txt" || fail "an unknown option printed no usage"

dialog_caption='选择游戏名称显示语言及数据区域'

# Offscreen: Qt makes an accessible interface for each window it shows and logs it under
# qt.accessibility.cache; the region dialog appears there with its caption and the Dialog role.
log="$work/offscreen.log"
HOME="$home" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen \
    QT_LOGGING_RULES="qt.accessibility.cache.debug=true" "$program" >"$log" 2>&1 &
program_pid=$!
shown=""
for _ in $(seq 1 300); do
    if grep -q "name=\"$dialog_caption\" role=Dialog" "$log"; then
        shown=yes
        break
    fi
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ -z "$shown" ]]; then
    cat "$log" >&2
    fail "offscreen, the start dialog did not show within 30 s"
fi
kill -0 "$program_pid" 2>/dev/null || fail "the program ended while its start dialog was up"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=""

# On a real X server (Xvfb), the dialog is a window of its own with that title.
if command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null; then
    HOME="$home" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb \
        xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
            "$1" >"$2/xcb.log" 2>&1 &
            pid=$!
            for _ in $(seq 1 300); do
                if xwininfo -root -tree 2>/dev/null | grep -qF "\"$3\""; then
                    kill $pid; wait $pid 2>/dev/null; exit 0
                fi
                kill -0 $pid 2>/dev/null || break
                sleep 0.1
            done
            kill $pid 2>/dev/null; cat "$2/xcb.log" >&2; exit 1' _ "$program" "$work" \
        "$dialog_caption" || fail "under Xvfb, no window titled $dialog_caption showed"
else
    echo "note: xvfb-run or xwininfo missing, the X11 start was not tried"
fi

echo "package $(basename "$deb"): $(dpkg-deb -f "$deb" Installed-Size) KiB installed, Depends: $depends"
echo "PASS"
