// The deadline of the end of the program: once it is set, the waits for streams, players and
// worker threads (the devices', the analysis workers', the views' update threads) take at most the
// time left until it, and a little past it. Any thread.
#pragma once

namespace ShutdownDeadline {

// The end of the program has begun: from now on a bounded wait lasts at most until limitMs from
// now (and a short moment past that). GUI thread.
void begin(int limitMs);
// The end was called off (or a new engine starts): waits take their own time again. GUI thread.
void end();
// Milliseconds a wait that would take up to timeoutMs may still take under the deadline.
int boundedWait(int timeoutMs);
// Whether the deadline has passed.
bool passed();

} // namespace ShutdownDeadline
