#pragma once

// The session of a test's accounting helper program: in the program folder
// and for the user its first two arguments name.

#include <QString>
#include <cstdlib>
#include <memory>

#include "platform/sys/ProgramFolder.h"
#include "session/TabXForm.h"

inline std::shared_ptr<TTabXForm> SessioneContabile(char** argv)
{
    SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    auto hub = std::make_shared<TTabXForm>(0);
    hub->SetUserPerNum(std::atoi(argv[2]));
    return hub;
}
