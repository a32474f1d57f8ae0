#include "framework/DEDUzEvar.h"

#include <QPainter>
#include <QRegion>
#include <memory>
#include <qrencode.h>
#include <vector>

namespace {

constexpr int QrQuietZone = 4;

struct QrSymbolDeleter {
    void operator()(QRcode* symbol) const { QRcode_free(symbol); }
};

} // namespace

QImage CreaBitmapQR(const QString& text, int moduleSize)
{
    const QByteArray data = text.toUtf8();
    // Case-sensitive with 8-bit as the widest mode: the encoder picks numeric,
    // alphanumeric or 8-bit segments by itself.
    const std::unique_ptr<QRcode, QrSymbolDeleter> symbol(
        QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1));
    if (!symbol)
        return {};

    const int width = symbol->width;
    const int side = moduleSize * (width + 2 * QrQuietZone);
    QImage bitmap(side, side, QImage::Format_RGB32);
    bitmap.fill(Qt::white);

    // Runs of dark modules, row by row from the left: already in the banded
    // order a region is made of, so the symbol is filled in one go.
    std::vector<QRect> runs;
    for (int row = 0; row < width; ++row) {
        const unsigned char* modules = symbol->data + row * width;
        int runStart = -1;
        for (int column = 0; column <= width; ++column) {
            const bool dark = column < width && (modules[column] & 1);
            if (dark && runStart < 0) {
                runStart = column;
            } else if (!dark && runStart >= 0) {
                runs.emplace_back((QrQuietZone + runStart) * moduleSize, (QrQuietZone + row) * moduleSize,
                                  (column - runStart) * moduleSize, moduleSize);
                runStart = -1;
            }
        }
    }
    QRegion darkModules;
    darkModules.setRects(runs.data(), static_cast<int>(runs.size()));

    QPainter painter(&bitmap);
    painter.setClipRegion(darkModules);
    painter.fillRect(bitmap.rect(), Qt::black);
    return bitmap;
}
