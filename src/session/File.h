#pragma once

#include <QString>

// File helpers for the office conversions and the program runners. Copy,
// Delete and Move raise std::runtime_error with the system's reason; the
// others never raise.
class TFile {
public:
    static bool Exists(const QString& path);
    // Overwrites the destination.
    static void Copy(const QString& source, const QString& destination);
    static bool TryDelete(const QString& path);
    static void Delete(const QString& path);
    // Renames the file within its folder; a name that differs only in
    // letter case is the same name and nothing happens.
    static void Move(const QString& path, const QString& newFileName);
    // True while another program holds the file (see CanOpenExclusively);
    // false for a missing file.
    static bool IsInUse(const QString& path);
};
