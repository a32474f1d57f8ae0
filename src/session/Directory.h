#pragma once

#include <QString>

// Folder helpers for the office conversions and the program runners.
class TDirectory {
public:
    static bool Exists(const QString& path);
};
