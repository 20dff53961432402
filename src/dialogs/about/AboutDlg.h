// The About window: the background picture with the credits page scrolling by itself in a
// semi-transparent text area. GUI thread.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

class AutoscrollTextBrowser;
class QUrl;

class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // The crash-test links stay on the page; set by "debugCrash" on the command line or in the
    // settings, never cleared.
    static bool debugCrash;

    // Fills the page's markers and phrases; drops the "Debug:" paragraph unless debugCrash.
    QString fillCreditsPage(const QString& page) const;
    AutoscrollTextBrowser* textArea() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void onAnchorClicked(const QUrl& url);

private:
    QPixmap m_background;
    int m_width = 0;
    int m_height = 0;
    AutoscrollTextBrowser* m_text = nullptr;
};
