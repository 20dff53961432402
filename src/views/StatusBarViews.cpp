#include "views/StatusBarViews.h"

#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options-gui/FontTable.h"
#include "views/ViewSession.h"

#include <QPainter>

StatusBarView::StatusBarView(ViewSession* viewSession, MultiOpenGLWindow* host, int id)
    : OpenGLBitmapChildWindow(host, id)
    , session(viewSession)
{
    StatusBarView::customUIChanged();
}

void StatusBarView::customUIChanged()
{
    fontTableEntry(fontKind).fillFont(font, 1.0, false);
    pen = QPen(tableQColor(71));
    invalidate();
}

bool StatusBarView::paintBitmap()
{
    if (imageValid || image.isNull())
        return false;
    image.fill(tableQColor(68));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(pen);
    drawContent(painter);
    imageValid = true;
    return true;
}

EggAudioStatusBarView::EggAudioStatusBarView(ViewSession* s, MultiOpenGLWindow* host, int id)
    : StatusBarView(s, host, id)
{
    if (session && session->timeRulerEvents())
        session->timeRulerEvents()->addTimeRulerListener(this);
}

EggAudioStatusBarView::~EggAudioStatusBarView()
{
    if (session && session->timeRulerEvents())
        session->timeRulerEvents()->removeTimeRulerListener(this);
}

QString AudioStatusBarView::valuesText() const
{
    const double delay = Options::BrisantoGraphOptions::current().eggDisplay.eggAudioDelay;
    return tr("Delay: %1 ms").arg(delay, 0, 'f', 2) + QStringLiteral("  ");
}

void AudioStatusBarView::drawContent(QPainter& painter)
{
    const QRect r(QPoint(0, 0), image.size());
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral(" ") + tr("Audio"));
    painter.drawText(r, Qt::AlignRight | Qt::AlignVCenter, valuesText());
}

QString EggStatusBarView::valuesText()
{
    ShortTermPicture picture;
    if (!session || !session->prepareShortTerm(image.width(), picture))
        return QString();
    const Options::QMOptions& egg = Options::BrisantoGraphOptions::current().eggOptions;
    QString text;
    if (!egg.useDEGGPeaks)
        text = tr("Criterion Level: %1").arg(egg.criterionLevel, 0, 'f', 2) + QStringLiteral("  ");
    const double quotient = picture.shownSamples > 0 ? picture.contactQuotient : 0.0;
    return text + tr("Contact Quotient: %1").arg(quotient, 0, 'f', 2) + QStringLiteral("  ");
}

void EggStatusBarView::drawContent(QPainter& painter)
{
    const QString values = valuesText();
    if (values.isEmpty())
        return;
    const QRect r(QPoint(0, 0), image.size());
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral(" ") + tr("EGG"));
    painter.drawText(r, Qt::AlignRight | Qt::AlignVCenter, values);
}
