# Sourced first by the scripts of this folder, whose servers take the
# MariaDB fixture's fixed port: the script runs again, with the same
# arguments, in a network namespace of its own, where nothing else listens.
if [ "${DIVIRAVE_ISOLATED:-}" != "$0" ]; then
    for isolate in "unshare -n" "unshare -rn"; do
        if $isolate true 2>/dev/null; then
            exec env DIVIRAVE_ISOLATED="$0" $isolate bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
        fi
    done
    echo "$(basename "$0"): no network namespace of its own can be made here" >&2
    exit 1
fi

# The MariaDB servers of a state folder: the processes whose command line
# names its data folder.
servers() {
    local pid
    for pid in $(pgrep -x mariadbd || :); do
        tr '\0' '\n' 2>/dev/null <"/proc/$pid/cmdline" | grep -qxF -- "--datadir=$1/data" && echo "$pid"
    done
    return 0
}
