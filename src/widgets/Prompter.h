#pragma once
// Every modal question, message box and file dialog of the widgets goes through one prompter,
// so that tests can answer them without a blocking dialog. The application keeps the default,
// which shows the real Qt dialogs.

#include <QColor>
#include <QString>
#include <QStringList>

class QDialog;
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

    // The answers of the question boxes below.
    enum class Answer
    {
        Yes,
        No,
        Ok,
        Cancel,
    };
    // GUI thread. A save-file dialog that starts on *selectedFilter (when given and non-empty)
    // and stores the filter chosen there; an empty result means cancelled.
    virtual QString getSaveFileNameWithFilter(QWidget* parent, const QString& caption, const QString& proposal,
                                              const QString& filter, QString* selectedFilter);
    // GUI thread. An open-file dialog; an empty result means cancelled.
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter);
    // GUI thread. A question box with Yes, No and Cancel, Yes the default.
    virtual Answer askYesNoCancel(QWidget* parent, const QString& title, const QString& text);
    // GUI thread. An information box with Ok and Cancel and no default button.
    virtual Answer askOkCancel(QWidget* parent, const QString& title, const QString& text);
    // GUI thread. A question box with Ok and Cancel and no default button, so that Return alone
    // does not confirm.
    virtual Answer askQuestionOkCancel(QWidget* parent, const QString& title, const QString& text);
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
    // GUI thread. Runs a modal dialog the caller built and returns its result code
    // (QDialog::Accepted or Rejected). By default the dialog's own exec; tests answer in its place.
    virtual int runDialog(QDialog& dialog);
};

// The prompter in use (never null): the one set last, or the one that shows Qt's dialogs.
// Not owned by the caller.
Prompter& prompter();
// Installs a prompter (not owned; null restores the default). Tests install fakes.
void setPrompter(Prompter* replacement);
