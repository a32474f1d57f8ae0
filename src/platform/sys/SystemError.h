#pragma once

#include <QString>

// The system's own words for an error number (errno), as its tools print
// them: "Permission denied", "No locks available".
QString SystemError(int error);
