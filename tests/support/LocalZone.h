#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

// The machine's time zone as a test needs it, for the object's lifetime: the
// C library, and Qt with it, read TZ again once tzset() has run.
class LocalZone {
public:
    explicit LocalZone(const char* zone)
        : had_(qEnvironmentVariableIsSet("TZ"))
        , before_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (had_)
            qputenv("TZ", before_);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool had_;
    QByteArray before_;
};
