#pragma once
// A modal, resizable dialog that shows one text file read-only (the settings file, the log file).
// GUI thread only.

#include <QDialog>

class QTextEdit;
class QVBoxLayout;

class TextViewer : public QDialog
{
    Q_OBJECT

public:
    explicit TextViewer(QWidget* parent = nullptr);

    // Shows the file's text and takes its path as title; a file that cannot be read changes nothing.
    void loadFile(const QString path);

    QTextEdit* textEdit() const { return textEditWidget; }

private:
    QVBoxLayout* verticalLayout = nullptr;
    QTextEdit* textEditWidget = nullptr;
};
