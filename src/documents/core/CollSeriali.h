#pragma once

#include <QString>
#include <vector>

// One step of a serial's ancestry: the raw-material serial and the serial
// produced from it (an empty Ascendente: a serial never produced).
struct TCollSeriale {
    QString Ascendente;
    QString Discendente;
    bool operator==(const TCollSeriale&) const = default;
};

class TCollSeriali : public std::vector<TCollSeriale> {
};
