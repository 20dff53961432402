#pragma once
// A list widget that knows its partner list and announces each drop it handled, with the items
// both lists of the toolbar editor share: headers (categories or rows) and elements (commands,
// toolbar controls, separators, spacers), each carrying its id under Qt::UserRole. A command
// dragged from the partner is refused where the list already holds it, and nothing lands on or
// leaves the first row. GUI thread only.

#include "options/CommandIds.h"

#include <QListWidget>
#include <QStyledItemDelegate>

class CustomListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit CustomListWidget(QWidget* parent = nullptr);

    // The list whose drags the drop rules examine; not owned, null until the owner sets it.
    CustomListWidget* partnerList = nullptr;

    // The drop rules for a drag from source landing at pos (viewport coordinates): false for the
    // first row either way, and for a command from the partner this list already holds (which
    // then becomes current).
    bool dropAllowed(const QObject* source, const QPoint& pos);

signals:
    // After every drop that was let through.
    void handledDropEvent();

protected:
    void dropEvent(QDropEvent* event) override;
    // The drop rules for a drag that started in source (null: another program).
    void handleDrop(QDropEvent* event, QObject* source);
};

// Paints headers on the dark brush in the bright text colour, separators and spacers in bold
// italic in the mid colour.
class CustomDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

namespace ToolbarListItems {
// The Qt::UserRole value and item type of a header.
constexpr int headerMarker = 1001;
// Element ids up to this one are commands (and toolbar controls); above them the unknown
// command, the separator and the spacer.
constexpr int lastCommandElement = CommandCount - 1;
constexpr int separatorElement = CommandSeparator;
constexpr int spacerElement = CommandSpacer;
} // namespace ToolbarListItems

// Appends a header; it cannot be selected unless selectable.
QListWidgetItem* addHeaderItem(QListWidget* list, const QString& text, bool selectable);
// Inserts an element at position (at the end when negative), draggable; current when asked.
QListWidgetItem* addElementItem(QListWidget* list, const QIcon& icon, const QString& text, int id, int position,
                                bool makeCurrent);
// The current item's id; -1 without a current item or for a header.
int currentElementId(const QListWidget* list);
// The first item of a command id (up to lastCommandElement), made current when asked; null for other ids.
QListWidgetItem* findElementItem(QListWidget* list, int id, bool makeCurrent);
// Moves the current item by offset places; the first item stays and nothing moves before it.
void moveCurrentItem(QListWidget* list, int offset);
