#include "platform/sys/AudioPlayer.h"

#include <QAudioDevice>
#include <QAudioDevice>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>
#include <algorithm>

bool AudioPlayer::PlayAndWait(const QString& file, int limitMs)
{
    // Without an output device QSoundEffect reports "playing" for ever.
    if (QMediaDevices::audioOutputs().isEmpty() || !QFileInfo(file).isFile())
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
    if (effect.status() != QSoundEffect::Ready)
        return false;
    effect.play();
    waitWhile([&] { return effect.isPlaying(); });
    effect.stop();
    return true;
}
