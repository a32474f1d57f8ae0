#pragma once

// Windows-1252, the code page of the files the module exchanges with Windows
// programs. Qt 6 has no codec for it.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Characters the code page cannot represent become '?', one per character.
QByteArray ToCp1252(const QString& text);
// The characters of the text the code page cannot represent, each once, in
// the order they first come: empty when the text can be written whole.
QStringList Cp1252Missing(const QString& text);
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// decode to the control characters of the same code, as Windows does, so that
// they survive a round trip.
QString FromCp1252(const QByteArray& bytes);
