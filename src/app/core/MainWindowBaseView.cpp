// The command layer's side toward the active document view: the forwarders of the commands the
// view carries out and the view's part of the update pass.
#include "app/core/MainWindowBase.h"

#include "views/commands/TQViewBase.h"

#include <QAction>

// The view's own dispatch, generated from the same rows, picks the operation.
#define QD_DEFINE_FORWARDER(index, Name, identifier)                                                                   \
    void MainWindowBase::On##Name()                                                                                   \
    {                                                                                                                 \
        if (TQViewBase* view = activeView())                                                                          \
            view->execute(index);                                                                                     \
    }
QD_VIEW_COMMANDS_WITH_UPDATE(QD_DEFINE_FORWARDER)
QD_VIEW_COMMANDS(QD_DEFINE_FORWARDER)
#undef QD_DEFINE_FORWARDER
#define QD_DEFINE_RENAMED_FORWARDER(index, Name, identifier, ViewName)                                                 \
    void MainWindowBase::On##Name()                                                                                   \
    {                                                                                                                 \
        if (TQViewBase* view = activeView())                                                                          \
            view->execute(index);                                                                                     \
    }
QD_VIEW_COMMANDS_OTHER_NAME(QD_DEFINE_RENAMED_FORWARDER)
#undef QD_DEFINE_RENAMED_FORWARDER

void MainWindowBase::updateViewActions(TQViewBase* view)
{
#define QD_UPDATE_VIEW_COMMAND(index, Name, identifier) view->updateAction(index, actionById(index));
    QD_VIEW_UPDATES(QD_UPDATE_VIEW_COMMAND)
#undef QD_UPDATE_VIEW_COMMAND
}
