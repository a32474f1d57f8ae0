#!/bin/bash
# A TMPDIR without room for a run's tests: scripts/test says so once, at its
# start, and leaves nothing there; with room it goes on to its set-up. A
# test whose database cannot be copied for want of room says that the disk
# is full. Each TMPDIR is a small file system of the script's own, mounted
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

# size: the file system's; status and words expected of scripts/test.
for case in "100m 1 has [0-9]* MB free, and the tests of a run on this machine need about [0-9]* MB" "64g 3 set-up reached"; do
    read -r size status words <<<"$case"
    mount -t tmpfs -o size="$size" tmpfs "$work/tmp"
    set +e
    out=$(TMPDIR="$work/tmp" "$root/scripts/test" 2>&1)
    got=$?
    set -e
    [ "$got" = "$status" ] || fail "$size: status $got, not $status: $out"
    [ "$(grep -c -- "$words" <<<"$out")" = 1 ] || fail "$size: not once \"$words\": $out"
    [ "$(printf '%s\n' "$out" | wc -l)" = 1 ] || fail "$size: more than one line: $out"
    left=$(ls -A "$work/tmp")
    [ -z "$left" ] || fail "$size: left $left"
    umount "$work/tmp"
done

# A test of the suite on a file system with room for its folder but not for
# its company database.
mount -t tmpfs -o size=2m tmpfs "$work/tmp"
set +e
# (Qt's runtime folder, which it would make in TMPDIR, kept apart.)
mkdir -m 700 "$work/runtime"
out=$(cd "$work/tmp" && TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" "$build/tests/test_session" --gtest_filter=ApriDatabaseTest.ExistingLocalDatabaseOpensWithoutQuestions 2>&1)
set -e
grep -q "cannot copy the schema database to $work/tmp/[^ ]*/dati/ditta.fdb: No space left on device" <<<"$out" ||
    fail "the test's failure: $out"
left=$(ls -A "$work/tmp")
[ -z "$left" ] || fail "the test left $left"
exit $failed
