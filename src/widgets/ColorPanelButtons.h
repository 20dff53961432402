// Colour swatches. ColorPanelButton2 shows one entry of the UI colour table and edits its colour
// when clicked (colour and line width in a pop-up for the entries that are lines); ColorPanelButton shows a marker's colour or thumb symbol and offers a custom
// colour or a thumb from a pop-up menu. GUI thread only.
#pragma once

#include "options-gui/FontAndColorScheme.h"

#include <QImage>
#include <QLabel>

#include <cstdint>
#include <functional>

class QMenu;

// The page that edits the fonts-and-colours profiles while swatches elsewhere pick colours: the
// swatches store into its profile list and tell it, instead of changing the program's profiles.
class FontAndColorProfileEditor
{
public:
    virtual ~FontAndColorProfileEditor() = default;
    // The profile list a picked colour is stored in; owned by the editor. GUI thread.
    virtual FontAndColorSchemaManager& fontAndColorProfiles() = 0;
    // A swatch stored a colour in the current profile; addedProfile when the current one was
    // read-only and a copy under a new name became current. GUI thread.
    virtual void fontAndColorProfileModified(bool addedProfile) = 0;
};

class ColorPanelButton2 : public QLabel
{
    Q_OBJECT
public:
    explicit ColorPanelButton2(QWidget* parent = nullptr);

    // Not owned; null: picked colours go to the program's profiles and the applied hook.
    void setProfileEditor(FontAndColorProfileEditor* editor) { profileEditor = editor; }
    FontAndColorProfileEditor* editor() const { return profileEditor; }

    // Shows another colour-table entry and rebuilds the tooltip.
    void setColorIndex(int index);
    int colorIndex() const { return colorIndexValue; }

    // Called after a colour was applied to the current colour table, so that the owner of the
    // fonts-and-colours profiles stores it and the views are told (set once by the application).
    using ColorAppliedHook = std::function<void(int entry, std::uint32_t colour)>;
    static void setColorAppliedHook(ColorAppliedHook hook);
    // The fonts-and-colours profiles a picked colour is stored in (not owned; null: the
    // program's own list while it exists).
    static void setProfileManager(FontAndColorSchemaManager* manager);
    // The list set above, else the program's; null when neither exists.
    static FontAndColorSchemaManager* profileManager();

    // Stores the colour of an entry in the current profile of the manager: a read-only or
    // factory profile is left as it is and a copy under a new unique name becomes current;
    // otherwise the current profile takes it and loses its read-only and factory flags. False
    // when the manager has no current profile.
    static bool storeInCurrent(FontAndColorSchemaManager& manager, int entry, std::uint32_t colour);
    // The same with the entry's line width as the colour table stores it.
    static bool storeInCurrent(FontAndColorSchemaManager& manager, int entry, std::uint32_t colour, float width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyColor(std::uint32_t colour);
    // width as the colour table stores it (before the device pixel ratio); negative: unchanged.
    void applyValues(std::uint32_t colour, float width);

    int colorIndexValue = 14;
    FontAndColorProfileEditor* profileEditor = nullptr;
    int swatchWidth;
    int swatchHeight;
};

class ColorPanelButton : public QLabel
{
    Q_OBJECT
public:
    class Client
    {
    public:
        virtual ~Client() = default;
        // A choice was made in the menu (also a cancelled custom colour).
        virtual void colorChanged() = 0;
    };

    ColorPanelButton(QWidget* parent, Client* client);

    void setColor(int colorCode, int symbolKind);
    int colorCode() const { return code; }
    int symbolKind() const { return kind; }
    void setIconStripId(int id) { iconStripId = id; }
    void setBackgroundColor(std::uint32_t colour) { backgroundColor = colour; }

    // Runs the menu at a global point and answers the chosen action (null when closed without a
    // choice). Tests replace it so that no menu blocks.
    using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPoint)>;
    static void setMenuRunner(MenuRunner runner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int code = 0;
    std::uint32_t backgroundColor = 0;
    int kind = 0;
    Client* client;
    QImage image;
    int iconStripId = 5;
    int swatchWidth;
    int swatchHeight;
};
