#pragma once
// What the drawing layer needs of the documents it shows: the session list, one session and its
// main view. The session subsystem implements these; the drawing code knows nothing more of it.
// GUI thread only.

#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <utility>
#include <vector>

class MultiOpenGLWindow;

namespace render {

class MainView;

// A reference frequency drawn as a translucent bar across the panes that show a frequency axis;
// its truncated pixel position along each converter is cached for the views that snap to it.
struct Ruler
{
    double frequency = 0.0;
    std::array<int, 8> cachedPositions{};
};

// The engine's rulers (tone generator settings): two lists drawn in two colours.
struct RulerLists
{
    std::vector<Ruler> first;
    std::vector<Ruler> second;
};

class FileSession
{
public:
    virtual ~FileSession() = default;
    virtual int windowNumber() const = 0;
    virtual QString filePath() const = 0;
    virtual QString displayTitle() const = 0;
    // The document rectangle in device pixels, as the pane layout last set it.
    virtual QRect paneRect() const = 0;
    virtual MainView* mainView() const = 0;
    // place: 0 alone or side by side, 1 top group, 2 bottom group of a stacked pair.
    virtual void setPaneLayout(const QRect& rect, bool visible, bool showsFrequencyPanels, int place) = 0;
    // Brings the wave view's model output up to the time ruler's range and pixel width and
    // returns the selection's pixel span there.
    virtual std::pair<double, double> selectionPixelSpan() = 0;
    // The engine's rulers for this document; none by default.
    virtual RulerLists* rulerData() { return nullptr; }
    // Unrounded position of a frequency along the session's converter number `converter`,
    // measured from the top for a vertical axis; false when there is no such converter.
    virtual bool rulerPixel(int converter, double frequency, double& pixel, bool& vertical) const
    {
        (void)converter;
        (void)frequency;
        (void)pixel;
        (void)vertical;
        return false;
    }
};

class MainView
{
public:
    virtual ~MainView() = default;
    virtual MultiOpenGLWindow* glWindow() const = 0;
    // Width (side by side) or height of the panels along the frequency axis, device pixels.
    virtual int frequencyAxisPanelsSize(bool sideBySide) const = 0;
};

class FileSessionManagerBase
{
public:
    virtual ~FileSessionManagerBase() = default;
    virtual void activateFileSessionByNumber(int windowNumber) = 0;
    virtual int fileSessionCount() const = 0;
    virtual FileSession* fileSessionByNumber(int windowNumber) const = 0;
    virtual FileSession* fileSessionAt(int index) const = 0;
    virtual bool hasCurrentFileSession() const = 0;
    virtual FileSession* currentFileSession() const = 0;
};

// The main window's handler for files dropped on the documents: index is 1-based; returning
// false stops the remaining files.
class MainAppWindow
{
public:
    virtual ~MainAppWindow() = default;
    virtual bool openDroppedFile(const QString& path, int index, int count) = 0;
    // Shows the document context menu of the tab bars at a global position and deletes it after.
    virtual void showDocumentContextMenu(const QPoint& globalPosition) { (void)globalPosition; }
};

} // namespace render
