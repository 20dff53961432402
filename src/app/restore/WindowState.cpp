#include "app/restore/WindowState.h"

#include "foundation/ScreenScale.h"
#include "options/AuxWindowLayout.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>

#include <cmath>

void WindowState::restore(QMainWindow& window, MarkerPanel* panel)
{
    QSettings settings;
    settings.beginGroup(groupName());
    window.restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    window.restoreState(settings.value(QStringLiteral("savestate")).toByteArray(), 0);
    // "pos" is not applied: the geometry above already placed the window.
    const QSize size = settings.value(QStringLiteral("size"), QSize()).toSize();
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
        panel->restoreSplitterState(settings.value(QStringLiteral("fileMarkerList")).toByteArray());
        panel->setRecentSearches(settings.value(QStringLiteral("recentMarkerSearches")).toStringList());
    }
    if (settings.value(QStringLiteral("maximized"), true).toBool())
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    settings.endGroup();
}

void WindowState::save(const QMainWindow& window, const MarkerPanel* panel, const QStringList& sessionFiles,
                       const QString& activeSessionFile)
{
    QSettings settings;
    settings.beginGroup(groupName());
    settings.setValue(QStringLiteral("geometry"), window.saveGeometry());
    settings.setValue(QStringLiteral("savestate"), window.saveState(0));
    settings.setValue(QStringLiteral("maximized"), window.isMaximized());
    if (!window.isMaximized() && !window.isFullScreen()) {
        settings.setValue(QStringLiteral("pos"), window.pos());
        settings.setValue(QStringLiteral("size"), window.size());
    }
    if (panel) {
        settings.setValue(QStringLiteral("fileMarkerList"), panel->splitterState());
        settings.setValue(QStringLiteral("recentMarkerSearches"), panel->recentSearches());
    }
    settings.setValue(QStringLiteral("sessionFiles"), sessionFiles);
    settings.setValue(QStringLiteral("activeSessionFile"), activeSessionFile);
    settings.endGroup();
}

void WindowState::removeGroup()
{
    QSettings settings;
    settings.remove(groupName());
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
