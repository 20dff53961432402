#include "widgets/CustomListWidget.h"

#include <QDropEvent>
#include <QPainter>

CustomListWidget::CustomListWidget(QWidget* parent) : QListWidget(parent)
{
}

bool CustomListWidget::dropAllowed(const QObject* source, const QPoint& pos)
{
    // The first row (the list's first header) neither moves nor receives anything.
    QListWidgetItem* target = itemAt(pos);
    if ((source == this && currentRow() == 0) || (target && row(target) == 0))
        return false;
    if (partnerList && source == partnerList && partnerList->currentItem()) {
        const int id = partnerList->currentItem()->data(Qt::UserRole).toInt();
        // A command is listed once: the one already here is selected instead.
        if (id >= 0 && id <= ToolbarListItems::lastCommandElement && findElementItem(this, id, true))
            return false;
    }
    return true;
}

void CustomListWidget::dropEvent(QDropEvent* event)
{
    handleDrop(event, event->source());
}

void CustomListWidget::handleDrop(QDropEvent* event, QObject* source)
{
    if (!dropAllowed(source, event->position().toPoint())) {
        event->ignore();
        return;
    }
    const int id = partnerList && source == partnerList && partnerList->currentItem()
                       ? partnerList->currentItem()->data(Qt::UserRole).toInt()
                       : -1;
    QListWidget::dropEvent(event);
    if (id >= 0)
        findElementItem(this, id, true);
    emit handledDropEvent();
}

void CustomDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem changed(option);
    const int id = index.model() ? index.data(Qt::UserRole).toInt() : 0;
    if (id == ToolbarListItems::headerMarker) {
        painter->fillRect(changed.rect, changed.palette.dark());
        changed.palette.setColor(QPalette::Text, changed.palette.color(QPalette::BrightText));
    } else if (id == ToolbarListItems::separatorElement || id == ToolbarListItems::spacerElement) {
        changed.font.setBold(true);
        changed.font.setItalic(true);
        changed.palette.setColor(QPalette::Text, changed.palette.color(QPalette::Mid));
    }
    QStyledItemDelegate::paint(painter, changed, index);
}

QListWidgetItem* addHeaderItem(QListWidget* list, const QString& text, bool selectable)
{
    auto* item = new QListWidgetItem(text, list, ToolbarListItems::headerMarker);
    item->setData(Qt::UserRole, ToolbarListItems::headerMarker);
    if (!selectable)
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    return item;
}

QListWidgetItem* addElementItem(QListWidget* list, const QIcon& icon, const QString& text, int id, int position,
                                bool makeCurrent)
{
    auto* item = new QListWidgetItem(icon, text);
    item->setData(Qt::UserRole, id);
    item->setFlags(item->flags() | Qt::ItemIsDragEnabled);
    if (position < 0)
        list->addItem(item);
    else
        list->insertItem(position, item);
    if (makeCurrent)
        list->setCurrentItem(item);
    return item;
}

int currentElementId(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    if (!item)
        return -1;
    const int id = item->data(Qt::UserRole).toInt();
    return id == ToolbarListItems::headerMarker ? -1 : id;
}

QListWidgetItem* findElementItem(QListWidget* list, int id, bool makeCurrent)
{
    if (id < 0 || id > ToolbarListItems::lastCommandElement)
        return nullptr;
    for (int r = 0; r < list->count(); ++r) {
        QListWidgetItem* item = list->item(r);
        if (item->data(Qt::UserRole).toInt() == id) {
            if (makeCurrent)
                list->setCurrentItem(item);
            return item;
        }
    }
    return nullptr;
}

void moveCurrentItem(QListWidget* list, int offset)
{
    const int r = list->currentRow();
    if (r <= 0)
        return;
    const int target = r + offset;
    if (target <= 0 || target >= list->count())
        return;
    QListWidgetItem* item = list->takeItem(r);
    list->insertItem(target, item);
    list->setCurrentItem(item);
}
