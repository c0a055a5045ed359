#!/usr/bin/env bash
# Builds the Debian package from an already built tree, unpacks it into a temporary root and
# checks what a user's system would get: the file layout, the desktop entry, the metainfo, the
# icons, the manual page, the copyright file and changelog, what lintian says, and that the
# unpacked program answers --version and starts as far as its first dialog, with its icon.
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

for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli lintian man; do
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
# The program's version with the packaging's Debian revision.
deb_version="$version-1"
deb="$work/out/pricewren_${deb_version}_amd64.deb"
[[ -f "$deb" ]] || { ls -l "$work/out" >&2; fail "no pricewren_${deb_version}_amd64.deb"; }

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == pricewren ]] || fail "package name is '$(field Package)'"
[[ "$(field Version)" == "$deb_version" ]] || fail "package version is '$(field Version)'"
[[ "$(field Section)" == utils ]] || fail "section is '$(field Section)'"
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
    "usr/share/dbus-1/services/$app_id.service"
    "usr/share/man/man1/pricewren.1.gz"
    "usr/share/doc/pricewren/copyright"
    "usr/share/doc/pricewren/changelog.Debian.gz"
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
# Not a warning, not a hint: desktop-file-validate prints nothing.
validation=$(desktop-file-validate "$desktop" 2>&1) ||
    fail "desktop-file-validate rejects the desktop entry: $validation"
[[ -z "$validation" ]] || fail "desktop-file-validate says: $validation"
entry() { grep -m1 "^$1=" "$desktop" | cut -d= -f2-; }
[[ "$(entry Name)" == Pricewren ]] || fail "Name is '$(entry Name)'"
for key in 'Name[zh_CN]' 'Name[zh_TW]' 'Comment' 'Comment[zh_CN]' 'Comment[zh_TW]'; do
    [[ -n "$(grep -F -m1 "$key=" "$desktop" | cut -d= -f2-)" ]] || fail "the entry has no $key"
done
[[ "$(entry Categories)" == "Utility;" ]] || fail "Categories is '$(entry Categories)'"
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
# The timer's check is the one that waits for clicks on its notifications (outside its lock).
grep -qx 'ExecStart=/usr/bin/pricewren --check-watchlist --wait-for-clicks' \
    "$units/pricewren-watch.service" ||
    fail "the service does not run /usr/bin/pricewren --check-watchlist --wait-for-clicks"
grep -qx 'OnCalendar=daily' "$units/pricewren-watch.timer" || fail "the timer is not daily"
# A hung check must end, or the timer never runs again; the unit is hardened and documented.
for line in 'TimeoutStartSec=30min' 'NoNewPrivileges=yes' 'Documentation=man:pricewren(1) man:systemd.timer(5)'; do
    grep -qxF "$line" "$units/pricewren-watch.service" || fail "the service lacks $line"
done
# A click on the check's notification may start the window through the bus, by its own name.
bus_service="$root/usr/share/dbus-1/services/$app_id.service"
grep -qx "Name=$app_id" "$bus_service" || fail "the bus service file does not name $app_id"
grep -qx 'Exec=/usr/bin/pricewren' "$bus_service" || fail "the bus service does not run /usr/bin/pricewren"
# The desktop entry's action for the watch list runs the program with its option.
grep -qx 'Exec=pricewren --show-watchlist' "$desktop" || fail "the entry has no watch-list action"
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

# ---- manual page, copyright, changelog, lintian --------------------------------------------------
manual="$root/usr/share/man/man1/pricewren.1.gz"
# gzip -9n: no name and no time in the header (bytes 4 to 7 are the time).
[[ "$(od -An -tu1 -j3 -N6 "$manual" | tr -s ' ')" == " 0 0 0 0 0 2" ]] ||
    fail "the manual page is not compressed with gzip -9n"
page=$(LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -E UTF-8 -l "$manual" 2>"$work/man.err") ||
    fail "man -l cannot render the page: $(cat "$work/man.err")"
[[ ! -s "$work/man.err" ]] || fail "man -l warns: $(cat "$work/man.err")"
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT; do
    grep -qx "$heading" <<<"$page" || fail "the manual page has no $heading section"
done
for name in Tarn.ini prices.sqlite 'catalog-<region>-<language>.json.gz' origin_data.json \
    endpoints.ini PRICEWREN_ENDPOINTS "Pricewren $version"; do
    grep -qF -- "$name" <<<"$page" || fail "the manual page does not mention $name"
done
# Every option that --help lists is in the page.
options=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work" \
    "$root/usr/bin/pricewren" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u)
[[ -n "$options" ]] || fail "--help lists no options"
for option in $options; do
    grep -qF -- "$option" <<<"$page" || fail "the manual page does not describe $option"
done

copyright="$root/usr/share/doc/pricewren/copyright"
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
changelog=$(gzip -dc "$root/usr/share/doc/pricewren/changelog.Debian.gz") ||
    fail "changelog.Debian.gz does not decompress"
head -1 <<<"$changelog" | grep -q "^pricewren ($deb_version) " ||
    fail "the changelog's latest entry is not $deb_version: $(head -1 <<<"$changelog")"

# Lintian-clean but for one tag: the package was never uploaded to Debian, so its first
# changelog entry closes no bug that asked for it.
lintian_out=$(lintian --suppress-tags initial-upload-closes-no-bugs "$deb" 2>&1 |
    grep -v 'running with root privileges' || true)
[[ -z "$lintian_out" ]] || fail "lintian: $lintian_out"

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
grep -q '用法:' "$work/usage.txt" || fail "an unknown option printed no usage"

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

# On a real X server (Xvfb), the dialog is a window of its own with that title, and it carries
# an icon (from the unpacked package's hicolor theme, which XDG_DATA_DIRS points at).
if command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null && command -v xprop >/dev/null
then
    HOME="$home" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb XDG_DATA_DIRS="$root/usr/share" \
        xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
            "$1" >"$2/xcb.log" 2>&1 &
            pid=$!
            for _ in $(seq 1 300); do
                window=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$3\"" | awk "{print \$1}" | head -1)
                if [[ -n "$window" ]]; then
                    icon=$(xprop -id "$window" _NET_WM_ICON 2>&1 | head -c 200)
                    kill $pid; wait $pid 2>/dev/null
                    [[ "$icon" == "_NET_WM_ICON(CARDINAL) = "* ]] && exit 0
                    echo "the window has no icon: $icon" >&2; exit 1
                fi
                kill -0 $pid 2>/dev/null || break
                sleep 0.1
            done
            kill $pid 2>/dev/null; cat "$2/xcb.log" >&2; exit 1' _ "$program" "$work" \
        "$dialog_caption" || fail "under Xvfb, no window titled $dialog_caption showed with an icon"
else
    echo "note: xvfb-run, xwininfo or xprop missing, the X11 start was not tried"
fi

echo "package $(basename "$deb"): $(dpkg-deb -f "$deb" Installed-Size) KiB installed, Depends: $depends"
echo "PASS"
