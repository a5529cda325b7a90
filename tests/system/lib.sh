# Shared by the system scenarios and scripts/demo: one private Wine prefix and
# one virtual display per run, the simulated mixer's install, the program's
# start and end, the probe, screenshots and pixels, and the checks.
# Source it with SOURCE_DIR and BUILD_DIR (the windows build) set, and
# SYSTEM_LAYOUT for the Windows the session stands for:
#   win32 (the default): a 32-bit prefix, with one registry view;
#   wow64: a 64-bit prefix, where the 32-bit exe runs under WOW64 and reads
#          the 32-bit registry view (WOW6432Node), where a 32-bit installer
#          writes, unless it asks for the native view.

: "${SOURCE_DIR:?}" "${BUILD_DIR:?}"
SYSTEM_LAYOUT=${SYSTEM_LAYOUT:-win32}
case $SYSTEM_LAYOUT in
win32)
    SESSION_DIR=${SESSION_DIR:-$BUILD_DIR/system-session}
    export WINEARCH=win32
    INSTALLER_VIEW=()           # the one view
    REGISTRY_VIEWS=("")
    ;;
wow64)
    SESSION_DIR=${SESSION_DIR:-$BUILD_DIR/system-session-wow64}
    export WINEARCH=win64
    INSTALLER_VIEW=(/reg:32)    # where a 32-bit installer writes
    REGISTRY_VIEWS=(/reg:32 /reg:64)
    ;;
*)
    echo "unknown SYSTEM_LAYOUT '$SYSTEM_LAYOUT' (win32 or wow64)" >&2
    exit 2
    ;;
esac
EXE=$BUILD_DIR/PlaybackInOndalux.exe
PROBE=$BUILD_DIR/tests/system/probe.exe
WINDOW_TITLE='Harlune-Audio Playback in Ondalux - Example -'
UNINSTALL_KEY='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Harlune:Ondalux {5E2C08B9-4471-2093}'

export WINEPREFIX=$SESSION_DIR/wine-prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Unix file names and the arguments handed to wine are UTF-8 whatever the
# caller's locale; the prefix's ANSI code page is then 1252.
export LC_ALL=C.UTF-8

# The colours of the panel, as imagemagick names pixels.
COLOR_STRIP='srgb(10,120,150)'
COLOR_SELECTED='srgb(100,240,240)'
COLOR_FRAME='srgb(5,5,30)'
COLOR_BLACK='srgb(0,0,0)'

failures=0

note() { printf '%s\n' "$*"; }
fail() {
    printf 'FAIL: %s\n' "$*"
    failures=$((failures + 1))
}
pass() { printf 'ok: %s\n' "$*"; }

expect_eq() {  # what expected actual
    if [ "$2" = "$3" ]; then pass "$1: $3"; else fail "$1: expected '$2', got '$3'"; fi
}

expect_match() {  # what regex actual
    if [[ $3 =~ $2 ]]; then pass "$1"; else fail "$1: '$3' does not match /$2/"; fi
}

# --- the session: display and prefix --------------------------------------

# Starts Xvfb on the first display number that is free and stays ours. Two
# sessions starting at once can both see a number free; the Xvfb that loses
# exits (or the lock names the other), and the next number is tried.
start_display() {
    local n pid tries
    for n in $(seq 90 250); do
        if [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; then
            continue
        fi
        setsid Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$SESSION_DIR/xvfb.log" 2>&1 </dev/null &
        pid=$!
        for tries in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            if [ "$(tr -d ' \n' 2>/dev/null </tmp/.X$n-lock)" = "$pid" ] &&
                xdpyinfo -display ":$n" >/dev/null 2>&1; then
                echo "$pid" >"$SESSION_DIR/xvfb.pid"
                STARTED_DISPLAY=:$n
                return 0
            fi
            sleep 0.1
        done
        kill "$pid" >/dev/null 2>&1
    done
    echo "no X display could be started (see $SESSION_DIR/xvfb.log)" >&2
    return 1
}

# Starts Xvfb on a free display (or takes SYSTEM_TEST_DISPLAY / the display
# given as $1) and makes a fresh prefix of the layout; records both in SESSION_DIR.
prepare_session() {
    local display=${1:-${SYSTEM_TEST_DISPLAY:-}}
    finish_session
    mkdir -p "$SESSION_DIR"
    if [ -z "$display" ]; then
        start_display || return 1
        display=$STARTED_DISPLAY
    fi
    echo "$display" >"$SESSION_DIR/display"
    export DISPLAY=$display
    rm -rf "$WINEPREFIX"
    wineboot -i >"$SESSION_DIR/wineboot.log" 2>&1 </dev/null
    wineserver -w
}

finish_session() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -f "$SESSION_DIR/xvfb.pid" ]; then
        kill "$(cat "$SESSION_DIR/xvfb.pid")" >/dev/null 2>&1 || true
        rm -f "$SESSION_DIR/xvfb.pid"
    fi
    rm -f "$SESSION_DIR/display"
}

load_session() {
    if [ ! -f "$SESSION_DIR/display" ] || [ ! -d "$WINEPREFIX" ]; then
        echo "no session: run the prepare step first" >&2
        return 1
    fi
    DISPLAY=$(cat "$SESSION_DIR/display")
    export DISPLAY
}

# --- one scenario ------------------------------------------------------------

# The prefix's display scale (LogPixels), read when its Wine server starts: every
# process of the prefix is ended with it. A scale other than 96 leaves a mark
# in the session, so that the next scenario can set 96 back after a scenario
# that ended before it could.
set_prefix_dpi() {  # dpi
    local key
    for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
        wine reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    done
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    if [ "$1" = 96 ]; then rm -f "$SESSION_DIR/prefix-dpi"; else echo "$1" >"$SESSION_DIR/prefix-dpi"; fi
}

# Gives the scenario a clean slate: no process of the prefix left, no
# install, the scale of 100 %, and an empty output directory in $OUT.
begin_scenario() {
    SCENARIO=$1
    OUT=$SESSION_DIR/scenarios/$SCENARIO
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    [ -f "$SESSION_DIR/prefix-dpi" ] && set_prefix_dpi 96
    rm -rf "$OUT"
    mkdir -p "$OUT"
    uninstall_mixer
    unset "${!MIXER_SIM_@}"
    export MIXER_SIM_OUTPUT_DIR
    MIXER_SIM_OUTPUT_DIR=$(windows_path "$OUT")
    note "== scenario $SCENARIO (output in $OUT)"
}

end_scenario() {
    wineserver -k >/dev/null 2>&1 || true
    if [ "$failures" -ne 0 ]; then
        note "== $SCENARIO: $failures check(s) failed"
        for file in "$OUT/summary.txt" "$OUT/calls.log"; do
            [ -f "$file" ] && { note "--- $file"; head -60 "$file"; }
        done
        return 1
    fi
    note "== $SCENARIO: all checks passed"
}

windows_path() {  # a Unix path as the Windows side sees it, through drive Z:
    local path=$1
    echo "Z:${path//\//\\}"
}

# Puts a library where the uninstall entry of the registry points: the
# directory C:\<name> (a relative path, with slashes), with the given file (or
# nothing) as OndaluxRemote.dll. The entry goes where a 32-bit installer writes
# it, or into the view given as reg's option (/reg:64: the native view).
install_mixer() {  # name [library-file [view-option]]
    local name=$1 library=${2:-} view=("${INSTALLER_VIEW[@]}")
    [ -n "${3:-}" ] && view=("$3")
    local directory=$WINEPREFIX/drive_c/$name
    rm -rf "$directory"
    mkdir -p "$directory"
    [ -n "$library" ] && cp "$library" "$directory/OndaluxRemote.dll"
    wine reg add "$UNINSTALL_KEY" /v UninstallString /t REG_SZ /d "C:\\${name//\//\\}\\uninst.exe" /f "${view[@]}" \
        >/dev/null 2>&1
}

uninstall_mixer() {
    local view
    for view in "${REGISTRY_VIEWS[@]}"; do
        wine reg delete "$UNINSTALL_KEY" /f ${view:+"$view"} >/dev/null 2>&1 || true
    done
}

SIM_LIBRARY=$BUILD_DIR/mixer-sim/OndaluxRemote.dll
SIM_LIBRARY_NO_UNREGISTER=$BUILD_DIR/mixer-sim-no-unregister/OndaluxRemote.dll
SIM_LIBRARY_WITH_HELPER=$BUILD_DIR/mixer-sim-with-helper/OndaluxRemote.dll
SIM_HELPER=$BUILD_DIR/mixer-sim-with-helper/OndaluxSimHelper.dll
PLANTED_DLL=$BUILD_DIR/tests/system/planted.dll

# PROGRAM_DLL_OVERRIDES, when set, replaces WINEDLLOVERRIDES for the program
# alone (not for the probe).
start_program() {
    WINEDLLOVERRIDES=${PROGRAM_DLL_OVERRIDES:-$WINEDLLOVERRIDES} wine "$EXE" >"$OUT/program.log" 2>&1 </dev/null &
    PROGRAM_PID=$!
}

# Waits for the program to end and sets PROGRAM_EXIT to its exit code, or to
# "running" after the time-out (the program is then left to end_scenario).
wait_program() {  # timeout-seconds
    local deadline=$((SECONDS + $1))
    PROGRAM_EXIT=running
    while kill -0 "$PROGRAM_PID" 2>/dev/null; do
        [ $SECONDS -ge $deadline ] && return
        sleep 0.1
    done
    PROGRAM_EXIT=0
    wait "$PROGRAM_PID" || PROGRAM_EXIT=$?
}

# Installs the simulated mixer (in C:\sim, or as install_mixer's arguments
# say), starts the program with the MIXER_SIM_* settings exported by the
# caller, and waits for the main window; sets CLIENT_W and CLIENT_H to its
# client size.
start_with_mixer() {  # [install_mixer arguments]
    if [ $# -gt 0 ]; then install_mixer "$@"; else install_mixer sim "$SIM_LIBRARY"; fi
    start_program
    local size
    size=$(wait_window 15000)
    if [ -z "$size" ]; then
        fail "the main window did not appear"
        return 1
    fi
    read -r CLIENT_W CLIENT_H <<<"$size"
    pass "main window up, client area ${CLIENT_W}x${CLIENT_H}"
}

probe() {
    wine "$PROBE" "$@" 2>>"$OUT/probe.log" | tr -d '\r'
}

# Prints the client size "W H" once the main window is up.
wait_window() {  # timeout-ms
    probe window "$WINDOW_TITLE" "$1" | sed -n 's/^client: //p'
}

# --- the simulated mixer's record ---------------------------------------------

summary_value() {  # key
    [ -f "$OUT/summary.txt" ] && sed -n "s/^$1: //p" "$OUT/summary.txt" | head -1
}

summary_lines() {  # key
    [ -f "$OUT/summary.txt" ] && sed -n "s/^$1: //p" "$OUT/summary.txt"
}

wait_state() {  # state timeout-seconds
    local deadline=$((SECONDS + $2))
    while [ "$(summary_value state)" != "$1" ]; do
        if [ $SECONDS -ge $deadline ]; then
            fail "the mixer did not reach state '$1' (it is '$(summary_value state)')"
            return 1
        fi
        sleep 0.1
    done
}

wait_buffers() {  # count timeout-seconds
    local deadline=$((SECONDS + $2))
    while [ "$(summary_value buffers-checked)" -lt "$1" ] 2>/dev/null || [ -z "$(summary_value buffers-checked)" ]; do
        if [ $SECONDS -ge $deadline ]; then
            fail "fewer than $1 buffers came back"
            return 1
        fi
        sleep 0.1
    done
}

call_log_lines() {  # regex: the matching lines of the call log, without the time
    [ -f "$OUT/calls.log" ] && sed -E 's/^ *[0-9.]+ //' "$OUT/calls.log" | grep -E "$1"
}

# The order in which the given calls first appear, e.g. "OLXR_Logout OLXR_AudioCallbackUnregister".
call_order() {
    [ -f "$OUT/calls.log" ] && sed -E 's/^ *[0-9.]+ //' "$OUT/calls.log" | awk '{print $1}' |
        grep -E "^($(tr ' ' '|' <<<"$*"))$" | awk '!seen[$0]++' | paste -sd' ' -
}

# --- what the user sees ------------------------------------------------------

window_id() {
    xdotool search --name "^${WINDOW_TITLE}\$" 2>/dev/null | head -1
}

screenshot() {  # file
    local id
    id=$(window_id)
    [ -n "$id" ] && import -window "$id" "$1" 2>>"$OUT/probe.log"
}

pixel() {  # file x y
    convert "$1" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null
}

count_color() {  # file x y w h color(#RRGGBB)
    convert "$1" -crop "$4x$5+$2+$3" +repage txt:- 2>/dev/null | grep -ci " $6 " || true
}

click() {  # x y
    xdotool mousemove --window "$(window_id)" "$1" "$2" click 1
}

# The panel's geometry for a client width at the prefix's scale (PANEL_DPI):
# slot i spans [slot_left, slot_left + slot_width - gap], every length of 100 %
# scaled as the program scales it (MulDiv rounds half up for these).
PANEL_DPI=96
scaled() { echo $((($1 * PANEL_DPI + 48) / 96)); }
slot_width() { echo $(((CLIENT_W - 2 * $(scaled 10)) / 8)); }
slot_left() { echo $(($(scaled 10) + $1 * $(slot_width))); }
slot_center_x() { echo $(($(slot_left "$1") + ($(slot_width) - $(scaled 10)) / 2)); }
SLOT_CENTER_Y=35

# Polls screenshots until the colour inside slot 0's corner is the given one.
wait_slot_color() {  # slot color timeout-seconds
    local deadline=$((SECONDS + $3)) shot=$OUT/poll.png x y
    x=$(($(slot_left "$1") + $(scaled 4)))
    y=$(scaled 14)
    while true; do
        screenshot "$shot"
        [ "$(pixel "$shot" "$x" "$y")" = "$2" ] && return 0
        if [ $SECONDS -ge $deadline ]; then
            fail "slot $1 did not turn $2 (it is $(pixel "$shot" "$x" "$y"))"
            return 1
        fi
        sleep 0.2
    done
}

# Checks one screenshot of the panel: the fill of every slot (selected,
# strip, frame for empty, or banner), the gaps, the status box and its text.
check_panel() {  # file expectation...: "banner" or one of S/T/E per slot
    local file=$1 expected=$2 i x color gap
    expect_eq "background above the row" "$COLOR_BLACK" "$(pixel "$file" 3 3)"
    expect_eq "status box fill" "$COLOR_FRAME" "$(pixel "$file" 15 95)"
    local grey
    grey=$(count_color "$file" 10 90 $((CLIENT_W - 20)) $((CLIENT_H - 110)) '#C8C8C8')
    if [ "${grey:-0}" -gt 20 ]; then pass "status text drawn in light grey ($grey pixels)"; else fail "no status text ($grey grey pixels)"; fi
    if [ "$expected" = banner ]; then
        for x in 14 $(slot_center_x 3) $((CLIENT_W - 14)); do
            expect_eq "banner fill at x=$x" "$COLOR_STRIP" "$(pixel "$file" "$x" 14)"
        done
        expect_eq "banner covers the gap after slot 0" "$COLOR_STRIP" "$(pixel "$file" $(($(slot_left 1) - 5)) 14)"
        local text
        text=$(count_color "$file" 10 10 $((CLIENT_W - 20)) 50 '#000000')
        if [ "${text:-0}" -gt 100 ]; then pass "banner text drawn ($text black pixels)"; else fail "no banner text ($text black pixels)"; fi
        return
    fi
    for i in 0 1 2 3 4 5 6 7; do
        case ${expected:$i:1} in
        S) color=$COLOR_SELECTED ;;
        T) color=$COLOR_STRIP ;;
        E) color=$COLOR_FRAME ;;
        esac
        x=$(($(slot_left "$i") + 4))
        expect_eq "slot $i fill" "$color" "$(pixel "$file" "$x" 14)"
        local label
        label=$(count_color "$file" "$(($(slot_left "$i") + 2))" 12 "$(($(slot_width) - 14))" 46 '#000000')
        if [ "${expected:$i:1}" = E ]; then
            expect_eq "slot $i has no label" 0 "${label:-0}"
        elif [ "${label:-0}" -gt 20 ]; then
            pass "slot $i label drawn ($label black pixels)"
        else
            fail "slot $i label missing ($label black pixels)"
        fi
    done
    gap=$(($(slot_left 1) - 5))
    expect_eq "gap between slots 0 and 1" "$COLOR_BLACK" "$(pixel "$file" "$gap" 35)"
}

# Closes the main window as the user would and checks the orderly end: exit
# code 0, logout before unregistration, the stream closed, the verdict pass.
close_and_check() {
    probe close "$WINDOW_TITLE" >/dev/null
    wait_program 20
    expect_eq "exit code after closing the window" 0 "$PROGRAM_EXIT"
    expect_eq "logout comes before unregistration" "OLXR_Logout OLXR_AudioCallbackUnregister" \
        "$(call_order OLXR_Logout OLXR_AudioCallbackUnregister)"
    expect_eq "mixer record after the client left" unregistered "$(summary_value state)"
    expect_verdict pass
}

# The simulated mixer's verdict, the summary's last line: "result: pass", or
# "result: fail: " with its reasons, which the regex must find. A summary
# that is missing or unreadable fails either way.
expect_verdict() {  # pass | fail reason-regex
    local result
    result=$(tail -n 1 "$OUT/summary.txt" 2>/dev/null)
    if [ "$1" = pass ]; then
        expect_eq "the simulator's verdict" "result: pass" "$result"
    else
        expect_match "the simulator's verdict: fail, $2" "^result: fail: .*$2" "$result"
    fi
}

# The tone's whole record: no violation, and the given segments exactly.
check_segments() {  # expected segments, one per line
    expect_eq "violations" 0 "$(summary_value violations)"
    expect_eq "segments" "$1" "$(summary_lines segment)"
}
