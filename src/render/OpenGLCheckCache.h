#pragma once
// The answer of the OpenGL 3.3 probe kept across starts. The probe makes an off-screen context,
// which on the software renderer is a large part of start-up. The answer is kept under a key of
// what can change it and is known without a context (the program's version, the windowing
// platform, the driver files and the variables that steer the drivers), together with the
// renderer the probe met; the first real context of a run checks that renderer, and a record made
// under another one is dropped, so the next start probes again.
// GUI thread.

#include <QString>

#include <optional>

class QSettings;

namespace OpenGLCheckCache {

// What the answer depends on, as far as it can be told without a context.
QString environmentKey();
// The kept answer for key; none when nothing is kept or it was kept under another key.
std::optional<bool> storedAnswer(QSettings& settings, const QString& key);
void storeAnswer(QSettings& settings, const QString& key, const QString& renderer, bool available);
// A real context's renderer ("renderer / version" strings): a record made under another renderer
// is dropped. Answers whether the kept record (if any) still stands.
bool confirmRenderer(QSettings& settings, const QString& renderer);

} // namespace OpenGLCheckCache
