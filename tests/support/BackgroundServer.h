#pragma once

#include <QString>
#include <QStringList>

// A server a fixture starts for the lifetime of a test: in the background,
// its output in `log` (ctest would wait on pipes it kept), in the test
// program's process group, so that it is stopped with the program even when
// ctest kills the program past its time bound.
struct BackgroundServer {
    qint64 pid = 0;
    int port = 0;
};

// Starts `command` and waits until the server has written the port it
// listens on into `portFile`. Throws, with what the server said, when it
// ends or does not listen within a bound that holds on a busy machine.
BackgroundServer StartBackgroundServer(const QStringList& command, const QString& log, const QString& portFile);

// The last lines of a log, to say why a server did not start.
QString LogTail(const QString& path, int lines = 20);
