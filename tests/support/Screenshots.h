#pragma once

#include <QString>

class QWidget;

// Saves what the widget shows as build/screens/<name>.png (name: the form's
// class without the T prefix) and returns the file's path.
QString SaveScreenshot(QWidget& widget, const QString& name);
