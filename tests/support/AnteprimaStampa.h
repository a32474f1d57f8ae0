#pragma once

#include <QTimer>
#include <functional>

class QDialog;

// The print library's preview, looked at while a print runs: once it shows,
// `guarda` reads it and the preview is closed, so that the print returns.
class AnteprimaStampa {
public:
    explicit AnteprimaStampa(std::function<void(QDialog&)> guarda);

private:
    QTimer timer_;
};
