#!/bin/bash
# The MariaDB fixture's server is stopped only by the run that owns it. Runs
# are played by long-lived processes, each starting the fixture on one state
# folder as a ctest does, then stopping it when told (its cleanup). Beside a
# live run: a second start is refused in words and a cleanup of another run
# leaves the server be; a run whose server died leaves the folder to the
# next, and its late cleanup then leaves the newer server be; a process with
# a pid the files of the folder name, whose command line names the folder,
# is never taken for the server. A state folder on a file system that takes
# no locks is refused for what it is, blaming no run.
#   fixture_owner.sh <checkout> <build folder>
set -eu
checkout=$1
build=$2
source "$(dirname "$0")/shared.sh"
fixture="$checkout/tests/fixtures/mariadb.sh"

work=$(mktemp -d)
state="$work/mariadb"
decoy=""
cleanup() {
    touch "$work"/*.end 2>/dev/null || :
    # The decoy and its pause: a pause left behind would hold ctest's output
    # open, and ctest waits for it.
    [ -z "$decoy" ] || kill -9 $(pgrep -P "$decoy") "$decoy" 2>/dev/null || :
    bash "$fixture" stop "$state" >/dev/null 2>&1 || :
    wait
    rm -rf "$work"
}
trap cleanup EXIT

failed=0
fail() {
    echo "  FAILED: $*" >&2
    failed=1
}

server() {
    servers "$state"
}

# Waits, with a bound that holds on a busy machine, for a file.
await() {
    local waited=0
    until [ -e "$1" ]; do
        [ $waited -lt 1200 ] || { echo "no $1 within 120 s" >&2; exit 1; }
        sleep 0.1
        waited=$((waited + 1))
    done
}

# A run named $1: starts the fixture, says how it went ($1.up or
# $1.refused, its words in $1.log), and once told ($1.end) runs its cleanup
# ($1.stopped).
run() {
    local name=$1
    bash -c 'if bash "$1" start "$2" >"$3.log" 2>&1; then touch "$3.up"; else touch "$3.refused"; fi
             until [ -e "$3.end" ]; do sleep 0.1; done
             bash "$1" stop "$2" >>"$3.log" 2>&1; touch "$3.stopped"' run "$fixture" "$state" "$work/$name" &
}
# The run $1 ends its tests: its cleanup runs, and is waited for.
end_run() {
    touch "$work/$1.end"
    await "$work/$1.stopped"
}

# A live run, and another started on the same folder beside it.
run a
await "$work/a.up"
a=$(server)
echo "run a: server ${a:-none}"
[ -n "$a" ] || fail "run a has no server: $(cat "$work/a.log")"
run b
await "$work/b.refused"
echo "run b, beside it: $(cat "$work/b.log")"
grep -q "in use by another test run" "$work/b.log" || fail "run b's start was not refused in words"
[ "$(server)" = "$a" ] || fail "run a's server is not the one running after run b's start: $(server)"
# Run b's cleanup is a cleanup of another run.
end_run b
echo "run b's cleanup: $(tail -n 1 "$work/b.log")"
[ "$(server)" = "$a" ] || fail "run b's cleanup touched run a's server"
(cd "$state" && mariadb-admin --no-defaults --socket=mysqld.sock -uroot ping) >/dev/null 2>&1 || fail "run a's server does not answer"

# Run a's server dies under it: the folder goes to the next run, and run a's
# late cleanup leaves that run's server be.
kill -9 "$a"
run c
await "$work/c.up"
c=$(server)
echo "run c, after run a's server died: server ${c:-none}"
[ -n "$c" ] && [ "$c" != "$a" ] || fail "run c has no server of its own: $(cat "$work/c.log")"
end_run a
echo "run a's late cleanup: $(tail -n 1 "$work/a.log")"
[ "$(server)" = "$c" ] || fail "run a's cleanup touched run c's server"
end_run c
[ -z "$(server)" ] || fail "run c's cleanup left its server: $(server)"

# A process that names the folder, with a pid the folder's files name (a
# pid the system gave again): neither a start nor a cleanup ends it.
bash -c 'sleep 600; :' "--datadir=$state/data" "$state" >/dev/null 2>&1 &
decoy=$!
for file in server.pid mysqld.pid start.pid; do
    echo "$decoy" >"$state/$file"
done
run d
await "$work/d.up"
d=$(server)
end_run d
echo "run d, beside a process naming the folder: server ${d:-none}; the process left running: $(kill -0 "$decoy" 2>/dev/null && echo yes || echo no)"
[ -n "$d" ] || fail "run d has no server: $(cat "$work/d.log")"
[ -z "$(server)" ] || fail "run d's cleanup left its server"
kill -0 "$decoy" 2>/dev/null || fail "the process naming the folder was ended"

# A state folder where no lock can be taken (some network file systems):
# mounted in a mount namespace of the start's own, as root.
if [ "$(id -u)" -eq 0 ]; then
    mkdir "$work/nolocks"
    status=0
    unshare -m "$build/tests/senza-lock" "$work/nolocks" bash "$fixture" start "$work/nolocks" own >"$work/nolocks.log" 2>&1 \
        || status=$?
    echo "a state folder that takes no locks: exit status $status: $(cat "$work/nolocks.log")"
    [ $status -eq 1 ] && grep -q "no lock can be taken on $work/nolocks/run.lock: .*No locks available" "$work/nolocks.log" \
        && ! grep -q "another test run" "$work/nolocks.log" || fail "the refused lock was not told for what it is"
else
    echo "a state folder that takes no locks: not tried (mounting needs root)"
fi
exit $failed
