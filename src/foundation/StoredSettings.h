#pragma once
// The keys of the per-user settings store (QSettings with the application's names), each with its
// type and default, so that a key is spelt in one place and every reader agrees on what a missing
// value means.

#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace StoredSettings {

template <typename T>
class Key
{
public:
    // path: the key with its group ("Group/Name").
    constexpr Key(const char* path, T fallback = T())
        : keyPath(path)
        , fallback(fallback)
    {
    }

    QString path() const { return QString::fromLatin1(keyPath); }
    bool isStored(const QSettings& settings) const { return settings.contains(path()); }
    T read(const QSettings& settings) const { return settings.value(path(), QVariant::fromValue(fallback)).template value<T>(); }
    void write(QSettings& settings, const T& value) const { settings.setValue(path(), QVariant::fromValue(value)); }
    // On a new object of the user store.
    T read() const { return read(QSettings()); }
    void write(const T& value) const
    {
        QSettings settings;
        write(settings, value);
    }

private:
    const char* keyPath;
    T fallback;
};

// Addresses and credentials of the web services (set at installation; empty: the service is off).
extern const Key<QString> ReleaseServiceAddress;
extern const Key<QString> ToolInfoServiceAddress;
extern const Key<QString> ToolInfoToken;
extern const Key<QString> SupportServiceAddress;
extern const Key<QString> SupportServicePassword;
extern const Key<QString> UpdateServiceAddress;

// The outcome of the last OpenGL check and what it was made for; the group is removed as a whole
// to make the check run again.
inline constexpr const char* OpenGLCheckGroup = "OpenGLCheck";
extern const Key<QString> OpenGLCheckKey;
extern const Key<QString> OpenGLCheckRenderer;
extern const Key<bool> OpenGLCheckAvailable;

// The sound font last found to be the expected file, with its size and modification time in ms
// since the epoch (-1: none), so that the next start need not check its digest again.
extern const Key<QString> SoundFontLastPath;
extern const Key<qlonglong> SoundFontLastFileSize;
extern const Key<qlonglong> SoundFontLastModifiedTime;

// The folder the tone generator's profiles were last exported to or imported from.
extern const Key<QString> ToneGeneratorProfileFolder;

// Whether the About box and the playback page offer a deliberate crash (for testing crash reports).
extern const Key<bool> DebugCrash;

} // namespace StoredSettings
