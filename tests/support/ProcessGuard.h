#pragma once

#include <QtGlobal>

// ctest ends a test past its time bound by killing the test program alone:
// the servers and programs it started would run on. The program leads a
// process group of its own (the processes it starts stay in it), and a
// watchdog of the group kills the whole group when the program ends without
// saying that it ended normally. Out of ctest's group, the program also
// ends with ctest itself (interrupted, or killed). The watchdog takes no
// stop signal: it ends what it guards once the program has ended.

// Called first thing in the test main.
void GuardProcessGroup();
// Called when the tests have run: the watchdog then leaves everything be.
void EndedNormally();
// A server that leaves the process group (the Firebird server makes a group
// of its own) is killed with it all the same, until it is let go.
void StopWithThisProgram(qint64 pid);
void LetGo(qint64 pid);
