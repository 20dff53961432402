#pragma once
// The drop-down of the Undo and Redo toolbar buttons: the steps that can be undone (redone), the
// next first. Hovering highlights an entry with all entries above it and names the number of
// steps below the list; a click asks for that many steps at once. GUI thread only.

#include <QMenu>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

class UndoRedoMenu : public QMenu
{
    Q_OBJECT

public:
    // No parent: the creator keeps the menu.
    UndoRedoMenu();

    // 0 undo menu, 1 redo menu; chooses the summary text.
    void setMode(const int& value);
    // Replaces the list by the texts, in their order (the next step first).
    void setItems(const QStringList& items);

    QListWidget* list() const { return listWidget; }
    QLineEdit* summary() const { return summaryEdit; }

signals:
    // The number of steps to undo or redo, at least 1.
    void doUndoRedo(int numActions);

public slots:
    void itemEntered(QListWidgetItem* item);
    void itemClicked(QListWidgetItem* item);
    void onAboutToShow();

private:
    QListWidget* listWidget = nullptr;  // owned by its widget action
    QLineEdit* summaryEdit = nullptr;   // owned by its widget action
    int mode = 0;
};
