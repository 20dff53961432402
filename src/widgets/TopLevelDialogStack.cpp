#include "widgets/TopLevelDialogStack.h"

#include <QDialog>

namespace TopLevelDialogStackDetail {

QList<QDialog*>& list()
{
    static QList<QDialog*> dialogs;
    return dialogs;
}

} // namespace TopLevelDialogStackDetail

void TopLevelDialogStack::add(QDialog* dialog)
{
    if (dialog && !TopLevelDialogStackDetail::list().contains(dialog))
        TopLevelDialogStackDetail::list().append(dialog);
}

void TopLevelDialogStack::remove(QDialog* dialog)
{
    TopLevelDialogStackDetail::list().removeAll(dialog);
}

void TopLevelDialogStack::bringToTop(QDialog* dialog)
{
    if (!dialog)
        return;
    TopLevelDialogStackDetail::list().removeAll(dialog);
    TopLevelDialogStackDetail::list().append(dialog);
}

void TopLevelDialogStack::raiseAll()
{
    // A copy: raising may activate a window whose handler changes the list.
    const QList<QDialog*> dialogs = TopLevelDialogStackDetail::list();
    for (QDialog* dialog : dialogs)
        dialog->raise();
}

const QList<QDialog*>& TopLevelDialogStack::dialogs()
{
    return TopLevelDialogStackDetail::list();
}
