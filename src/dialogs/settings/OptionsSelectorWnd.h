#pragma once
// The settings sheet's dark column of pages: one large row per page with an icon and the page's
// title; the selected row shows its highlighted icon, a lighter background and white text. The
// list holds no icons of its own: the delegate draws the entries' icon files, scaled to the
// screen and cached once per file and size for the whole run. GUI thread only.

#include "widgets/SmallButtons.h"

#include <QItemDelegate>
#include <QListWidget>
#include <QPixmap>
#include <QString>
#include <QVector>

class OptionsSelectorDelegate;

class OptionsSelectorWnd : public QListWidget
{
public:
    struct Entry
    {
        QString normalIcon;
        QString highlightedIcon;
        QString title;
    };

    explicit OptionsSelectorWnd(QWidget* parent);

    // Fills the list once: one row per entry, the minimum height of all rows and a fixed width
    // for the widest title.
    void setPages(const QVector<Entry>& pages);
    const QVector<Entry>& pages() const { return entries; }
    OptionsSelectorDelegate* delegate() const { return rowDelegate; }

private:
    QVector<Entry> entries;
    OptionsSelectorDelegate* rowDelegate;
};

class OptionsSelectorDelegate : public QItemDelegate
{
public:
    explicit OptionsSelectorDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The icon file scaled to size (times the file's device pixel ratio), from the process-wide
    // cache; loaded and scaled on the first request of that file and size.
    static QPixmap scaledIcon(const QString& path, const QSize& size);
    // Icon files loaded so far in this process.
    static int iconLoads();

    // Row metrics and colours.
    static int rowHeight();
    static QFont rowFont(const QFont& base);

    QVector<OptionsSelectorWnd::Entry> entries;
};

// A circular help button for dialog forms ("helpButtonMac", text "...").
class OSXHelpButton : public CircularButton
{
public:
    OSXHelpButton();
};
