#include "widgets/Prompter.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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

void Prompter::critical(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::critical(parent, title, text);
}

bool Prompter::question(QWidget* parent, const QString& title, const QString& text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QStringList Prompter::getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                       const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QColor Prompter::getColor(QWidget* parent, const QColor& initial, const QString& title)
{
    return QColorDialog::getColor(initial, parent, title);
}

int Prompter::runDialog(QDialog& dialog)
{
    return dialog.exec();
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

QString Prompter::getSaveFileNameWithFilter(QWidget* parent, const QString& caption, const QString& proposal,
                                           const QString& filter, QString* selectedFilter)
{
    return QFileDialog::getSaveFileName(parent, caption, proposal, filter, selectedFilter);
}

QString Prompter::getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

Prompter::Answer Prompter::askYesNoCancel(QWidget* parent, const QString& title, const QString& text)
{
    switch (QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

Prompter::Answer Prompter::askOkCancel(QWidget* parent, const QString& title, const QString& text)
{
    const auto button = QMessageBox::information(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                                 QMessageBox::NoButton);
    return button == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

Prompter::Answer Prompter::askQuestionOkCancel(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setEscapeButton(QMessageBox::Cancel);
    const auto clearDefault = [&box]() {
        for (QAbstractButton* button : box.buttons()) {
            if (auto* push = qobject_cast<QPushButton*>(button)) {
                push->setAutoDefault(false);
                push->setDefault(false);
            }
        }
    };
    clearDefault();
    // The box's button row makes its first accepting button the default one when it is shown:
    // that is undone as soon as the box is up.
    QTimer::singleShot(0, &box, clearDefault);
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}
