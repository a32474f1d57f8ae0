#!/bin/sh
# divirave-host from a shell in a fresh program folder: a user is created,
# the first import creates the user database's own table and the company
# database, a second run creates nothing more.
set -eu
build=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$build/divirave-host" "$build/libDivirAve.so" "$dir/"
cd "$dir"
export QT_QPA_PLATFORM=offscreen
./divirave-host adduser 7 luigi "$dir/dati/ditta.fdb" "$dir" ACME
mkdir -p dati
status=0
out=$(./divirave-host ImportOrdiniWebE 7 2>&1) || status=$?
echo "$out"
# The new company holds none of the ERP's tables: the import fails, and its
# exit status says so.
test "$status" -eq 1
echo "$out" | grep -q "Effettuata creazione data base"
echo "$out" | grep -q "ImportOrdiniWebE exit status 1"
test -f user/user.fdb
test -f dati/ditta.fdb
out=$(./divirave-host ShowImpoInternetFormX 7 17 2>&1)
echo "$out"
# The database is made once. (It holds none of the ERP's own tables, so the
# form's upgrade of the company schema says it cannot run: not checked here.)
if echo "$out" | grep -q "Effettuata creazione"; then exit 1; fi
./divirave-host ScaricaImpegnaOrdiniFFW | grep -q "returned 0"
echo "host run ok"
