// What the user is told when an audio device cannot be opened to start playback, recording or a
// tone, and what a lost device's message adds: the device by name and what to do about it. A
// failed start is shown once per attempt: the same message asked for again before the GUI
// thread's event loop has shown it is not shown twice.
#pragma once

#include <QString>

namespace DeviceStartFailure {

enum class Use
{
    Playback,
    Recording,
    Tone,
    TestSignal,
};

// "Playback could not start: the output device "X" could not be opened." and the advice.
QString message(Use use, const QString& device);
// What to do about a device that cannot be opened or went away. After the JACK server that the
// program's clients were made on has gone, only a restart of the program brings sound back;
// otherwise the device may be unplugged or held by another program, or another one is chosen.
QString advice();
// Shows text in a warning box from the GUI thread's event loop (at once without an application
// object); a text already waiting there is not queued again. Any thread; never blocks.
void report(const QString& text);

} // namespace DeviceStartFailure
