#pragma once
// A list widget that knows its partner list and announces each drop it handled. The toolbar
// customisation moves command entries between such a pair; the drop itself comes with it.
// GUI thread only.

#include <QListWidget>

class CustomListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit CustomListWidget(QWidget* parent = nullptr);

    // The other list of the pair; not owned, null until the owner sets it.
    CustomListWidget* partner = nullptr;

signals:
    void handledDropEvent();
};
