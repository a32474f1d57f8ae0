#!/bin/bash
# scripts/test stopped by a signal before its end ends every server its run
# started. A small copy of a checkout runs it: the script as it is, the
# fixture scripts as they are, and a suite of one shop test that waits, on
# the MariaDB fixture. The run is stopped as a terminal stops it (Ctrl+C: the
# interrupt to its whole process group; a hang-up) or as a scheduler does
# (SIGTERM to the script alone); the servers of its state folder are listed
# before and after. A run killed outright can stop nothing: the next run's
# start stops the server it left. Each case runs in a network namespace of
# its own (the fixture's port is fixed).
#   stopped_test_run.sh <checkout>
set -eu
checkout=$1
if [ "${STOPPED_RUN_ISOLATED:-}" != 1 ]; then
    for isolate in "unshare -n" "unshare -rn"; do
        if $isolate true 2>/dev/null; then
            exec env STOPPED_RUN_ISOLATED=1 $isolate bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
        fi
    done
    echo "stopped_test_run.sh: no network namespace of its own can be made here" >&2
    exit 1
fi

work=$(mktemp -d)
run=""
cleanup() {
    [ -z "$run" ] || kill -9 -- -"$run" 2>/dev/null || :
    for state in "$work"/*/build/tests/mariadb; do
        [ -d "$state" ] && bash "$checkout/tests/fixtures/mariadb.sh" stop "$state"
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The servers of a state folder: the processes whose command line names its
# data folder.
servers() {
    local pid
    for pid in $(pgrep -x mariadbd || :); do
        tr '\0' '\n' 2>/dev/null <"/proc/$pid/cmdline" | grep -qxF -- "--datadir=$1/data" && echo "$pid"
    done
    return 0
}

# A checkout with scripts/test, a setup with nothing to install and a suite
# of the MariaDB fixture and one test on it that waits until it is stopped.
make_checkout() {
    local root=$1
    mkdir -p "$root/scripts" "$root/tests/fixtures"
    cp "$checkout/scripts/test" "$root/scripts/test"
    cp "$checkout"/tests/fixtures/*.sh "$root/tests/fixtures/"
    printf '#!/bin/sh\n' >"$root/scripts/setup"
    chmod +x "$root/scripts/test" "$root/scripts/setup"
    cat >"$root/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(StoppedRun NONE)
enable_testing()
add_subdirectory(tests)
CMAKE
    cat >"$root/tests/CMakeLists.txt" <<'CMAKE'
set(MARIADB_STATE ${CMAKE_CURRENT_BINARY_DIR}/mariadb)
add_test(NAME MariaDBStart COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/mariadb.sh start ${MARIADB_STATE})
add_test(NAME MariaDBStop COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/mariadb.sh stop ${MARIADB_STATE})
set_tests_properties(MariaDBStart PROPERTIES FIXTURES_SETUP MariaDB TIMEOUT 120)
set_tests_properties(MariaDBStop PROPERTIES FIXTURES_CLEANUP MariaDB)
add_test(NAME Shop COMMAND sh -c "touch ${CMAKE_CURRENT_BINARY_DIR}/shop.running && exec sleep 600")
set_tests_properties(Shop PROPERTIES FIXTURES_REQUIRED MariaDB)
CMAKE
}

# Starts the copy's scripts/test in a process group of its own, as a
# terminal starts a command, and waits for its shop test to run.
start_run() {
    local root=$1
    # A background job of a shell without job control ignores the
    # interrupt, and a shell cannot trap what it was started ignoring: the
    # run gets the default a terminal gives it.
    setsid env --default-signal=INT,QUIT "$root/scripts/test" >"$root/run.log" 2>&1 </dev/null &
    run=$!
    SECONDS=0
    until [ -f "$root/build/tests/shop.running" ]; do
        if ! kill -0 "$run" 2>/dev/null || [ $SECONDS -ge 300 ]; then
            echo "the run did not reach its shop test:" >&2
            cat "$root/run.log" >&2
            exit 1
        fi
        sleep 0.2
    done
}

failed=0
# signal, sent to: the process group (a terminal) or the script alone;
# the exit status expected (none: killed outright, nothing can be stopped).
while read -r signal target expected; do
    root="$work/$signal-$target"
    make_checkout "$root"
    start_run "$root"
    state="$root/build/tests/mariadb"
    before=$(servers "$state")
    status=0
    if [ "$target" = group ]; then
        kill -s "$signal" -- -"$run"
    else
        kill -s "$signal" "$run"
    fi
    # A run that does not end on the signal is ended, and fails the case.
    SECONDS=0
    while kill -0 "$run" 2>/dev/null && [ "$(ps -o stat= -p "$run")" != Z ] && [ $SECONDS -lt 120 ]; do
        sleep 0.2
    done
    if [ $SECONDS -ge 120 ]; then
        echo "  FAILED: SIG$signal to the $target did not end the run within 120 s" >&2
        failed=1
        kill -9 "$run" 2>/dev/null || :
    fi
    wait "$run" || status=$?
    after=$(servers "$state")
    # What else of the run's process group is left: a test ctest left
    # running, the load watcher's pause. Signalled, each ends within moments.
    SECONDS=0
    while left=$(ps -o pid=,stat=,args= -g "$run" 2>/dev/null | awk '$2 !~ /^Z/' | tr -s ' \n' ' ') \
        && [ -n "$left" ] && [ $SECONDS -lt 10 ]; do
        sleep 0.2
    done
    kill -9 -- -"$run" 2>/dev/null || :
    run=""
    echo "SIG$signal to the $target: exit status $status; servers before: ${before:-none}; after: ${after:-none};" \
        "other processes of the run left: ${left:-none}"
    if [ -z "$before" ]; then
        echo "  FAILED: the run's server was not running" >&2
        failed=1
    fi
    if [ "$expected" != killed ]; then
        if [ "$status" -ne "$expected" ] || [ -n "$after" ] || [ -n "$left" ]; then
            echo "  FAILED: expected exit status $expected and no server or other process left" >&2
            cat "$root/run.log" >&2
            failed=1
        fi
        continue
    fi
    # Killed outright: the server stays until the next run's start stops it
    # and starts its own.
    if ! bash "$root/tests/fixtures/mariadb.sh" start "$state" >"$root/next.log" 2>&1; then
        echo "  FAILED: the next run's server did not start:" >&2
        cat "$root/next.log" >&2
        failed=1
    fi
    next=$(servers "$state")
    echo "  the next run's start: servers ${next:-none}"
    for pid in $before; do
        if kill -0 "$pid" 2>/dev/null; then
            echo "  FAILED: the server the killed run left ($pid) still runs" >&2
            failed=1
        fi
    done
    [ -n "$next" ] || failed=1
    bash "$root/tests/fixtures/mariadb.sh" stop "$state"
    if [ -n "$(servers "$state")" ]; then
        echo "  FAILED: the stop left a server" >&2
        failed=1
    fi
done <<'CASES'
INT group 130
INT script 130
TERM script 143
HUP script 129
HUP group 129
KILL group killed
CASES
exit $failed
