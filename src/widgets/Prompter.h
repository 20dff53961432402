#pragma once
// Every modal question, message box and file dialog of the widgets goes through one prompter,
// so that tests can answer them without a blocking dialog. The application keeps the default,
// which shows the real Qt dialogs.

#include <QColor>
#include <QString>

class QWidget;

class Prompter
{
public:
    virtual ~Prompter() = default;

    // GUI thread. A save-file dialog; an empty result means cancelled.
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& proposal,
                                    const QString& filter) = 0;
    // GUI thread. Modal boxes with the single button OK.
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    // GUI thread. A modal colour dialog preset to initial; an invalid colour means cancelled.
    // The default shows Qt's colour dialog.
    virtual QColor getColor(QWidget* parent, const QColor& initial, const QString& title);
};

// The prompter in use (never null): the one set last, or the one that shows Qt's dialogs.
// Not owned by the caller.
Prompter& prompter();
// Installs a prompter (not owned; null restores the default). Tests install fakes.
void setPrompter(Prompter* replacement);
