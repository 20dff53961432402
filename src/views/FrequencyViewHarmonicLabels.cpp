#include "views/FrequencyViewHarmonicLabels.h"

#include "options/FontTable.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QObject>
#include <QPointer>

#include <cmath>
#include <memory>

namespace HarmonicLabelsDetail {

std::unique_ptr<HarmonicLabels>& slot()
{
    static std::unique_ptr<HarmonicLabels> labels;
    return labels;
}

// The window whose destruction drops the set (only one is watched at a time).
QPointer<QObject>& watchedWindow()
{
    static QPointer<QObject> window;
    return window;
}

void prepareText(QStaticText& text, const QString& content, const QFont& font)
{
    text.setText(content);
    text.setTextFormat(Qt::PlainText);
    text.setPerformanceHint(QStaticText::AggressiveCaching);
    text.prepare(QTransform(), font);
}

} // namespace HarmonicLabelsDetail

HarmonicLabels& HarmonicLabels::instance()
{
    auto& labels = HarmonicLabelsDetail::slot();
    if (!labels) {
        labels = std::make_unique<HarmonicLabels>();
        // Font data must not outlive the application object.
        static bool routineAdded = false;
        if (!routineAdded && QCoreApplication::instance()) {
            qAddPostRoutine(&HarmonicLabels::release);
            routineAdded = true;
        }
    }
    return *labels;
}

bool HarmonicLabels::exists()
{
    return HarmonicLabelsDetail::slot() != nullptr;
}

void HarmonicLabels::release()
{
    HarmonicLabelsDetail::slot().reset();
}

void HarmonicLabels::releaseWith(QObject* window)
{
    QPointer<QObject>& watched = HarmonicLabelsDetail::watchedWindow();
    if (!window || watched == window)
        return;
    watched = window;
    QObject::connect(window, &QObject::destroyed, [] { HarmonicLabels::release(); });
}

void HarmonicLabels::prepare(bool force)
{
    if (prepared && !force)
        return;
    fontTableEntry(6).fillFont(font, 1.0, false);
    const QFontMetrics metrics(font);
    spaceWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    gap = static_cast<int>(std::floor(0.4 * spaceWidth));
    for (int k = 1; k <= Count; ++k)
        HarmonicLabelsDetail::prepareText(labels[static_cast<std::size_t>(k - 1)], QStringLiteral("H%1").arg(k), font);
    HarmonicLabelsDetail::prepareText(upTick, QStringLiteral("\u2223"), font);
    HarmonicLabelsDetail::prepareText(sideTick, QStringLiteral("\u2212"), font);
    prepared = true;
    ++generation;
}

QSize HarmonicLabels::box() const
{
    const QSizeF first = label(1).size();
    const QSizeF side = sideTick.size();
    const QSizeF up = upTick.size();
    return {2 * spaceWidth + static_cast<int>(std::ceil(side.width())) + static_cast<int>(std::ceil(first.width())) + gap,
            2 * spaceWidth + static_cast<int>(std::ceil(up.height())) + static_cast<int>(std::ceil(first.height())) + gap};
}
