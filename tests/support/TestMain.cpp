#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/format/Formats.h"
#include "support/ProcessGuard.h"

int main(int argc, char** argv)
{
    GuardProcessGroup();
    // Widgets are created offscreen; tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The embedded engine's lock files stay with this program and the
    // processes it starts: one killed while it held a lock (the killed-import
    // tests do that on purpose) can then stall nobody else.
    QTemporaryDir locks;
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK") && locks.isValid())
        qputenv("FIREBIRD_LOCK", locks.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    ApplyModuleFormats();
    const int result = RUN_ALL_TESTS();
    EndedNormally();
    return result;
}
