#!/bin/bash
# scripts/test stopped by a signal before its end leaves no process and no
# temporary folder of its run, whatever stage it was at. A small copy of a
# checkout runs it: the script as it is, the fixture scripts as they are,
# and at each stage a piece that waits until it is stopped: the set-up, a
# build step, a shop test on the MariaDB fixture, a test starting a Firebird
# server in a temporary folder. The run is stopped as a terminal stops it
# (Ctrl+C: the interrupt to its whole process group; a hang-up) or as a
# scheduler does (SIGTERM to the script alone); the processes of the run
# and its temporary folders are listed after. A run killed outright: SIGKILL
# to the script alone (a runner that ends a job's main process) leaves
# nothing once its keeper has seen it go; SIGKILL to the whole group (a CI
# job's time-out) leaves what is in a session of its own. Either way a run
# of another checkout then goes through beside what is left, with a TMPDIR
# given relative, and a run of the same copy goes through and leaves
# nothing of either run. A run whose machine grows busier than its load
# limit once it has started goes through all the same. Every copy lies deep,
# its TMPDIR longer than 60 characters. All in a network namespace of its
# own (the fixture's port is fixed).
#   stopped_test_run.sh <checkout>
set -eu
checkout=$1
source "$(dirname "$0")/shared.sh"

# The runs of the copies need the room of what they start: a MariaDB
# server's data (about 126 MB) and a Firebird server's, not a whole run's.
export DIVIRAVE_TEST_ROOM=160

# The copies lie as deep as a CI runner's work folder or a user's home: the
# TMPDIR of each run has more than 60 characters, and the folders of the
# servers they start are deeper still.
top=$(cd "$(mktemp -d)" && pwd -P)
work=$top/a-work-folder-as-deep-as-a-ci-runners-or-a-users-home
mkdir "$work"
run=""
burners=""
cleanup() {
    [ -z "$burners" ] || kill -9 $burners 2>/dev/null || :
    [ -z "$run" ] || kill -9 -- -"$run" 2>/dev/null || :
    kill -9 $("$checkout/scripts/test-run-processes" "$work") 2>/dev/null || :
    for state in "$work"/*/build/tests/mariadb; do
        [ -d "$state" ] && bash "$checkout/tests/fixtures/mariadb.sh" stop "$state"
    done
    rm -rf "$top"
}
trap cleanup EXIT

# A checkout with scripts/test, the list of a run's processes and the
# fixture scripts, and a piece at each stage: the set-up, a build step, a
# shop test on the MariaDB fixture, a test starting and stopping a Firebird
# server in a temporary folder. The piece of the stage the file "block"
# names does not end before it is stopped, and writes the file "reached"
# when it has begun (the server's once the server's process is there); the
# others do their work and end, so that a run without "block" goes through.
make_checkout() {
    local root=$1
    mkdir -p "$root/scripts" "$root/tests/fixtures" "$root/tmp"
    cp "$checkout/scripts/test" "$checkout/scripts/test-run-processes" "$root/scripts/"
    cp "$checkout"/tests/fixtures/*.sh "$root/tests/fixtures/"
    cat >"$root/piece.sh" <<'PIECE'
#!/bin/sh
root=$(dirname "$0")
blocked() { [ "$(cat "$root/block" 2>/dev/null)" = "$1" ]; }
case $1 in
server)
    blocked tests && exit 0
    d=$(mktemp -d)
    bash "$root/tests/fixtures/firebird.sh" start "$d/fb" pw &
    if blocked server; then
        until [ -s "$d/fb/server.pid" ]; do sleep 0.05; done
        touch "$root/reached"
        wait
        exec sleep 600
    fi
    wait $! && bash "$root/tests/fixtures/firebird.sh" stop "$d/fb" && rm -rf "$d"
    ;;
tests)
    if blocked tests; then
        touch "$root/reached"
        exec sleep 600
    fi
    ;;
*)
    if blocked "$1"; then
        sleep 600 &
        touch "$root/reached"
        wait
    fi
    # The build of a run the test holds while it makes the machine busier.
    if [ "$1" = build ] && [ -f "$root/hold" ]; then
        touch "$root/reached"
        while [ -f "$root/hold" ]; do sleep 0.1; done
    fi
    ;;
esac
PIECE
    printf '#!/bin/sh\nexec sh "$(dirname "$0")/../piece.sh" setup\n' >"$root/scripts/setup"
    chmod +x "$root/scripts/test" "$root/scripts/setup"
    cat >"$root/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(StoppedRun NONE)
enable_testing()
add_custom_target(Slow ALL COMMAND sh ${PROJECT_SOURCE_DIR}/piece.sh build VERBATIM)
add_subdirectory(tests)
CMAKE
    cat >"$root/tests/CMakeLists.txt" <<'CMAKE'
set(MARIADB_STATE ${CMAKE_CURRENT_BINARY_DIR}/mariadb)
add_test(NAME MariaDBStart COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/mariadb.sh start ${MARIADB_STATE} own)
add_test(NAME MariaDBStop COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/mariadb.sh stop ${MARIADB_STATE})
set_tests_properties(MariaDBStart PROPERTIES FIXTURES_SETUP MariaDB TIMEOUT 120)
set_tests_properties(MariaDBStop PROPERTIES FIXTURES_CLEANUP MariaDB)
add_test(NAME Shop COMMAND sh ${PROJECT_SOURCE_DIR}/piece.sh tests)
set_tests_properties(Shop PROPERTIES FIXTURES_REQUIRED MariaDB)
add_test(NAME Server COMMAND sh ${PROJECT_SOURCE_DIR}/piece.sh server)
# The run's MariaDB server stays up while the Firebird one is stopped with
# it, whichever ctest starts first.
set_tests_properties(Server PROPERTIES FIXTURES_REQUIRED MariaDB)
CMAKE
}

# Starts the copy's scripts/test in a process group of its own, as a
# terminal starts a command, its temporary folders in the copy, and waits
# for its stage to begin. The copies' runs are runs started by a test, as
# under scripts/test: they carry this test's folder as their run's mark.
start_run() {
    local root=$1
    rm -f "$root/reached"
    # A background job of a shell without job control ignores the
    # interrupt, a run under nohup (a CI runner, a detached job) the
    # hang-up, and a shell cannot trap what it was started ignoring: the run
    # gets the defaults a terminal gives it.
    setsid env --default-signal=INT,QUIT,HUP DIVIRAVE_TEST_RUN="$work" TMPDIR="$root/tmp" "$root/scripts/test" >"$root/run.log" 2>&1 </dev/null &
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

# What runs whose temporary folders go under $1 left: their processes (by
# the run's own list), the folders, the servers of the state folder $2, and
# with $4 what is alive in that process group (a test ctest left running,
# the load watcher's pause, the keeper); waited for at most $3 tenths of a
# second twice over (a process killed may take a moment to go).
left() {
    local waited=0 what
    while what="$(for pid in $("$checkout/scripts/test-run-processes" "$1"); do ps -o pid=,args= -p "$pid"; done
        [ -z "${4:-}" ] || ps -o pid=,stat=,args= -g "$4" | awk '$2 !~ /^Z/')$(ls -A "$1")$(servers "$2")" \
        && [ -n "$what" ] && [ $waited -lt ${3:-100} ]; do
        sleep 0.2
        waited=$((waited + 1))
    done
    printf "%s" "$what" | tr -s " \n" " "
}

# A whole run of the checkout $1, with the temporary folders $2 (relative
# to the checkout when not absolute), after the run killed: it goes through,
# and leaves nothing of its own nor of the killed run.
run_after() {
    local root=$1 tmp=$2 what=$3 status=0 remains
    (cd "$root" && DIVIRAVE_TEST_RUN=$work TMPDIR=$tmp timeout 300 ./scripts/test >"$root/after.log" 2>&1 </dev/null) || status=$?
    remains=$(left "$root/tmp" "$root/build/tests/mariadb")
    echo "  $what: exit status $status; left: ${remains:-nothing}"
    if [ $status -ne 0 ] || [ -n "$remains" ]; then
        echo "  FAILED: $what did not go through, or left something" >&2
        cat "$root/after.log" >&2
        failed=1
    fi
}

failed=0
# The other checkout, whose runs follow the runs killed.
other="$work/other"
make_checkout "$other"
# the stage stopped; the signal, sent to: the process group (a terminal) or
# the script alone; the exit status expected (killed: killed outright,
# nothing can be stopped).
while read -r stage signal target expected; do
    root="$work/$stage-$signal-$target"
    make_checkout "$root"
    echo "$stage" >"$root/block"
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
    wait "$run" 2>/dev/null || status=$?
    # What else of the run is left: in its process group (a test ctest left
    # running, the load watcher's pause, the keeper), carrying its mark
    # anywhere (a compiler, a server in a session of its own), its folders,
    # its server. The run, or its keeper, ends them; a process killed may
    # take a moment to go. Killed with its group, a run leaves them to the
    # next run.
    wait_for=100
    [ "$target" != group ] || [ "$expected" != killed ] || wait_for=0
    remains=$(left "$root/tmp" "$state" $wait_for "$run")
    kill -9 -- -"$run" 2>/dev/null || :
    run=""
    echo "$stage, SIG$signal to the $target: exit status $status; servers before: ${before:-none};" \
        "left: ${remains:-nothing}"
    if [ -z "$before" ] && { [ "$stage" = tests ] || [ "$stage" = server ]; }; then
        echo "  FAILED: the run's server was not running" >&2
        failed=1
    fi
    if [ "$expected" != killed ]; then
        if [ "$status" -ne "$expected" ] || [ -n "$remains" ]; then
            echo "  FAILED: expected exit status $expected and no server, other process or temporary folder left" >&2
            cat "$root/run.log" >&2
            failed=1
        fi
        kill -9 $("$checkout/scripts/test-run-processes" "$root/tmp") 2>/dev/null || :
        continue
    fi
    if [ "$target" = script ] && [ -n "$remains" ]; then
        echo "  FAILED: the run killed outright left its stage or its folder" >&2
        failed=1
    fi
    # Beside what the killed run left, another checkout's run, then one of
    # the same copy.
    run_after "$other" tmp "a run of another checkout"
    rm -f "$root/block"
    run_after "$root" "$root/tmp" "a run of the same copy"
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
setup KILL script killed
build KILL script killed
tests KILL script killed
server KILL script killed
setup KILL group killed
build KILL group killed
tests KILL group killed
server KILL group killed
CASES

# A run whose machine grows busier than its load limit once it has read the
# load (a machine of one core, two slots, whose load grows by more than two,
# as a shared machine's does): a run started by a test of another run starts
# its tests all the same, says so, and goes through within the time the
# test gives it. The load is made of programs that run only on a core
# nobody else wants (SCHED_IDLE), for the moments the case needs.
root="$work/busy"
make_checkout "$root"
touch "$root/hold"
export OMP_NUM_THREADS=1
start_run "$root"
found=$(cut -d ' ' -f 1 /proc/loadavg)
for _ in $(seq 16); do
    chrt --idle 0 sh -c 'while :; do :; done' &
    burners="$burners $!"
done
SECONDS=0
while load=$(cut -d ' ' -f 1 /proc/loadavg) && [ "$(echo "$load $found" | awk '{ print ($1 > $2 + 2) }')" = 0 ] \
    && [ $SECONDS -lt 120 ]; do
    sleep 1
done
rm -f "$root/hold"
status=0
SECONDS=0
while kill -0 "$run" 2>/dev/null && [ "$(ps -o stat= -p "$run")" != Z ] && [ $SECONDS -lt 120 ]; do
    sleep 0.2
done
if [ $SECONDS -ge 120 ]; then
    status="none within 120 s"
    kill -9 -- -"$run" 2>/dev/null || :
fi
wait "$run" 2>/dev/null || {
    code=$?
    [ "$status" != 0 ] || status=$code
}
run=""
kill -9 $burners 2>/dev/null || :
wait $burners 2>/dev/null || :
burners=""
remains=$(left "$root/tmp" "$root/build/tests/mariadb")
echo "a run whose load grew from $found to $load after its start: exit status $status; left: ${remains:-nothing}"
if [ "$status" != 0 ] || [ -n "$remains" ] || ! grep -q "this run's tests start without a load limit of their own" "$root/run.log"; then
    echo "  FAILED: the run did not go through and say so, or left something" >&2
    cat "$root/run.log" >&2
    failed=1
fi
exit $failed
