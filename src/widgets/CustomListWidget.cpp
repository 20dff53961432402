#include "widgets/CustomListWidget.h"

#include <QDropEvent>

namespace CustomListWidgetDetail {

// Command ids; separators and spacers (335 to 337) may be dropped any number of times.
constexpr int kLastCommandId = 334;

} // namespace CustomListWidgetDetail

CustomListWidget::CustomListWidget(QWidget* parent) : QListWidget(parent)
{
}

bool CustomListWidget::makeCommandCurrent(int id)
{
    if (id < 0 || id > CustomListWidgetDetail::kLastCommandId)
        return false;
    for (int row = 0; row < count(); ++row) {
        if (item(row)->data(Qt::UserRole).toInt() == id) {
            setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void CustomListWidget::dropEvent(QDropEvent* event)
{
    handleDrop(event, event->source());
}

void CustomListWidget::handleDrop(QDropEvent* event, QObject* source)
{
    // The first row stays where it is and nothing goes before it; below the last row is fine.
    const QModelIndex target = indexAt(event->position().toPoint());
    if ((source == this && currentRow() == 0) || (target.isValid() && target.row() == 0)) {
        event->ignore();
        return;
    }
    bool fromPartner = false;
    int id = -1;
    if (partner && source == partner && partner->currentItem()) {
        fromPartner = true;
        id = partner->currentItem()->data(Qt::UserRole).toInt();
        // A command is on a toolbar once: the existing entry is shown instead.
        if (makeCommandCurrent(id)) {
            event->ignore();
            return;
        }
    }
    QListWidget::dropEvent(event);
    if (fromPartner)
        makeCommandCurrent(id);
    emit handledDropEvent();
}
