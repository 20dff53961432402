// The disclaimer the user accepts before the program runs the web-video tool. Ok stays disabled
// until the user ticks the agreement box. GUI thread.
#pragma once

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QTextBrowser;

class InstallYTDownloadDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InstallYTDownloadDialog(QWidget* parent = nullptr);

    // The Markdown shown in the text area.
    static QString disclaimerText();

    QTextBrowser* textBrowser() const { return m_textBrowser; }
    QCheckBox* checkbox() const { return m_checkbox; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }

private:
    QTextBrowser* m_textBrowser = nullptr;
    QCheckBox* m_checkbox = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
};
