# The scenarios of the simulator as a kit for client developers, sourced by
# scenario.sh: the simulator's checks and verdict against a stand-in client
# that makes one mistake at a time, the smallest client with its own tone
# through the kit's registry scripts, and the verdict command.

SIM_CLIENT=$BUILD_DIR/tests/system/sim_client.exe
REFERENCE_CHECK=$BUILD_DIR/tests/system/reference_check.exe
SMALLEST_CLIENT=$BUILD_DIR/mixer-sim/smallest_client.exe
VERDICT_COMMAND=$BUILD_DIR/mixer-sim/verdict.exe
KIT_SOURCES=$SOURCE_DIR/mixer-sim/kit

# --- the record, as the client's input waits on it -------------------------

stream_complete() { mixer_in_state complete; }
verdict_failed() { tail -n 1 "$OUT/summary.txt" 2>/dev/null | grep -q '^result: fail: '; }
# Logged in, and the record as it stood then kept: its verdict is not yet due.
client_logged_in() {
    [ "$(summary_value logged-in)" = 1 ] && cp "$OUT/summary.txt" "$OUT/summary-while-logged-in.txt"
}

# Holds the client's standard input open until the condition holds or the
# time-out has passed; its end tells the client to stop.
hold_input_until() {  # condition timeout-seconds
    wait_until "$2" 0.1 "$1" || echo "kit: '$1' did not hold within $2 s" >&2
}

# How long a client may take to end once its input has ended: a client whose
# callback hangs ends only because the simulator gives its stream up.
CLIENT_END_SECONDS=20

# A console client under Wine, without a display (a crash then ends the
# process instead of opening Wine's crash dialog), stopped once the condition
# holds; a fresh record each time. A client that has not ended
# CLIENT_END_SECONDS after that is killed, and fails. Sets CLIENT_EXIT.
run_client() {  # condition timeout-seconds log command...
    local condition=$1 timeout=$2 log=$3
    shift 3
    rm -f "$OUT/summary.txt" "$OUT/calls.log"
    hold_input_until "$condition" "$timeout" 2>>"$log.wait" |
        timeout -k 5 $((timeout + CLIENT_END_SECONDS)) env -u DISPLAY wine "$@" >"$log" 2>&1
    CLIENT_EXIT=${PIPESTATUS[1]}
    [ -s "$log.wait" ] && fail "$(cat "$log.wait")"
    rm -f "$log.wait"
    if [ "$CLIENT_EXIT" -eq 124 ] || [ "$CLIENT_EXIT" -eq 137 ]; then
        fail "${log##*/}: the client did not end within $CLIENT_END_SECONDS s of its input's end, and was killed"
    fi
}

# --- the simulator's own checks ------------------------------------------------

# The stand-in client with one mistake (or none), until the stream is
# complete: the segments, the first violation (none when the text is empty),
# and the verdict.
check_simulator_with() {  # fault expected-segments expected-violation-text
    run_client stream_complete 30 "$OUT/client-$1.log" "$SIM_CLIENT" "$(windows_path "$SIM_LIBRARY")" "$1"
    cp "$OUT/summary.txt" "$OUT/summary-$1.txt" 2>/dev/null
    if [ -z "$3" ]; then
        expect_eq "$1: violations" 0 "$(summary_value violations)"
        expect_verdict pass
    else
        expect_match "$1: violations counted" '^[1-9][0-9]*$' "$(summary_value violations)"
        expect_match "$1: first violation" "$3" "$(summary_lines violation | head -1)"
        expect_verdict fail "violations, the first in "
    fi
    expect_eq "$1: segments" "$2" "$(summary_lines segment)"
}

# The faithful client passes with the tone on 0,1 across a restart; each
# mistake shows, as violations or, for a tone on the wrong strip, in the
# segments. Table entries one float step off the correctly rounded sine are
# what the program is promised, and pass, counted; two steps are not.
scenario_simulator_checks() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=1 MIXER_SIM_TIMELINE="restart@0.5"
    check_simulator_with none "buffers 0-93 tone 0,1" ""
    expect_eq "restart answered" "before-buffer 0 open 48000
before-buffer 47 restart
before-buffer 94 close" "$(summary_lines event)"
    expect_eq "none: no sample one ulp off" 0 "$(summary_value tone-samples-one-ulp-off)"
    check_simulator_with wrong-pair "buffers 0-93 tone 2,3" ""
    check_simulator_with one-channel "buffers 0-93 broken" "^buffer 0 channel 0 .*neither a copy"
    check_simulator_with float-copy "buffers 0-93 tone 0,1" "channel .*copy altered"
    # At 48 kHz the exact tone repeats every 2400 samples (220 cycles in 20
    # periods of a second), so buffer 75, from sample 38400 = 16 x 2400 on, is
    # the tone again when it starts at entry 0.
    check_simulator_with phase-reset "buffers 0-0 tone 0,1
buffers 1-74 broken
buffers 75-75 tone 0,1
buffers 76-93 broken" "^buffer 1 channel 0 sample 0 "
    check_simulator_with skip-channel "buffers 0-93 tone 0,1" \
        "^buffer 0 channel $(($(fact layout.2.input-channels) - 1)) .*left untouched"
    check_simulator_with double-gain "buffers 0-93 broken" "^buffer 0 channel 0 .*neither a copy"
    check_simulator_with no-output "buffers 0-93 broken" "^buffer 0 channel 0 .*left untouched"
    check_simulator_with one-ulp "buffers 0-93 tone 0,1" ""
    expect_match "one-ulp: the samples one ulp off counted" '^[1-9][0-9]*$' "$(summary_value tone-samples-one-ulp-off)"
    check_simulator_with two-ulps "buffers 0-93 broken" "^buffer 0 channel 0 sample 1 .*neither a copy"

    # The reference those checks rest on, built as the simulator builds it, is
    # the sines worked out with bc.
    local output code=0
    output=$(wine "$REFERENCE_CHECK" 2>&1 </dev/null) || code=$?
    expect_eq "the reference tone's entries as worked out with bc" 0 "$code"
    expect_match "the reference tone checked" '^reference: [1-9][0-9]* entries, 0 apart$' \
        "$(tr -d '\r' <<<"$output" | tail -n 1)"
}

# --- the protocol's mistakes -----------------------------------------------------

# The stand-in client with a mistake that the verdict must name: it runs until
# the verdict has failed, and never reads pass.
expect_client_fails() {  # fault condition reason-regex
    run_client "$2" 30 "$OUT/client-$1.log" "$SIM_CLIENT" "$(windows_path "$SIM_LIBRARY")" "$1"
    cp "$OUT/summary.txt" "$OUT/summary-$1.txt" 2>/dev/null
    expect_verdict fail "$3"
}

# Each broken client reads "result: fail" with its reason: a __cdecl
# callback, a channel written outside the pair, a callback that never
# returns, one that raises an exception, one that ends the mixer's thread, a
# restart never answered, and a client that logs in and never registers.
scenario_kit_broken_clients() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=1
    expect_client_fails cdecl stream_complete \
        'the callback left 16 of the 16 bytes of its arguments on the stack during AUDIO_CMD_OPEN: .*, and is __cdecl'
    expect_eq "cdecl: the stream went on, its stack put right" "buffers 0-93 tone 0,1" "$(summary_lines segment)"
    expect_client_fails outside-pair verdict_failed \
        'violations, the first in buffer 0 channel 2 sample 0: copy altered'
    MIXER_SIM_EXPECT=any expect_client_fails outside-pair verdict_failed \
        'violations, the first in buffer 0 channel 2 sample 0: copy altered outside the pair written'
    expect_client_fails hang verdict_failed \
        'the callback did not return within 100 buffer periods \(1067 ms\) during AUDIO_CMD_INPUT, buffer 10$'
    expect_client_fails crash verdict_failed \
        'the callback raised exception 0xC0000005 \(access violation\) at address .* during AUDIO_CMD_INPUT, buffer 10$'
    expect_client_fails exit-thread verdict_failed \
        'the stream thread ended inside the callback during AUDIO_CMD_INPUT, buffer 10 '
    MIXER_SIM_TIMELINE="restart@0.5" MIXER_SIM_START_WAIT_MS=1000 expect_client_fails no-restart verdict_failed \
        'the client did not call OLXR_AudioCallbackStart within 1000 ms of AUDIO_CMD_RESTART, before buffer 47$'
    expect_client_fails no-register client_logged_in \
        'no stream ran: the client logged in but never registered its callback$'
    expect_eq "no-register: the verdict while the client was logged in" "result: running" \
        "$(tail -n 1 "$OUT/summary-while-logged-in.txt" 2>/dev/null)"
}

# The verdict's other reasons, with the faithful stand-in client: a stream
# that ran without a buffer, a setting it could not read, and the mixer's
# return never answered by a client that does not poll.
scenario_kit_verdict_reasons() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=1
    MIXER_SIM_DURATION=0 expect_client_fails none stream_complete 'a stream ran but no buffer came back checked$'
    MIXER_SIM_EXPECT=tone:x:-6 expect_client_fails none stream_complete \
        'a setting could not be read: MIXER_SIM_EXPECT=tone:x:-6$'
    MIXER_SIM_TIMELINE="stop@0.5/300" MIXER_SIM_START_WAIT_MS=1000 expect_client_fails none verdict_failed \
        "the client did not call OLXR_AudioCallbackStart within 1000 ms of the mixer's return, before buffer 47$"
}

# --- the smallest client through the kit ---------------------------------------

KIT_FOLDER='Ondalux Simulator'

# The kit's files as a client developer unpacks them into C:\<KIT_FOLDER>:
# the library, the verdict command, and the registry scripts with the CR LF
# that cmd reads.
unpack_kit() {
    local folder=$WINEPREFIX/drive_c/$KIT_FOLDER script
    rm -rf "$folder"
    mkdir -p "$folder"
    cp "$SIM_LIBRARY" "$VERDICT_COMMAND" "$folder/"
    for script in install.cmd uninstall.cmd; do
        sed 's/$/\r/' "$KIT_SOURCES/$script" >"$folder/$script"
    done
}

kit_script() {  # install | uninstall: its exit code
    local code=0
    wine cmd /c "C:\\$KIT_FOLDER\\$1.cmd" >>"$OUT/kit-scripts.log" 2>&1 </dev/null || code=$?
    echo "$code"
}

# The uninstall entry's value in the view (reg's option; empty for the default).
entry_in_view() {  # view-option
    wine reg query "$UNINSTALL_KEY" /v "$UNINSTALL_VALUE" ${1:+"$1"} 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$UNINSTALL_VALUE *REG_SZ *//p"
}

expect_entries() {  # what expected-value: in every view of the layout
    local view
    for view in "${REGISTRY_VIEWS[@]}"; do
        expect_eq "$1 (view ${view:-default})" "$2" "$(entry_in_view "$view")"
    done
}

verdict_command() {  # folder (Windows): the result its output gives, and its exit code
    local output code=0
    output=$(wine "$VERDICT_COMMAND" "$1" 2>&1 </dev/null) || code=$?
    echo "$(tr -d '\r' <<<"$output" | sed -nE 's/^(result: [a-z]+).*/\1/p') exit $code"
}

# The kit installs into a folder with a space in its name, in both registry
# views where there are two, and leaves another folder's entry alone. The
# smallest client finds the library through the entry and plays its own tone,
# 440 Hz at -12 dBFS, into P.IN2 across a restart request and a stop of the
# mixer: pass with its expectation, with the level and frequency measured,
# fail with the program's, pass with any; the verdict command exits 0 and 1
# for them. The kit uninstalls.
scenario_kit_smallest_client() {
    local value="C:\\$KIT_FOLDER\\uninstall.cmd"
    unpack_kit
    install_mixer other
    expect_eq "install.cmd refuses another folder's entry" 1 "$(kit_script install)"
    expect_eq "the other entry is kept" 'C:\other\uninst.exe' "$(entry_in_view "${INSTALLER_VIEW[@]}")"
    expect_eq "uninstall.cmd keeps another folder's entry" 0 "$(kit_script uninstall)"
    expect_eq "the other entry is still kept" 'C:\other\uninst.exe' "$(entry_in_view "${INSTALLER_VIEW[@]}")"
    uninstall_mixer
    expect_eq "install.cmd" 0 "$(kit_script install)"
    expect_entries "the entry names the kit's folder" "$value"

    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=3 MIXER_SIM_TIMELINE="restart@1 stop@2/1500" \
        MIXER_SIM_EXPECT=tone:440:-12
    run_client stream_complete 40 "$OUT/client-tone.log" "$SMALLEST_CLIENT"
    expect_eq "the client's exit code" 0 "$CLIENT_EXIT"
    check_segments "buffers 0-281 tone 2,3"
    expect_eq "measured" "buffers 0-281 channels 2,3 ($(strip_label 2 1)) frequency 440.00 Hz peak -12.00 dBFS rms -15.01 dBFS" \
        "$(summary_lines measured)"
    expect_eq "stream events: the restart answered, the mixer followed back" "before-buffer 0 open 48000
before-buffer 94 restart
before-buffer 188 close
before-buffer 188 open 48000
before-buffer 282 close" "$(summary_lines event)"
    expect_verdict pass
    expect_eq "the verdict command on a pass" "result: pass exit 0" "$(verdict_command "$(windows_path "$OUT")")"

    export MIXER_SIM_DURATION=1 MIXER_SIM_TIMELINE= MIXER_SIM_EXPECT=program
    run_client stream_complete 30 "$OUT/client-program.log" "$SMALLEST_CLIENT"
    expect_verdict fail "violations, the first in buffer 0 channel 2 .*; no buffer carried the expected tone$"
    expect_eq "the verdict command on a fail" "result: fail exit 1" "$(verdict_command "$(windows_path "$OUT")")"

    # The stated tolerances at their edges: a level 0.06 dB off and a
    # frequency 0.015 Hz off fail, 0.04 dB and 0.005 Hz pass.
    local expect
    for expect in tone:440:-12.06 tone:440.015:-12; do
        MIXER_SIM_EXPECT=$expect run_client stream_complete 30 "$OUT/client-$expect.log" "$SMALLEST_CLIENT"
        expect_verdict fail "violations, the first in buffer [01] channel 2 "
    done
    MIXER_SIM_EXPECT=tone:440.005:-12.04 run_client stream_complete 30 "$OUT/client-near.log" "$SMALLEST_CLIENT"
    expect_verdict pass

    export MIXER_SIM_EXPECT=any
    run_client stream_complete 30 "$OUT/client-any.log" "$SMALLEST_CLIENT"
    expect_eq "segments of any signal" "buffers 0-93 written 2,3" "$(summary_lines segment)"
    expect_eq "measured, channel by channel" \
        "buffers 0-93 channel 2 ($(strip_label 2 1)) frequency 440.00 Hz peak -12.00 dBFS rms -15.01 dBFS
buffers 0-93 channel 3 frequency 440.00 Hz peak -12.00 dBFS rms -15.01 dBFS" "$(summary_lines measured)"
    expect_verdict pass

    expect_eq "uninstall.cmd" 0 "$(kit_script uninstall)"
    expect_entries "no entry after uninstall.cmd" ""
}
