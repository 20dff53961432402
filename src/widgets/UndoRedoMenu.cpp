#include "widgets/UndoRedoMenu.h"

#include "foundation/ScreenScale.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QWidgetAction>

UndoRedoMenu::UndoRedoMenu() : QMenu(nullptr)
{
    ScreenScale& scale = ScreenScale::instance();
    listWidget = new QListWidget();
    listWidget->setSelectionMode(QAbstractItemView::MultiSelection);
    // Hovering must report entered items without a button held.
    listWidget->setMouseTracking(true);
    listWidget->setFixedSize(int(170 * scale.factorX()), int(130 * scale.factorY()));
    listWidget->setStyleSheet(
        QStringLiteral("QListView::item:selected { background: palette(highlight); "
                       "color: palette(highlighted-text); }"));
    auto* listAction = new QWidgetAction(this);
    listAction->setDefaultWidget(listWidget);
    addAction(listAction);

    summaryEdit = new QLineEdit();
    summaryEdit->setReadOnly(true);
    summaryEdit->setAlignment(Qt::AlignCenter);
    auto* summaryAction = new QWidgetAction(this);
    summaryAction->setDefaultWidget(summaryEdit);
    addAction(summaryAction);

    connect(listWidget, SIGNAL(itemEntered(QListWidgetItem*)), this, SLOT(itemEntered(QListWidgetItem*)));
    connect(listWidget, SIGNAL(itemClicked(QListWidgetItem*)), this, SLOT(itemClicked(QListWidgetItem*)));
    connect(this, SIGNAL(aboutToShow()), this, SLOT(onAboutToShow()));
}

void UndoRedoMenu::setMode(const int& value)
{
    mode = value;
}

void UndoRedoMenu::setItems(const QStringList& items)
{
    listWidget->clear();
    listWidget->addItems(items);
}

void UndoRedoMenu::itemEntered(QListWidgetItem* item)
{
    if (!item)
        return;
    const int row = listWidget->row(item);
    listWidget->clearSelection();
    const QModelIndex first = listWidget->model()->index(0, 0);
    const QModelIndex last = listWidget->model()->index(row, 0);
    listWidget->selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::Select
                                                                          | QItemSelectionModel::Current
                                                                          | QItemSelectionModel::Rows);
    const int steps = row + 1;
    summaryEdit->setText(mode == 0 ? tr("Undo %n action(s)", nullptr, steps) : tr("Redo %n action(s)", nullptr, steps));
}

void UndoRedoMenu::itemClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    emit doUndoRedo(listWidget->row(item) + 1);
    hide();
}

void UndoRedoMenu::onAboutToShow()
{
    // A reopened menu starts without a highlight.
    listWidget->clearSelection();
    summaryEdit->clear();
}
