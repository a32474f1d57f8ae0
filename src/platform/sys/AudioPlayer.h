#pragma once

#include <QString>

// Plays a wave file and waits for its end. A machine without an audio output,
// or a file that cannot be played, plays nothing: a missing sound is never an
// error, and the wait never outlasts its limit.
class AudioPlayer {
public:
    // Volume 0..100 of each channel, as the settings give it; the louder one counts.
    int VolumeLeft = 100;
    int VolumeRight = 100;

    // True when the sound was started.
    bool PlayAndWait(const QString& file, int limitMs = 15000);
};
