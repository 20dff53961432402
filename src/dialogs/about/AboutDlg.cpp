#include "dialogs/about/AboutDlg.h"

#include "foundation/Log.h"
#include "foundation/ScreenScale.h"
#include "foundation/StoredSettings.h"
#include "widgets/AutoscrollTextBrowser.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <csignal>

bool CAboutDlg::debugCrash = false;

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About %1").arg(QStringLiteral("Quorindel")));
    if (StoredSettings::DebugCrash.read())
        debugCrash = true;

    ScreenScale& scale = ScreenScale::instance();
    m_background.load(QStringLiteral(":/res/qmw-pro-dlg@2x.jpg"));
    m_background.setDevicePixelRatio(scale.scaleX(1.0));
    m_width = scale.scaleXRounded(m_background.width() / 2);
    m_height = scale.scaleYRounded(m_background.height() / 2);
    setFixedSize(m_width, m_height);
    qDebug() << "background bitmap scale: " << m_background.devicePixelRatio();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_text = new AutoscrollTextBrowser(this);
    m_text->setReadOnly(true);
    const int w = int(m_width * 0.93);
    const int h = int(m_height * 0.64);
    const int x = (width() - w) / 2;
    const int y = int(((height() - h) / 2) * 1.12);
    m_text->setGeometry(x, y, w, h);
    m_text->setWindowFlag(Qt::FramelessWindowHint, true);
    QPalette palette = m_text->viewport()->palette();
    QColor base = palette.color(QPalette::Base);
    base.setAlpha(220);
    palette.setColor(QPalette::Base, base);
    m_text->viewport()->setPalette(palette);
    m_text->setOpenExternalLinks(true);
    connect(m_text, &QTextBrowser::anchorClicked, this, &CAboutDlg::onAnchorClicked);

    QFile page(QStringLiteral(":/res/credits-en.html"));
    if (page.open(QIODevice::ReadOnly))
        m_text->setHtml(fillCreditsPage(QString::fromUtf8(page.readAll())));
}

QString CAboutDlg::fillCreditsPage(const QString& input) const
{
    QString page = input;
    const QDate built = QDate::fromString(QStringLiteral(QD_BUILD_DATE), Qt::ISODate);
    page.replace(QStringLiteral("APP_NAME"), QStringLiteral("Quorindel"));
    page.replace(QStringLiteral("POINTVER"), QStringLiteral(QD_VERSION_STRING));
    page.replace(QStringLiteral("BUILD_DATE"), QLocale::system().toString(built, QLocale::ShortFormat));
    page.replace(QStringLiteral("FONT_SIZE"), QString::number(8.0, 'f', 1));
    for (const char* phrase : {QT_TR_NOOP("Developed by"), QT_TR_NOOP("Conception and Design"), QT_TR_NOOP("Translations"),
                               QT_TR_NOOP("Software Development &amp; Testing"), QT_TR_NOOP("Libraries and Modules")})
        page.replace(QString::fromLatin1(phrase), tr(phrase));
    page.replace(QStringLiteral("\"Helvetica Neue\","), QString());
    if (!debugCrash)
        page.remove(QRegularExpression(QStringLiteral("<p>Debug:.*?</p>")));
    return page;
}

void CAboutDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_background, QRectF(QPointF(0, 0), QSizeF(m_background.size())));
}

void CAboutDlg::onAnchorClicked(const QUrl& url)
{
    if (url == QUrl(QStringLiteral("#crash"))) {
        logWarning("about to crash in order to test the crash handler");
        std::raise(SIGSEGV);
    } else if (url == QUrl(QStringLiteral("#freeze"))) {
        logWarning("about to freeze in order to test the crash handler");
        for (;;)
            QThread::sleep(100);
    }
}
