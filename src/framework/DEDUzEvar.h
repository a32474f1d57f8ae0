#pragma once

#include <QImage>
#include <QString>

// The QR code of the text (ISO/IEC 18004: automatic mode selection,
// error-correction level L) as a black-on-white bitmap with the 4-module
// quiet zone on every side, each module moduleSize pixels square: a symbol of
// n modules gives a square of moduleSize × (n + 8) pixels. The text is
// encoded as UTF-8. A null image when the text cannot be encoded (empty, or
// too long for the largest symbol).
QImage CreaBitmapQR(const QString& text, int moduleSize);
