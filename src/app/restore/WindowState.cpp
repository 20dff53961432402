#include "app/restore/WindowState.h"

#include "foundation/ScreenScale.h"
#include "foundation/StoredSettings.h"
#include "options/AuxWindowLayout.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>

#include <cmath>

QString WindowState::groupName()
{
    return StoredSettings::MainWindowGroup.name();
}

void WindowState::restore(QMainWindow& window, MarkerPanel* panel)
{
    QSettings settings;
    window.restoreGeometry(StoredSettings::MainWindowGeometry.read(settings));
    window.restoreState(StoredSettings::MainWindowState.read(settings), 0);
    // "pos" is not applied: the geometry above already placed the window.
    const QSize size = StoredSettings::MainWindowSize.read(settings);
    // The window may now lie on another screen.
    ScreenScale::invalidate();
    if (size.isEmpty()) {
        // Never saved in the normal state: a first start. Three quarters of the primary screen's
        // available area, at its top-left corner, is what the window returns to from maximised.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            window.move(area.topLeft());
            window.resize(static_cast<int>(std::lround(area.width() * 0.75)),
                          static_cast<int>(std::lround(area.height() * 0.75)));
        }
    }
    if (panel) {
        panel->restoreSplitterState(StoredSettings::MainWindowMarkerListSplitter.read(settings));
        panel->setRecentSearches(StoredSettings::MainWindowRecentMarkerSearches.read(settings));
    }
    if (StoredSettings::MainWindowMaximized.read(settings))
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void WindowState::save(const QMainWindow& window, const MarkerPanel* panel, const QStringList& sessionFiles,
                       const QString& activeSessionFile)
{
    QSettings settings;
    StoredSettings::MainWindowGeometry.write(settings, window.saveGeometry());
    StoredSettings::MainWindowState.write(settings, window.saveState(0));
    StoredSettings::MainWindowMaximized.write(settings, window.isMaximized());
    if (!window.isMaximized() && !window.isFullScreen()) {
        StoredSettings::MainWindowPosition.write(settings, window.pos());
        StoredSettings::MainWindowSize.write(settings, window.size());
    }
    if (panel) {
        StoredSettings::MainWindowMarkerListSplitter.write(settings, panel->splitterState());
        StoredSettings::MainWindowRecentMarkerSearches.write(settings, panel->recentSearches());
    }
    StoredSettings::MainWindowSessionFiles.write(settings, sessionFiles);
    StoredSettings::MainWindowActiveSessionFile.write(settings, activeSessionFile);
}

void WindowState::removeGroup()
{
    QSettings settings;
    StoredSettings::MainWindowGroup.remove(settings);
    settings.sync();
}

void WindowState::saveStateToLayout(const QMainWindow& window, Options::AuxWindowLayout& layout)
{
    layout.stateData = QString::fromLatin1(window.saveState(0).toBase64());
}

bool WindowState::restoreStateFromLayout(QMainWindow& window, const Options::AuxWindowLayout& layout)
{
    return window.restoreState(QByteArray::fromBase64(layout.stateData.toLatin1()), 0);
}
