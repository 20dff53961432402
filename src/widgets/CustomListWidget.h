#pragma once
// A list widget that knows its partner list and announces each drop it handled. The toolbar
// customisation moves command entries between such a pair: the first row of a list is fixed (no
// drop onto it, no drag of it), and a command dragged over from the partner is added only once;
// a second drop of it just selects the entry already there. GUI thread only.

#include <QListWidget>

class CustomListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit CustomListWidget(QWidget* parent = nullptr);

    // The other list of the pair; not owned, null until the owner sets it.
    CustomListWidget* partner = nullptr;

    // Makes the first entry whose Qt::UserRole value is id current; only command ids (0 to 334)
    // are looked for. False when there is none.
    bool makeCommandCurrent(int id);

signals:
    void handledDropEvent();

protected:
    void dropEvent(QDropEvent* event) override;
    // The drop rules for a drag that started in source (null: another program).
    void handleDrop(QDropEvent* event, QObject* source);
};
