#include "widgets/Prompter.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

class DialogPrompter final : public Prompter
{
public:
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& proposal,
                            const QString& filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, proposal, filter);
    }
    void information(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::information(parent, title, text);
    }
    void warning(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::warning(parent, title, text);
    }
};

Prompter* installedPrompter = nullptr;

} // namespace

bool Prompter::question(QWidget* parent, const QString& title, const QString& text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton) ==
           QMessageBox::Ok;
}

Prompter& prompter()
{
    static DialogPrompter dialogs;
    return installedPrompter ? *installedPrompter : dialogs;
}

void setPrompter(Prompter* replacement)
{
    installedPrompter = replacement;
}
