#include <QApplication>
#include <gtest/gtest.h>

#include "platform/format/Formats.h"

int main(int argc, char** argv)
{
    // Widgets are created offscreen; tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    ApplyModuleFormats();
    return RUN_ALL_TESTS();
}
