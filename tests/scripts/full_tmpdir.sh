#!/bin/bash
# A TMPDIR without room for a run's tests: scripts/test says so once, at its
# start, and leaves nothing there; with room it goes on to its set-up,
# whatever the file system's name. A test whose database cannot be copied
# for want of room says that the disk is full. Each TMPDIR is a small file system of the script's own, mounted
# in a mount namespace of its own.
#   full_tmpdir.sh <checkout> <build folder>
set -eu
checkout=$1
build=$2
if [ "${DIVIRAVE_MOUNTS:-}" != "$0" ]; then
    exec env DIVIRAVE_MOUNTS="$0" unshare -m --propagation private bash "$0" "$@"
fi

work=$(cd "$(mktemp -d)" && pwd -P)
cleanup() {
    umount "$work/tmp" 2>/dev/null || :
    rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
    echo "FAILED: $*" >&2
    failed=1
}

# A checkout whose set-up only says it was reached.
root=$work/checkout
mkdir -p "$root/scripts" "$work/tmp"
cp "$checkout/scripts/test" "$checkout/scripts/test-run-processes" "$root/scripts/"
printf '#!/bin/sh\necho "set-up reached"\nexit 3\n' >"$root/scripts/setup"
chmod +x "$root/scripts/setup"

# The file system's name (one with a blank, as a share or a mount named
# after a folder may have, shifts the columns of df's line), its size, the
# MB filled before the run, the room the run says its tests need (- for a
# whole run's; what is not a whole number is refused); status and words
# expected of scripts/test.
while IFS='|' read -r name size filled room status words; do
    what="$name, $size, $filled MB filled"
    mount -t tmpfs -o size="$size" "$name" "$work/tmp"
    [ "$filled" = 0 ] || dd if=/dev/zero of="$work/tmp/filled" bs=1M count="$filled" 2>/dev/null
    set +e
    if [ "$room" = - ]; then
        out=$(TMPDIR="$work/tmp" "$root/scripts/test" 2>&1)
    else
        out=$(DIVIRAVE_TEST_ROOM=$room TMPDIR="$work/tmp" "$root/scripts/test" 2>&1)
    fi
    got=$?
    set -e
    [ "$got" = "$status" ] || fail "$what: status $got, not $status: $out"
    [ "$(grep -c -- "$words" <<<"$out")" = 1 ] || fail "$what: not once \"$words\": $out"
    [ "$(printf '%s\n' "$out" | wc -l)" = 1 ] || fail "$what: more than one line: $out"
    left=$(ls -A "$work/tmp" | grep -vx filled || :)
    [ -z "$left" ] || fail "$what: left $left"
    umount "$work/tmp"
done <<'CASES'
tmpfs|100m|0|-|1|has [0-9]* MB free, and the tests of a run on this machine need about [0-9]* MB
tmpfs|64g|0|-|3|set-up reached
tmp fs|64g|0|-|3|set-up reached
tmp fs|100m|80|64|1|has 20 MB free, and the tests of a run on this machine need about 64 MB
tmp fs|100m|20|64|3|set-up reached
tmpfs|64g|0|64 MB|1|DIVIRAVE_TEST_ROOM is "64 MB", not a whole number of MB
tmpfs|64g|0|-1|1|DIVIRAVE_TEST_ROOM is "-1", not a whole number of MB
CASES

# A test of the suite on a file system with room for its folder but not for
# its company database, the copy cut short between two blocks or inside one.
# (Qt's runtime folder, which it would make in TMPDIR, kept apart.)
mkdir -m 700 "$work/runtime"
for size in 2m 1536k; do
    mount -t tmpfs -o size=$size tmpfs "$work/tmp"
    set +e
    out=$(cd "$work/tmp" && TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" "$build/tests/test_session" --gtest_filter=ApriDatabaseTest.ExistingLocalDatabaseOpensWithoutQuestions 2>&1)
    set -e
    grep -q "cannot copy the schema database to $work/tmp/[^ ]*/dati/ditta.fdb: No space left on device" <<<"$out" ||
        fail "$size: the test's failure: $out"
    left=$(ls -A "$work/tmp")
    [ -z "$left" ] || fail "$size: the test left $left"
    umount "$work/tmp"
done
exit $failed
