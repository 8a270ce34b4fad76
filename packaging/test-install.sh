#!/bin/sh
# Installs the build into a temporary prefix and checks the installed tree:
# every file in place, manual pages that parse, valid desktop entries and
# AppStream metadata, a launcher that sets up a fake home without ever
# emptying a file there, and programs that start with no file of the source
# or build tree.
#
#   test-install.sh BUILD_DIR SOURCE_DIR "APP_ID;..."
set -eu

build=$(cd "$1" && pwd -P)
source=$(cd "$2" && pwd -P)
apps=$(printf '%s' "$3" | tr ';' ' ')
work=$(mktemp -d "${TMPDIR:-/tmp}/qvox-install.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
prefix=$work/prefix
checks=0

fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
ok() { checks=$((checks + 1)); printf 'ok - %s\n' "$*"; }
need() { command -v "$1" >/dev/null 2>&1 || fail "$1 is needed (tools/setup installs it)"; }
for tool in cmake groff desktop-file-validate appstreamcli readelf ldd timeout gzip; do need "$tool"; done

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log" >&2; fail "cmake --install"; }
ok "installed into a temporary prefix"

# --- files in place
for program in q_vox q_vox_results q_vox_workbench q-vox-launch; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program missing or not executable"
done
cmp -s "$prefix/share/q-vox/q_vox_res/english10k.txt" "$source/data/q_vox_res/english10k.txt" \
    || fail "the installed word file differs from data/q_vox_res/english10k.txt"
for file in copyright changelog.Debian.gz; do
    [ -s "$prefix/share/doc/q-vox/$file" ] || fail "share/doc/q-vox/$file missing"
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$prefix/share/doc/q-vox/copyright" || fail "copyright is not in the machine-readable format"
ok "programs, word file and documents in place"

png_size() { # width and height from the PNG header
    od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'
}
for app in $apps; do
    for size in 16 22 24 32 48 64 128 256; do
        icon=$prefix/share/icons/hicolor/${size}x$size/apps/$app.png
        [ -s "$icon" ] || fail "icon $icon missing"
        [ "$(png_size "$icon")" = "${size}x$size" ] || fail "$icon is $(png_size "$icon")"
    done
    svg=$prefix/share/icons/hicolor/scalable/apps/$app.svg
    grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "$svg is no SVG"
    desktop=$prefix/share/applications/$app.desktop
    metainfo=$prefix/share/metainfo/$app.metainfo.xml
    desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
    appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 \
        || { cat "$work/appstream.log" >&2; fail "appstreamcli validate $metainfo"; }
    grep -qx "Icon=$app" "$desktop" || fail "$desktop does not name the icon $app"
    grep -q "<id>$app</id>" "$metainfo" || fail "$metainfo has another id than $app"
    grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" \
        || fail "$metainfo does not launch $app.desktop"
    command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$prefix/bin/$command" ] || fail "$desktop starts $command, which is not installed"
    ok "$app: icons 16..256 and scalable, desktop entry and metainfo valid"
done

for icon in "$prefix"/share/icons/hicolor/*/apps/*; do
    name=$(basename "$icon")
    case " $apps " in *" ${name%.*} "*) ;; *) fail "icon $icon has no menu entry" ;; esac
done

# --- manual pages: they parse without a warning and name this prefix's files
pages="q_vox q-vox-launch q_vox_results"
[ ! -e "$prefix/bin/q_vox_server" ] || pages="$pages q_vox_server"
for page in $pages; do
    file=$prefix/share/man/man1/$page.1.gz
    [ -s "$file" ] || fail "manual page $page(1) missing"
    gzip -dc "$file" >"$work/$page.1"
done
for page in $pages; do
    [ "$page" = q-vox-launch ] && continue
    (cd "$prefix/share/man" && groff -man -z -ww -Tutf8 "$work/$page.1") >"$work/groff.log" 2>&1
    [ ! -s "$work/groff.log" ] || { cat "$work/groff.log" >&2; fail "groff warns about $page(1)"; }
done
if [ -e "$prefix/bin/q_vox_server" ]; then
    unit=$prefix/lib/systemd/system/q-vox-server.service
    grep -qx "ExecStart=$prefix/bin/q_vox_server /var/lib/q-vox-server --listen 127.0.0.1:8080" "$unit" \
        || fail "the server's systemd unit does not start the installed q_vox_server"
    ok "the server's systemd unit is installed"
    if [ -d "$prefix/share/q-vox/web" ]; then
        for page in take/index.html take/app.js take/test.js lib/api.js lib/messages/en.json; do
            [ -f "$prefix/share/q-vox/web/$page" ] || fail "the installed page lacks web/$page"
        done
        ok "the installed pages have their folders, modules and message files"
        mkdir "$work/served"
        timeout 3 "$prefix/bin/q_vox_server" "$work/served" --listen 127.0.0.1:0 >"$work/server.log" 2>&1 || true
        grep -q 'open http://127.0.0.1:' "$work/server.log" \
            || { cat "$work/server.log" >&2; fail "the installed q_vox_server does not start"; }
        [ -e "$work/served/q_vox_dat.txt" ] || fail "the installed q_vox_server did not create q_vox_dat.txt"
        ok "the installed q_vox_server starts with its page and word file"
    fi
fi
grep -qx '.so man1/q_vox.1' "$work/q-vox-launch.1" || fail "q-vox-launch(1) does not lead to q_vox(1)"
grep -qF "$prefix/share/q-vox/q_vox_res" "$work/q_vox.1" \
    || fail "q_vox(1) does not name the installed word file folder"
ok "manual pages: $pages"

# --- nothing points back into the source or build tree
for program in "$prefix"/bin/q_vox*; do
    case $program in *.sh|*launch) continue ;; esac
    if readelf -d "$program" | grep -E 'RPATH|RUNPATH' | grep -qE "$build|$source"; then
        fail "$program keeps a run path into the build tree"
    fi
    if ldd "$program" | grep -q 'not found'; then
        ldd "$program" >&2
        fail "$program misses a library"
    fi
done
if grep -rlIF -e "$build" -e "$source" "$prefix" >"$work/refs" 2>/dev/null; then
    cat "$work/refs" >&2
    fail "installed text files name the build or source tree"
fi
ok "no run path or text file points into the source or build tree"

# --- the launcher, in fake homes
run_launcher() { # HOME [ARGUMENT]; the program must still be running after 3 s
    launch_home=$1
    shift
    status=0
    env HOME="$launch_home" QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/q-vox-launch" "$@" \
        >"$work/launch.log" 2>&1 || status=$?
    if [ "$status" -ne 124 ]; then
        cat "$work/launch.log" >&2
        fail "q-vox-launch $* ended with status $status instead of running"
    fi
}
home=$work/home
mkdir -p "$home"
cd "$work"
run_launcher "$home"
folder=$home/Q_Vox
[ -L "$folder/q_vox_res" ] || fail "q_vox_res is no link"
[ "$(cd "$folder/q_vox_res" && pwd -P)" = "$(cd "$prefix/share/q-vox/q_vox_res" && pwd -P)" ] \
    || fail "q_vox_res does not lead to the installed word file folder"
for name in q_vox_dat.txt q_vox_items.csv; do
    if [ ! -f "$folder/$name" ] || [ -s "$folder/$name" ]; then fail "$name is not an empty file"; fi
done
ok "first start sets up ~/Q_Vox: link to the word files, empty results file and item log; q_vox runs"

printf 'Kept Record: 100: 50: English 10K 1 1 1 1 0: 1 \r\n' >"$folder/q_vox_dat.txt"
printf 'finished_utc,identity\r\n' >"$folder/q_vox_items.csv"
cp "$folder/q_vox_dat.txt" "$work/dat.before"
cp "$folder/q_vox_items.csv" "$work/items.before"
rm "$folder/q_vox_res"
ln -s "$work/gone" "$folder/q_vox_res"
run_launcher "$home"
cmp -s "$folder/q_vox_dat.txt" "$work/dat.before" || fail "the results file was changed"
cmp -s "$folder/q_vox_items.csv" "$work/items.before" || fail "the item log was changed"
[ -e "$folder/q_vox_res/english10k.txt" ] || fail "a dangling q_vox_res link was not renewed"
ok "a later start keeps the results file and item log as they are and renews a dangling link"

other=$work/other
mkdir -p "$other/Q_Vox/q_vox_res"
cp "$source/data/q_vox_res/english10k.txt" "$other/Q_Vox/q_vox_res/"
ln -s "$work/share-not-mounted/q_vox_dat.txt" "$other/Q_Vox/q_vox_dat.txt"
run_launcher "$other"
[ ! -L "$other/Q_Vox/q_vox_res" ] || fail "the user's own q_vox_res folder was replaced"
[ ! -e "$work/share-not-mounted" ] || fail "a file was created through a dangling link"
[ -L "$other/Q_Vox/q_vox_dat.txt" ] || fail "the user's link q_vox_dat.txt was replaced"
ok "the user's own word file folder and links are left alone"

# Two starts at once (a double click), 50 times, each pair in a fresh home.
# A stand-in test program ends at once, so only the set-up is timed.
pairs=$work/pairs
mkdir -p "$pairs/bin" "$pairs/share/q-vox"
cp "$prefix/bin/q-vox-launch" "$pairs/bin/"
printf '#!/bin/sh\nexit 0\n' >"$pairs/bin/q_vox"
chmod +x "$pairs/bin/q_vox"
cp -R "$prefix/share/q-vox/q_vox_res" "$pairs/share/q-vox/"
before=$(ls -A "$pairs/share/q-vox/q_vox_res")
i=0
while [ $i -lt 50 ]; do
    i=$((i + 1))
    mkdir "$pairs/home$i"
    HOME=$pairs/home$i "$pairs/bin/q-vox-launch" >"$pairs/a$i.log" 2>&1 &
    first=$!
    HOME=$pairs/home$i "$pairs/bin/q-vox-launch" >"$pairs/b$i.log" 2>&1 &
    second=$!
    wait $first || { cat "$pairs/a$i.log" >&2; fail "pair $i: the first start failed"; }
    wait $second || { cat "$pairs/b$i.log" >&2; fail "pair $i: the second start failed"; }
    [ -e "$pairs/home$i/Q_Vox/q_vox_res/english10k.txt" ] || fail "pair $i: q_vox_res does not lead to the word file"
    [ "$(ls -A "$pairs/home$i/Q_Vox")" = "$(printf 'q_vox_dat.txt\nq_vox_items.csv\nq_vox_res')" ] \
        || fail "pair $i left $(ls -A "$pairs/home$i/Q_Vox" | tr '\n' ' ')"
done
[ "$(ls -A "$pairs/share/q-vox/q_vox_res")" = "$before" ] || fail "a start put something into the word file folder"
ok "50 pairs of starts at once each set up their home, and the word file folder stays as installed"

status=0
HOME=$home "$prefix/bin/q-vox-launch" --bogus >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "wrong usage gives status $status, not 2"
status=0
env -u HOME "$prefix/bin/q-vox-launch" >"$work/nohome.log" 2>&1 || status=$?
if [ "$status" -ne 1 ] || ! grep -q 'HOME is not set' "$work/nohome.log"; then
    fail "without HOME the launcher gave status $status"
fi
ok "wrong usage and a missing HOME are reported"

# --- the command line loads no widgets: they come with the window alone
for library in libQt6Widgets libQt6PrintSupport; do
    if readelf -d "$prefix/bin/q_vox_results" | grep NEEDED | grep -q "$library"; then
        fail "q_vox_results links $library"
    fi
    readelf -d "$prefix/bin/q_vox_workbench" | grep NEEDED | grep -q "$library" \
        || fail "q_vox_workbench does not link $library"
done
ok "q_vox_results links no Qt Widgets or Print Support; q_vox_workbench does"

# --- the plain-file commands start without Qt or libpq; their helper has both
helper=$prefix/libexec/q-vox/q_vox_results_full
[ -x "$helper" ] || fail "libexec/q-vox/q_vox_results_full missing or not executable"
if readelf -d "$prefix/bin/q_vox_results" | grep NEEDED | grep -Eq 'libQt6|libpq'; then
    fail "q_vox_results links Qt or libpq: $(readelf -d "$prefix/bin/q_vox_results" | grep NEEDED)"
fi
for library in libQt6Gui libpq; do
    readelf -d "$helper" | grep NEEDED | grep -q "$library" || fail "q_vox_results_full does not link $library"
done
ok "q_vox_results links neither Qt nor libpq; its helper q_vox_results_full links both"

# --- the results program, from the installed tree in the set-up folder
(cd "$folder" && "$prefix/bin/q_vox_results" --form 4711 --key) >"$work/form.txt" \
    || fail "q_vox_results --form in ~/Q_Vox"
[ "$(wc -l <"$work/form.txt")" -eq 120 ] || fail "the form has not 120 lines"
answers=$(awk '{ printf "%s", ($3 == "pseudo" ? "n" : "y") }' "$work/form.txt")
(cd "$folder" && "$prefix/bin/q_vox_results" --score 4711 --identity "Paper Taker" \
    --answers "$answers" --append q_vox_dat.txt) >/dev/null || fail "q_vox_results --score"
(cd "$folder" && "$prefix/bin/q_vox_results" --csv q_vox_dat.txt) >"$work/results.csv" \
    || fail "q_vox_results --csv"
grep -q '^q_vox_dat.txt,2,Paper Taker,5000,5000,' "$work/results.csv" \
    || { cat "$work/results.csv" >&2; fail "the scored paper form is not the second record"; }
ok "q_vox_results makes a form from the installed word file, scores it into the results file and reads it back"
(cd "$folder" && "$prefix/bin/q_vox_results" --form 4711 --pdf "$work/form.pdf") \
    || fail "q_vox_results --form --pdf through the installed helper"
[ "$(head -c 5 "$work/form.pdf")" = "%PDF-" ] || fail "--form --pdf wrote no PDF"
ok "q_vox_results --form --pdf is drawn by the installed helper"
run_launcher "$home" --results
ok "the results workbench starts through q-vox-launch --results"
status=0
(cd "$folder" && env QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/q_vox_results" q_vox_dat.txt) \
    >"$work/results-window.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$work/results-window.log" >&2; fail "q_vox_results FILE ended with $status"; }
ok "q_vox_results with a file and no option opens the results window"

printf '%d passed, 0 failed\n' "$checks"
