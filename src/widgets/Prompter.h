#pragma once
// Every modal question, message box and file dialog of the widgets goes through one prompter,
// so that tests can answer them without a blocking dialog. The application keeps the default,
// which shows the real Qt dialogs.

#include <QColor>
#include <QString>
#include <QStringList>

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
    // GUI thread. A critical box with the single button OK; by default the real box.
    virtual void critical(QWidget* parent, const QString& title, const QString& text);
    // GUI thread. A question with Yes and No; true for Yes. By default the real box.
    virtual bool question(QWidget* parent, const QString& title, const QString& text);
    // GUI thread. An open-files dialog for existing files; empty when cancelled. By default the
    // real dialog.
    virtual QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                         const QString& filter);
    // GUI thread. A modal colour dialog preset to initial; an invalid colour means cancelled.
    // The default shows Qt's colour dialog.
    virtual QColor getColor(QWidget* parent, const QColor& initial, const QString& title);
};

// The prompter in use (never null): the one set last, or the one that shows Qt's dialogs.
// Not owned by the caller.
Prompter& prompter();
// Installs a prompter (not owned; null restores the default). Tests install fakes.
void setPrompter(Prompter* replacement);
