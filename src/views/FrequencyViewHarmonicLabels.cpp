#include "views/FrequencyViewHarmonicLabels.h"

#include "options-gui/FontTable.h"
#include "views/FrequencyView.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QTextLine>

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
    fonts.clear();
    glyphsReady = true;
    for (int k = 1; k <= Count; ++k)
        layOutGlyphs(labelGlyphs[static_cast<std::size_t>(k - 1)], QStringLiteral("H%1").arg(k));
    layOutGlyphs(upGlyphs, QStringLiteral("\u2223"));
    layOutGlyphs(sideGlyphs, QStringLiteral("\u2212"));
    // Room for every tick and label in one frame.
    for (FontRun& f : fonts) {
        f.indexes.reserve(static_cast<std::size_t>(Count) * 8);
        f.positions.reserve(static_cast<std::size_t>(Count) * 8);
    }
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

void HarmonicLabels::layOutGlyphs(Glyphs& glyphs, const QString& content)
{
    glyphs.indexes.clear();
    glyphs.positions.clear();
    glyphs.font = -1;
    // Laid out as a plain static text lays itself out, so that its glyphs land where it draws them.
    QTextLayout layout(content, font);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0.0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setPosition(QPointF(0.0, y));
        y += line.height();
    }
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1) {
        glyphsReady = false;
        return;
    }
    const QGlyphRun& run = runs.front();
    const QRawFont raw = run.rawFont();
    int index = 0;
    while (index < int(fonts.size()) && fonts[std::size_t(index)].run.rawFont() != raw)
        ++index;
    if (index == int(fonts.size())) {
        fonts.emplace_back();
        fonts.back().run.setRawFont(raw);
    }
    glyphs.font = index;
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    glyphs.indexes.assign(indexes.begin(), indexes.end());
    glyphs.positions.assign(positions.begin(), positions.end());
}

void HarmonicLabels::cornersOf(const HarmonicLabelPlace& place, bool vertical, QPointF& tickAt, QPointF& labelAt) const
{
    const QSizeF tickSize = tick(vertical).size();
    const QSizeF labelSize = label(place.harmonic).size();
    if (vertical) {
        tickAt = QPointF(place.tick.x(), place.tick.y() - tickSize.height() / 2.0);
        labelAt = QPointF(place.label.x(), place.label.y() - labelSize.height() / 2.0);
    } else {
        tickAt = QPointF(place.tick.x() - tickSize.width() / 2.0, place.tick.y() - tickSize.height());
        labelAt = QPointF(place.label.x() - labelSize.width() / 2.0, place.label.y() - labelSize.height());
    }
}

void HarmonicLabels::drawEach(QPainter& painter, const HarmonicLabelPlace* places, int count, bool vertical) const
{
    for (int i = 0; i < count; ++i) {
        QPointF tickAt, labelAt;
        cornersOf(places[i], vertical, tickAt, labelAt);
        painter.drawStaticText(tickAt, tick(vertical));
        painter.drawStaticText(labelAt, label(places[i].harmonic));
    }
}

void HarmonicLabels::draw(QPainter& painter, const HarmonicLabelPlace* places, int count, bool vertical)
{
    if (!glyphsReady) {
        drawEach(painter, places, count, vertical);
        return;
    }
    for (FontRun& f : fonts) {
        f.indexes.clear();
        f.positions.clear();
    }
    auto add = [this](const Glyphs& glyphs, const QPointF& at) {
        FontRun& f = fonts[std::size_t(glyphs.font)];
        f.indexes.insert(f.indexes.end(), glyphs.indexes.begin(), glyphs.indexes.end());
        for (const QPointF& p : glyphs.positions)
            f.positions.push_back(p + at);
    };
    const Glyphs& tickGlyphs = vertical ? sideGlyphs : upGlyphs;
    for (int i = 0; i < count; ++i) {
        QPointF tickAt, labelAt;
        cornersOf(places[i], vertical, tickAt, labelAt);
        add(tickGlyphs, tickAt);
        add(labelGlyphs[std::size_t(places[i].harmonic - 1)], labelAt);
    }
    for (FontRun& f : fonts) {
        if (f.indexes.empty())
            continue;
        f.run.setRawData(f.indexes.data(), f.positions.data(), int(f.indexes.size()));
        painter.drawGlyphRun(QPointF(0.0, 0.0), f.run);
    }
}
