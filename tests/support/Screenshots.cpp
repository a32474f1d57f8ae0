#include "Screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

QString SaveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(DIVIRAVE_BINARY_DIR "/screens");
    QDir().mkpath(folder);
    const QString path = folder + '/' + name + ".png";
    widget.grab().save(path);
    return path;
}
