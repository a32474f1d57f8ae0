#include "platform/sys/AudioPlayer.h"

#include <QAudioDevice>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>
#include <QtEndian>
#include <algorithm>
#include <stdexcept>

namespace {

[[noreturn]] void AudioFail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// A RIFF WAVE file whose format chunk holds samples the player decodes
// (integer PCM, floating point, or either behind the extensible tag). Checked
// before the output device is, so that a wrong setting shows on every machine.
bool AudioIsPlayableWave(QFile& file)
{
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    for (;;) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8)
            return false;
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        if (chunk.startsWith("fmt ")) {
            const QByteArray format = file.read(2);
            if (format.size() < 2)
                return false;
            const quint16 tag = qFromLittleEndian<quint16>(format.constData());
            return tag == 1 || tag == 3 || tag == 0xFFFE;
        }
        if (!file.seek(file.pos() + size + (size & 1)))
            return false;
    }
}

} // namespace

bool AudioPlayer::PlayAndWait(const QString& file, int limitMs)
{
    QFile wave(file);
    if (!QFileInfo(file).isFile() || !wave.open(QIODevice::ReadOnly))
        AudioFail(QStringLiteral("Impossibile aprire il file audio \"%1\"").arg(file));
    const QString unplayable = QStringLiteral("Il file audio \"%1\" non è un file WAVE riproducibile").arg(file);
    if (!AudioIsPlayableWave(wave))
        AudioFail(unplayable);
    wave.close();
    // Without an output device QSoundEffect reports "playing" for ever.
    if (QMediaDevices::audioOutputs().isEmpty())
        return false;
    QSoundEffect effect;
    effect.setVolume(std::clamp(std::max(VolumeLeft, VolumeRight), 0, 100) / 100.0);
    effect.setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    const QDeadlineTimer deadline(limitMs);
    auto waitWhile = [&](auto condition) {
        while (condition() && !deadline.hasExpired()) {
            QEventLoop loop;
            loop.processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
    };
    waitWhile([&] { return effect.status() == QSoundEffect::Loading || effect.status() == QSoundEffect::Null; });
    if (effect.status() == QSoundEffect::Error)
        AudioFail(unplayable);
    if (effect.status() != QSoundEffect::Ready)
        return false; // still loading when the time ran out
    effect.play();
    waitWhile([&] { return effect.isPlaying(); });
    effect.stop();
    return true;
}
