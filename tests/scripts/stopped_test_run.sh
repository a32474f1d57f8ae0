#!/bin/bash
# scripts/test stopped by a signal before its end leaves no process and no
# temporary folder of its run, whatever stage it was at. A small copy of a
# checkout runs it: the script as it is, the fixture scripts as they are,
# and at each stage a piece that waits until it is stopped: the set-up, a
# build step, a shop test on the MariaDB fixture, a test starting a Firebird
# server in a temporary folder. The run is stopped as a terminal stops it
# (Ctrl+C: the interrupt to its whole process group; a hang-up) or as a
# scheduler does (SIGTERM to the script alone); the processes carrying the
# run's mark and the run's temporary folders are listed after. A run killed
# outright can stop nothing: the next run's start stops the server it left.
# Each case runs in a network namespace of its own (the fixture's port is
# fixed).
#   stopped_test_run.sh <checkout>
set -eu
checkout=$1
source "$(dirname "$0")/shared.sh"

work=$(mktemp -d)
run=""
cleanup() {
    [ -z "$run" ] || kill -9 -- -"$run" 2>/dev/null || :
    kill -9 $(marked_pids "$work") 2>/dev/null || :
    for state in "$work"/*/build/tests/mariadb; do
        [ -d "$state" ] && bash "$checkout/tests/fixtures/mariadb.sh" stop "$state"
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The processes of a run whose temporary folders go under $1: those whose
# environment carries the mark of a run there.
marked_pids() {
    grep -lzE -- "^DIVIRAVE_TEST_RUN=$1/" /proc/[0-9]*/environ 2>/dev/null | cut -d / -f 3 || :
}
marked() {
    for pid in $(marked_pids "$1"); do
        ps -o pid=,args= -p "$pid" 2>/dev/null || :
    done | tr -s ' \n' ' '
}

# A checkout with scripts/test and the fixture scripts, where the stage
# `stage` does not end before it is stopped: the set-up, the build, the
# test on the MariaDB fixture, the test starting a Firebird server. Each
# writes the file "reached" in the copy when it has begun. The stages before
# it do nothing.
make_checkout() {
    local root=$1 stage=$2
    mkdir -p "$root/scripts" "$root/tests/fixtures" "$root/tmp"
    cp "$checkout/scripts/test" "$root/scripts/test"
    cp "$checkout"/tests/fixtures/*.sh "$root/tests/fixtures/"
    if [ "$stage" = setup ]; then
        printf '#!/bin/sh\nsleep 600 &\ntouch "%s/reached"\nwait\n' "$root" >"$root/scripts/setup"
    else
        printf '#!/bin/sh\n' >"$root/scripts/setup"
    fi
    chmod +x "$root/scripts/test" "$root/scripts/setup"
    cat >"$root/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(StoppedRun NONE)
enable_testing()
add_subdirectory(tests)
CMAKE
    [ "$stage" != build ] || echo 'add_custom_target(Slow ALL COMMAND sh -c "sleep 600 & touch ${PROJECT_SOURCE_DIR}/reached; wait" VERBATIM)' \
        >>"$root/CMakeLists.txt"
    local test="exec sleep 600"
    [ "$stage" != tests ] || test="touch \${PROJECT_SOURCE_DIR}/reached && exec sleep 600"
    cat >"$root/tests/CMakeLists.txt" <<CMAKE
set(MARIADB_STATE \${CMAKE_CURRENT_BINARY_DIR}/mariadb)
add_test(NAME MariaDBStart COMMAND bash \${CMAKE_CURRENT_SOURCE_DIR}/fixtures/mariadb.sh start \${MARIADB_STATE})
add_test(NAME MariaDBStop COMMAND bash \${CMAKE_CURRENT_SOURCE_DIR}/fixtures/mariadb.sh stop \${MARIADB_STATE})
set_tests_properties(MariaDBStart PROPERTIES FIXTURES_SETUP MariaDB TIMEOUT 120)
set_tests_properties(MariaDBStop PROPERTIES FIXTURES_CLEANUP MariaDB)
add_test(NAME Shop COMMAND sh -c "$test")
set_tests_properties(Shop PROPERTIES FIXTURES_REQUIRED MariaDB)
CMAKE
    # The server's start in a temporary folder of the test, as the test
    # programs start theirs, caught once its process is there.
    [ "$stage" != server ] || cat >>"$root/tests/CMakeLists.txt" <<'CMAKE'
add_test(NAME Server COMMAND sh -c "d=\$(mktemp -d) && { bash ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/firebird.sh start \$d/fb pw & } && until [ -s \$d/fb/server.pid ]; do sleep 0.05; done && touch ${PROJECT_SOURCE_DIR}/reached && wait")
CMAKE
}

# Starts the copy's scripts/test in a process group of its own, as a
# terminal starts a command, its temporary folders in the copy, and waits
# for its stage to begin.
start_run() {
    local root=$1
    # A background job of a shell without job control ignores the
    # interrupt, and a shell cannot trap what it was started ignoring: the
    # run gets the default a terminal gives it.
    setsid env --default-signal=INT,QUIT TMPDIR="$root/tmp" "$root/scripts/test" >"$root/run.log" 2>&1 </dev/null &
    run=$!
    SECONDS=0
    until [ -f "$root/reached" ]; do
        if ! kill -0 "$run" 2>/dev/null || [ $SECONDS -ge 300 ]; then
            echo "the run did not reach its stage:" >&2
            cat "$root/run.log" >&2
            exit 1
        fi
        sleep 0.2
    done
}

failed=0
# the stage stopped; the signal, sent to: the process group (a terminal) or
# the script alone; the exit status expected (killed: killed outright,
# nothing can be stopped).
while read -r stage signal target expected; do
    root="$work/$stage-$signal-$target"
    make_checkout "$root" "$stage"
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
    # What else of the run is left: in its process group (a test ctest left
    # running, the load watcher's pause), or carrying its mark anywhere (a
    # compiler, a server in a session of its own). The run ends them before
    # it ends; a process killed may take a moment to go.
    SECONDS=0
    while left="$(ps -o pid=,stat=,args= -g "$run" 2>/dev/null | awk '$2 !~ /^Z/' | tr -s ' \n' ' ')$(marked "$root/tmp")" \
        && [ -n "$left" ] && [ $SECONDS -lt 10 ]; do
        sleep 0.2
    done
    folders=$(ls -A "$root/tmp")
    kill -9 -- -"$run" 2>/dev/null || :
    # A run killed outright leaves its server to the next run's start.
    [ "$expected" = killed ] || kill -9 $(marked_pids "$root/tmp") 2>/dev/null || :
    run=""
    echo "$stage, SIG$signal to the $target: exit status $status; servers before: ${before:-none}; after: ${after:-none};" \
        "processes of the run left: ${left:-none}; temporary folders left: ${folders:-none}"
    if [ -z "$before" ] && { [ "$stage" = tests ] || [ "$stage" = server ]; }; then
        echo "  FAILED: the run's server was not running" >&2
        failed=1
    fi
    if [ "$expected" != killed ]; then
        if [ "$status" -ne "$expected" ] || [ -n "$after" ] || [ -n "$left" ] || [ -n "$folders" ]; then
            echo "  FAILED: expected exit status $expected and no server, other process or temporary folder left" >&2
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
setup INT group 130
setup TERM script 143
setup HUP script 129
build INT group 130
build TERM script 143
build HUP script 129
tests INT group 130
tests INT script 130
tests TERM script 143
tests HUP script 129
tests HUP group 129
server INT group 130
server TERM script 143
server HUP script 129
tests KILL group killed
CASES
exit $failed
