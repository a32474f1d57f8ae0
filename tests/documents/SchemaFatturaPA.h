#pragma once

#include <QByteArray>
#include <QString>

// The messages of the official FatturaPA schema 1.2.2 on the file (libxml2,
// offline: the copy that finds its signature schema beside itself); empty
// when the file is valid.
QString ErroriSchemaFatturaPA(const QByteArray& xml);
