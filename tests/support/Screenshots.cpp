/*
 * Renders a widget to a PNG under the build folder, replacing an earlier picture of the same name.
 */
#include "Screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>
#include "buildfolders/BuildFolders.h"

QString SaveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = BuildFolder() + "/screens";
    QDir().mkpath(folder);
    const QString path = folder + '/' + name + ".png";
    widget.grab().save(path);
    return path;
}
