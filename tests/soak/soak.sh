#!/usr/bin/env bash
# The soak: ten minutes of simulated audio, streamed faster than real time, with
# a fault every few seconds from a seeded random timeline (the mixer stopping and
# coming back, reopens at other rates, restart requests, other block sizes and
# channel counts) and real clicks on random strips. Checks every buffer, the
# tone after every fault and every click, the process's memory from one stream
# minute to the next, and the clean exit. Runs inside the system tests' session.
set -uo pipefail

SOURCE_DIR=${SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
BUILD_DIR=${BUILD_DIR:-$SOURCE_DIR/build/windows}
# shellcheck source=tests/system/lib.sh
source "$SOURCE_DIR/tests/system/lib.sh"

SOAK_SEED=${SOAK_SEED:-4242}
SOAK_MINUTES=${SOAK_MINUTES:-10}
# Growth of the anonymous memory from the second stream minute to the last that
# still counts as noise: the stream's own buffers change size with every block
# size and channel count (up to 4 MiB for 4096 samples of 128 channels).
SOAK_MEMORY_SLACK_KB=${SOAK_MEMORY_SLACK_KB:-6144}

MIXER_TYPE=3
RATES=(8000 11025 16000 22050 32000 44100 48000 88200 96000 176400 192000)
BLOCKS=(32 64 100 128 256 441 480 512 1000 1024 2048 4096)
# At least the 28 channels that the last strip of the eight-strip layout needs.
CHANNEL_COUNTS=(28 28 30 34 34 40 48 64 96 128)

# Sets PICKED to one element of the array. RANDOM is only ever drawn in this
# shell, never in a subshell (which reseeds it), so a seed gives one timeline.
pick() {  # array-name
    local -n from=$1
    PICKED=${from[RANDOM % ${#from[@]}]}
}

# The timeline: one fault every 2 to 6 seconds of stream time. A reopen comes
# with a new block size and channel count half of the time, so that streams
# differ in shape; a stop holds until the program's poll has met the mixer
# away (see resume_noticed_stop).
make_timeline() {  # seconds
    local end=$1 tenths=20 words=() kind at rate
    while [ $((tenths + 20)) -lt $((end * 10)) ]; do
        at=$((tenths / 10)).$((tenths % 10))
        kind=$((RANDOM % 100))
        if [ $kind -lt 12 ]; then
            # One draw per stop, once its length, keeps the timeline of each seed.
            : $((RANDOM))
            words+=("stop@$at/$STOP_HELD_MS")
            STOPS=$((STOPS + 1))
        elif [ $kind -lt 45 ]; then
            if [ $((RANDOM % 2)) -eq 0 ]; then
                pick BLOCKS
                words+=("block@$at:$PICKED")
                pick CHANNEL_COUNTS
                words+=("channels@$at:$PICKED")
                SHAPES=$((SHAPES + 2))
            fi
            pick RATES
            rate=$PICKED
            [ $((RANDOM % 3)) -eq 0 ] && rate=$((8000 + RANDOM * 184001 / 32768))
            words+=("reopen@$at:$rate")
            REOPENS=$((REOPENS + 1))
        elif [ $kind -lt 65 ]; then
            words+=("restart@$at")
            RESTARTS=$((RESTARTS + 1))
        elif [ $kind -lt 82 ]; then
            pick BLOCKS
            words+=("block@$at:$PICKED")
            SHAPES=$((SHAPES + 1))
        else
            pick CHANNEL_COUNTS
            words+=("channels@$at:$PICKED")
            SHAPES=$((SHAPES + 1))
        fi
        tenths=$((tenths + 20 + RANDOM % 41))
    done
    TIMELINE="${words[*]}"
}

last_segment() {
    summary_lines segment | tail -1
}

stream_seconds() {
    local seconds
    seconds=$(summary_value stream-seconds)
    echo "${seconds%%.*}"
}

# The Unix process that runs the exe: Wine runs it in the process it started.
program_process() {
    local pid
    for pid in $PROGRAM_PID $(pgrep -f "PlaybackInOndalux.exe" 2>/dev/null); do
        if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q 'PlaybackInOndalux.exe'; then
            echo "$pid"
            return
        fi
    done
}

# Anonymous resident memory (heap, stacks, the tables) and the whole resident
# set, in KiB, as the kernel counts them for the process.
memory_kb() {  # field
    sed -n "s/^$1:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$PROCESS/status" 2>/dev/null
}

sample_memory() {  # minute
    MEMORY_ANON[$1]=$(memory_kb RssAnon)
    MEMORY_RSS[$1]=$(memory_kb VmRSS)
    note "minute $1: anonymous ${MEMORY_ANON[$1]} KiB, resident ${MEMORY_RSS[$1]} KiB" \
        "(stream: $(summary_value sample-rate) Hz, $(summary_value block-size) samples, $(summary_value channels) channels)"
}

stops_so_far() {
    call_log_lines '^mixer stopped' | wc -l
}

# Whether a poll of the program has failed since the mixer last stopped.
stop_noticed() {
    call_log_lines '^(mixer stopped|OLXR_IsParametersDirty -> -1)$' | tail -1 | grep -q '^OLXR_IsParametersDirty'
}

# Ends the stop under way once the program has noticed it, so that no stop
# passes unseen by the poll, however slow the machine.
resume_noticed_stop() {
    local stops
    stops=$(stops_so_far)
    if [ "$stops" -gt "$STOPS_RESUMED" ] && stop_noticed; then
        : >"$OUT/resume"
        STOPS_RESUMED=$stops
    fi
}

# Sets STRIP to a random strip other than the selected one, PAIR to its channels.
pick_other_strip() {
    STRIP=$((RANDOM % 7))
    [ $STRIP -ge "$SELECTED" ] && STRIP=$((STRIP + 1))
    PAIR=$(strip_pair "$MIXER_TYPE" "$STRIP")
}

# While the stream runs, clicks a random other strip and waits for the tone to
# move there. While the stream runs the layout is installed, so only a stop
# that begins after that check can put the banner under the click, which then
# rightly selects nothing: such a click is counted apart.
click_random_strip() {
    local stopsBefore deadline=$((SECONDS + 10)) strip pair
    stopsBefore=$(stops_so_far)
    [ "$(summary_value state)" = streaming ] || return 0
    pick_other_strip
    strip=$STRIP pair=$PAIR
    click "$(slot_center_x "$strip")" "$SLOT_CENTER_Y"
    while [ $SECONDS -lt $deadline ]; do
        if [[ $(last_segment) =~ \ tone\ $pair$ ]]; then
            SELECTED=$strip
            PAIRS+=("$pair")
            CLICKS_MOVED=$((CLICKS_MOVED + 1))
            return
        fi
        [ "$(summary_value state)" = complete ] && break
        resume_noticed_stop
        sleep 0.1
    done
    if [ "$(stops_so_far)" -ne "$stopsBefore" ]; then
        CLICKS_ON_BANNER=$((CLICKS_ON_BANNER + 1))
    elif [ "$(summary_value state)" != complete ]; then
        fail "a click on strip $strip did not move the tone to $pair (last segment: $(last_segment))"
    fi
}

# Samples the memory at every whole stream minute reached since the last sample.
sample_due_minutes() {
    while [ $NEXT_MINUTE -le "$SOAK_MINUTES" ] && [ "$(stream_seconds)" -ge $((NEXT_MINUTE * 60)) ] 2>/dev/null; do
        sample_memory $NEXT_MINUTE
        NEXT_MINUTE=$((NEXT_MINUTE + 1))
    done
}

# Clicks and memory samples until the stream has played the whole duration.
drive_stream() {
    local deadline=$((SECONDS + 420))
    NEXT_MINUTE=1
    while [ "$(summary_value state)" != complete ]; do
        if [ $SECONDS -ge $deadline ]; then
            fail "the stream did not complete (state $(summary_value state), $(summary_value stream-seconds) s)"
            return 1
        fi
        if ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
            fail "the program ended during the stream"
            return 1
        fi
        sample_due_minutes
        resume_noticed_stop
        click_random_strip
        sleep "0.$((RANDOM % 10))"
    done
    sample_due_minutes
    return 0
}

# Every buffer carried the tone, and on the pair of the strip selected last:
# the segments follow the clicks that moved the tone, in order, without a gap,
# whatever faults fell between them.
check_tone_throughout() {
    local expected="" first=0 i
    for i in "${!PAIRS[@]}"; do
        [ "$i" -gt 0 ] && [ "${PAIRS[$i]}" = "${PAIRS[$((i - 1))]}" ] && continue
        expected+="${PAIRS[$i]}"$'\n'
    done
    local actual="" line a b kind pair contiguous=1
    while read -r line; do
        [[ $line =~ ^buffers\ ([0-9]+)-([0-9]+)\ ([a-z-]+)\ ?(.*)$ ]] || continue
        a=${BASH_REMATCH[1]} b=${BASH_REMATCH[2]} kind=${BASH_REMATCH[3]} pair=${BASH_REMATCH[4]}
        [ "$a" -ne "$first" ] && contiguous=0
        first=$((b + 1))
        [ "$kind" = tone ] || fail "buffers $a-$b sounded '$kind', not the tone"
        actual+="$pair"$'\n'
    done <<<"$(summary_lines segment)"
    expect_eq "segments cover every buffer" "1 $(summary_value buffers-checked)" "$contiguous $first"
    if [ "$actual" = "$expected" ]; then
        pass "the tone's pairs follow the ${#PAIRS[@]} strips selected, in order"
    else
        fail "the tone's pairs do not follow the clicks: expected $(paste -sd' ' <<<"$expected"), heard $(paste -sd' ' <<<"$actual")"
    fi
}

# The simulator notes each stream event: every fault of the timeline was played.
check_every_fault_happened() {
    local events
    events=$(summary_lines event)
    expect_eq "streams opened (first, after each stop, after each reopen)" $((1 + STOPS + REOPENS)) \
        "$(grep -c ' open ' <<<"$events")"
    expect_eq "streams closed (at each stop and reopen)" $((STOPS + REOPENS)) "$(grep -c ' close$' <<<"$events")"
    expect_eq "restart requests (alone and in each reopen)" $((RESTARTS + REOPENS)) \
        "$(grep -c ' restart$' <<<"$events")"
    expect_eq "times the mixer stopped" "$STOPS" "$(stops_so_far)"
    expect_eq "stops that the program noticed before the mixer came back" "$STOPS" "$STOPS_RESUMED"
}

check_memory_flat() {
    local from=${MEMORY_ANON[2]:-} to=${MEMORY_ANON[$SOAK_MINUTES]:-}
    if [ -z "$from" ] || [ -z "$to" ]; then
        fail "memory was not sampled (minute 2: '$from', minute $SOAK_MINUTES: '$to')"
        return
    fi
    local growth=$((to - from))
    if [ $growth -le "$SOAK_MEMORY_SLACK_KB" ]; then
        pass "anonymous memory flat from minute 2 to $SOAK_MINUTES: $from -> $to KiB ($growth KiB)"
    else
        fail "anonymous memory grew by $growth KiB from minute 2 to $SOAK_MINUTES ($from -> $to KiB)"
    fi
}

report() {
    local opens
    opens=$(summary_lines event | grep -c ' open ')
    note "soak figures: seed $SOAK_SEED, $SOAK_MINUTES min of stream in $((SECONDS - STARTED)) s"
    note "  buffers checked: $(summary_value buffers-checked), violations: $(summary_value violations)"
    note "  faults: $STOPS stops, $REOPENS reopens, $RESTARTS restart requests, $SHAPES block/channel changes"
    note "  streams opened: $opens, callback starts: $(summary_value start-calls)"
    note "  clicks that moved the tone: $CLICKS_MOVED, clicks on the banner during a stop: $CLICKS_ON_BANNER"
    local minute anonymous="" resident=""
    for minute in $(seq "$SOAK_MINUTES"); do
        anonymous+=" ${MEMORY_ANON[$minute]:-?}"
        resident+=" ${MEMORY_RSS[$minute]:-?}"
    done
    note "  memory per stream minute, anonymous KiB:$anonymous"
    note "  memory per stream minute, resident KiB:$resident"
}

scenario_soak() {
    STOPS=0 REOPENS=0 RESTARTS=0 SHAPES=0 CLICKS_MOVED=0 CLICKS_ON_BANNER=0 SELECTED=0 STOPS_RESUMED=0
    PAIRS=("$(strip_pair "$MIXER_TYPE" 0)")
    declare -gA MEMORY_ANON=() MEMORY_RSS=()
    RANDOM=$SOAK_SEED
    make_timeline $((SOAK_MINUTES * 60))
    echo "$TIMELINE" >"$OUT/timeline.txt"
    export MIXER_SIM_TYPE=$MIXER_TYPE MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=$((SOAK_MINUTES * 60))
    export MIXER_SIM_TIMELINE=$TIMELINE

    STARTED=$SECONDS
    install_mixer sim "$SIM_LIBRARY"
    start_program
    local size
    size=$(wait_window 15000)
    [ -n "$size" ] || { fail "the main window did not appear"; return; }
    expect_eq "the client area at $PANEL_DPI DPI" "$PANEL_CLIENT" "$size"
    PROCESS=$(program_process)
    [ -n "$PROCESS" ] || { fail "no process runs the exe"; return; }
    # The library's first line gives the settings it loaded with, and ends with
    # the first one it could not read, the timeline's included.
    expect_match "timeline accepted: the library loaded with the soak's type and no configuration error" \
        "^loaded type=$MIXER_TYPE rate=[0-9]+ block=[0-9]+ channels=[0-9]+\$" "$(call_log_lines '^loaded ')"

    drive_stream
    expect_eq "violations in $(summary_value buffers-checked) buffers" 0 "$(summary_value violations)"
    check_tone_throughout
    check_memory_flat
    check_every_fault_happened
    expect_eq "the probe still finds the window" "count: 1" "$(probe count "$WINDOW_TITLE")"
    # The stream is over, so the last click shows on the screen only.
    pick_other_strip
    click "$(slot_center_x "$STRIP")" "$SLOT_CENTER_Y"
    wait_slot_color "$STRIP" "$COLOR_SELECTED" 5 && pass "a last click highlights strip $STRIP"
    report
    close_and_check
}

load_session || exit 1
begin_scenario soak
scenario_soak
end_scenario
