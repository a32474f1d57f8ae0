#pragma once

#include <QString>

// Plays a wave file and waits for its end, never longer than its limit. A
// machine without an audio output plays nothing and that is no error; a file
// that is missing or is not a playable wave file is one, raised as a
// std::runtime_error naming the file.
class AudioPlayer {
public:
    // Volume 0..100 of each channel, as the settings give it; the louder one counts.
    int VolumeLeft = 100;
    int VolumeRight = 100;

    // True when the sound was played; false when nothing could play it (no
    // audio output, or the limit ran out while the file was loading).
    bool PlayAndWait(const QString& file, int limitMs = 15000);
};
