#include "views/PianoKeyboardRenderer.h"

#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options-gui/FontTable.h"
#include "options/FrequencyConverter.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace PianoKeyboardDetail {

constexpr int OctaveLength = 532;   // along the keys
constexpr int OctaveDepth = 444;    // across the keys
constexpr int Octaves = 10;
constexpr int LowestBoundary = 0;   // grid boundary where key 0 (C0) starts
constexpr int HighestBoundary = 280;  // 4 grid units after the start of key 119 (B9)
constexpr int WhiteSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
// White index of each semitone; a black key holds the complement of the white key to its left.
constexpr int WhiteIndexOfSemitone[12] = {0, ~0, 1, ~1, 2, 3, ~3, 4, ~4, 5, ~5, 6};
constexpr double NotchFraction[7][2] = {
    {0.0, 49.0 / 532.0},           {90.0 / 532.0, 144.0 / 532.0}, {185.0 / 532.0, 0.0},
    {0.0, 272.0 / 532.0},          {313.0 / 532.0, 356.0 / 532.0}, {397.0 / 532.0, 439.0 / 532.0},
    {480.0 / 532.0, 0.0}};
constexpr QRect BlackKeysHorizontal[5] = {{50, 2, 40, 276}, {145, 2, 40, 276}, {273, 2, 40, 276}, {357, 2, 40, 276}, {440, 2, 40, 276}};
constexpr QRect BlackKeysVertical[5] = {{2, 51, 276, 41}, {2, 135, 276, 41}, {2, 219, 276, 41}, {2, 347, 276, 41}, {2, 442, 276, 41}};

int roundHalfAway(double v)
{
    return static_cast<int>(std::lround(v));
}

// The depth of the keys' back part (where black keys lie) for keys `keyLength` long.
int backDepth(int keyLength)
{
    return roundHalfAway(keyLength * 277.0 / 444.0);
}

QColor entryColour(int entry)
{
    return tableQColor(entry);
}

} // namespace PianoKeyboardDetail

namespace PKD = PianoKeyboardDetail;

// ----- PianoKeyImages ------------------------------------------------------------------------

PianoKeyImages::PianoKeyImages(const FrequencyConverter& frequencies, int orientationValue)
    : frequencies_(frequencies)
{
    converter.setScaleMode(1, false);
    setOrientation(orientationValue);
    resetRange();
}

double PianoKeyImages::lowestFrequency() const
{
    return frequencies_.keyBoundaryFrequency(PKD::LowestBoundary);
}

double PianoKeyImages::highestFrequency() const
{
    return frequencies_.keyBoundaryFrequency(PKD::HighestBoundary);
}

void PianoKeyImages::setOrientation(int value)
{
    orientation = value;
    const QRect* rects = value == 2 ? PKD::BlackKeysVertical : PKD::BlackKeysHorizontal;
    std::copy(rects, rects + 5, blackKeys.begin());
    base = QImage();
}

QSize PianoKeyImages::pictureSize() const
{
    if (base.isNull() || !tiled)
        return base.size();
    return orientation != 2 ? QSize(PKD::OctaveLength * PKD::Octaves, PKD::OctaveDepth)
                            : QSize(PKD::OctaveDepth, PKD::OctaveLength * PKD::Octaves);
}

QImage PianoKeyImages::picture(const QImage& octave) const
{
    if (octave.isNull() || !tiled)
        return octave;
    QImage strip(pictureSize(), QImage::Format_RGB32);
    QPainter painter(&strip);
    const bool horizontal = orientation != 2;
    for (int i = 0; i < PKD::Octaves; ++i) {
        const QPoint at = horizontal ? QPoint(i * PKD::OctaveLength, 0) : QPoint(0, i * PKD::OctaveLength);
        painter.drawImage(QRect(at, octave.size()), octave, octave.rect());
    }
    painter.end();
    return strip;
}

QImage PianoKeyImages::octave(int layer) const
{
    if (layer <= 0 || base.isNull())
        return base;
    // Painted over whole: the copy only carries the base's size, format and pixel ratio.
    QImage image = base.copy();
    paintOctave(image, layer == 2, layer == 1, layer == 3);
    return image;
}

void PianoKeyImages::resetRange()
{
    converter.setRange(lowestFrequency(), highestFrequency(), false);
}

void PianoKeyImages::paintOctave(QImage& image, bool whiteDown, bool blackDown, bool selectedKeys) const
{
    const bool horizontal = orientation != 2;
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QColor whiteBrush = PKD::entryColour(whiteDown ? 2 : 84);
    QColor blackBrush = PKD::entryColour(blackDown ? 2 : 85);
    if (selectedKeys)
        whiteBrush = blackBrush = PKD::entryColour(1);
    painter.setBrush(whiteBrush);
    for (int i = 0; i < 7; ++i) {
        const QRectF key = horizontal ? QRectF(i * 76, -10, 76, whiteDown ? 441 : 436)
                                      : QRectF(-10, i * 76, whiteDown ? 452 : 447, 76);
        painter.drawRoundedRect(key, 5, 5, Qt::AbsoluteSize);
    }
    painter.setPen(QPen(QColor(6, 6, 6), 1));
    painter.setBrush(blackBrush);
    for (const QRect& r : blackKeys) {
        QRectF key(r);
        if (horizontal)
            key.setTop(-10);
        else
            key.setLeft(-10);
        painter.drawRoundedRect(key, 5, 5, Qt::AbsoluteSize);
    }
    painter.setPen(QPen(Qt::black, 3));
    if (horizontal)
        painter.drawLine(QPointF(0, 1), QPointF(PKD::OctaveLength, 1));
    else
        painter.drawLine(QPointF(1, 0), QPointF(1, PKD::OctaveLength));
}

void PianoKeyImages::load(double ratio, bool tile)
{
    const bool horizontal = orientation != 2;
    QImage up(horizontal ? QStringLiteral(":/images/horiz_up@2x.png") : QStringLiteral(":/images/vert_up@2x.png"));
    if (up.isNull()) {
        base = QImage();
        return;
    }
    up.setDevicePixelRatio(ratio);
    base = up;
    paintOctave(base, false, false, false);
    tiled = tile;
    if (!tile)
        return;
    vertical = !horizontal;
    converter.setScaleMode(1, false);
    resetRange();
    converter.setViewExtent(PKD::OctaveLength * PKD::Octaves);
    converter.setFlipped(vertical);
}

// ----- PianoKeyboardRenderer -----------------------------------------------------------------

PianoKeyboardRenderer::PianoKeyboardRenderer(const FrequencyConverter& frequencyConverter, const LinLogConverter& axisConverter)
    : orientation(axisConverter.flipped() ? 2 : 1)
    , frequencies(frequencyConverter)
    , axis(axisConverter)
    , images(frequencyConverter, axisConverter.flipped() ? 2 : 1)
{
    applyCustomUI();
}

void PianoKeyboardRenderer::applyCustomUI()
{
    const FontTable::FontEntry& entry = fontTableEntry(2);
    keyFont = QFont(QString::fromStdWString(entry.face));
    keyFont.setPointSizeF(std::max(1.0, entry.size * ScreenScale::instance().factorX()));
    keyFont.setStyleStrategy(QFont::PreferAntialias);
    images.resetRange();
    clearLayers();
}

void PianoKeyboardRenderer::updateOrientation()
{
    const int current = axis.flipped() ? 2 : 1;
    if (current == orientation)
        return;
    orientation = current;
    images.setOrientation(current);
    clearLayers();
}

void PianoKeyboardRenderer::loadImages()
{
    images.load(1.0, true);
}

void PianoKeyboardRenderer::clearLayers()
{
    for (QImage& layer : layers_)
        layer = QImage();
}

void PianoKeyboardRenderer::render(int width, int height, double ratio)
{
    pixelRatio = ratio > 0.0 ? ratio : 1.0;
    const int w = static_cast<int>(std::lround(width * pixelRatio));
    const int h = static_cast<int>(std::lround(height * pixelRatio));
    if (w <= 0 || h <= 0)
        return;
    const bool vert = isVertical();
    const int along = vert ? h : w;
    // Edges of the first and last key along the keyboard, measured from its low end.
    double a, e;
    if (vert) {
        a = along - axis.toPixelExact(images.lowestFrequency()) * pixelRatio;
        e = along - axis.toPixelExact(images.highestFrequency()) * pixelRatio;
    } else {
        a = axis.toPixelExact(images.lowestFrequency()) * pixelRatio;
        e = axis.toPixelExact(images.highestFrequency()) * pixelRatio;
    }
    const int start = -PKD::roundHalfAway(a);
    const double length = e - a;
    const QSize size(PKD::roundHalfAway(length), vert ? w : h);
    // A scrolled axis moves the keys without changing their length: the start counts too.
    const bool changed = size != keyboardSize || start != keyboardStart || layers_[0].isNull()
                         || layers_[0].size() != QSize(w, h);
    keyboardSize = size;
    keyboardStart = start;
    keyboardLength = length;
    layerLength_ = along;
    octaveWidth = length / PKD::Octaves;
    for (int i = 0; i < 7; ++i)
        for (int side = 0; side < 2; ++side)
            notches[i][side] = octaveWidth * PKD::NotchFraction[i][side];
    if (!changed)
        return;
    renderLayers(w, h, a, length);
    drawLabels(w, h);
    ++layerBuilds;
}

void PianoKeyboardRenderer::renderLayers(int w, int h, double a, double length)
{
    const bool vert = isVertical();
    for (size_t i = 0; i < layers_.size(); ++i) {
        QImage& layer = layers_[i];
        layer = QImage(w, h, QImage::Format_RGB32);
        layer.fill(layerBackground);
        if (images.base.isNull())
            continue;
        // One octave and its ten-octave strip at a time, dropped once its layer is drawn.
        const QImage source = images.picture(images.octave(static_cast<int>(i)));
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const int sourceLength = vert ? source.height() : source.width();
        if (length <= sourceLength) {
            const int scaled = PKD::roundHalfAway(length);
            if (scaled <= 0)
                continue;
            const QImage fitted = vert ? source.scaled(w, scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                       : source.scaled(scaled, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // Vertically the keyboard's top edge is its high end.
            const int at = vert ? PKD::roundHalfAway(h - a - length) : PKD::roundHalfAway(a);
            painter.drawImage(vert ? QPoint(0, at) : QPoint(at, 0), fitted);
        } else {
            // Zoomed in past the pictures' resolution: stretch only the visible part.
            const double f0 = axis.fromPixel(axis.pixelStart());
            const double f1 = axis.fromPixel(axis.pixelEnd());
            const double p0 = images.converter.toPixelExact(f0);
            const double p1 = images.converter.toPixelExact(f1);
            const double first = std::min(p0, p1);
            const double extent = std::fabs(p1 - p0);
            const QRectF cut = vert ? QRectF(0, first, PKD::OctaveDepth, extent) : QRectF(first, 0, extent, PKD::OctaveDepth);
            painter.drawImage(QRectF(0, 0, w, h), source, cut);
        }
    }
    for (QImage& layer : layers_)
        layer.setDevicePixelRatio(1.0);
}

void PianoKeyboardRenderer::drawLabels(int w, int h)
{
    const QFontMetrics metrics(keyFont);
    const double ratio = pixelRatio;
    const auto tables = frequencies.tables();
    for (size_t index : {size_t(0), size_t(2), size_t(3)}) {
        QImage& layer = layers_[index];
        layer.setDevicePixelRatio(ratio);
        if (!isVertical()) {
            const double keyWidth = keyboardLength / ratio / WhiteKeyCount;
            if (std::floor(keyWidth) < metrics.horizontalAdvance(QStringLiteral("G0")))
                continue;
            QPainter painter(&layer);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setFont(keyFont);
            painter.setPen(PKD::entryColour(86));
            const int baseline = PKD::roundHalfAway(h / ratio - metrics.height()
                                                    - PKD::roundHalfAway(6.0 * ScreenScale::instance().factorY())
                                                    + metrics.ascent());
            for (int j = 0; j < WhiteKeyCount; ++j) {
                const QString& name = tables->name(12 * (j / 7) + PKD::WhiteSemitone[j % 7]);
                const int textWidth = metrics.horizontalAdvance(name);
                const int x = PKD::roundHalfAway((j + 0.5) * keyWidth - keyboardStart / ratio - textWidth / 2.0);
                painter.drawText(QPoint(x, baseline), name);
            }
        } else {
            const QString sample = frequencies.sampleNoteText();
            if (keyboardLength / ratio / WhiteKeyCount < metrics.height())
                continue;
            QPainter painter(&layer);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setFont(keyFont);
            painter.setPen(PKD::entryColour(86));
            QRect back0, front0;
            buildKeyRects(0, h, w, back0, front0);
            const QRect f0 = turned(front0);
            const double right = (f0.x() + f0.width() - (f0.width() - metrics.horizontalAdvance(sample) * ratio) / 2.0) / ratio;
            for (int j = 0; j < WhiteKeyCount; ++j) {
                QRect back, front;
                buildKeyRects(j, h, w, back, front);
                const QRect f = turned(front);
                QRectF logical(f.x() / ratio, f.y() / ratio, f.width() / ratio, f.height() / ratio);
                logical.setRight(right);
                painter.drawText(logical, Qt::AlignRight | Qt::AlignVCenter,
                                 tables->name(12 * (j / 7) + PKD::WhiteSemitone[j % 7]));
            }
        }
    }
}

QImage PianoKeyboardRenderer::buildAtlas() const
{
    const QImage& any = layers_[0];
    if (any.isNull())
        return QImage();
    const int lw = any.width(), lh = any.height();
    const bool vert = isVertical();
    QImage atlas(vert ? QSize(5 * lw, lh) : QSize(lw, 5 * lh), QImage::Format_RGB32);
    atlas.fill(layerBackground);
    QPainter painter(&atlas);
    auto put = [&](int slot, const QImage& layer) {
        const QRect target = vert ? QRect(slot * lw, 0, lw, lh) : QRect(0, slot * lh, lw, lh);
        painter.drawImage(target, layer, QRectF(0, 0, layer.width(), layer.height()));
    };
    put(0, layers_[2]);
    put(1, layers_[1]);
    put(2, layers_[3]);
    // Slot 4: selected white keys with pressed black keys over them, for a white key whose
    // neighbouring black key sounds.
    put(4, layers_[3]);
    for (int key = 0; key < 12 * PKD::Octaves; ++key) {
        if (PKD::WhiteIndexOfSemitone[key % 12] >= 0)
            continue;
        QRect back, front;
        bool white = false;
        keyRects(key, &back, &front, &white);
        const QRect target = back.translated(vert ? 4 * lw : 0, vert ? 0 : 4 * lh);
        painter.drawImage(target, layers_[1], back);
    }
    painter.end();
    atlas.setDevicePixelRatio(pixelRatio);
    return atlas;
}

QRect PianoKeyboardRenderer::turned(const QRect& r) const
{
    if (!isVertical())
        return r;
    // x along, y across -> x across, y measured down from the top (the keyboard's high end).
    return QRect(r.y(), layerLength_ - (r.x() + r.width()), r.height(), r.width());
}

void PianoKeyboardRenderer::buildKeyRects(int j, int layerLength, int keyLength, QRect& back, QRect& front) const
{
    (void)layerLength;
    const double w = keyboardLength / WhiteKeyCount;
    const int depth = PKD::backDepth(keyLength);
    const int f0 = PKD::roundHalfAway(j * w) - keyboardStart;
    const int f1 = PKD::roundHalfAway((j + 1) * w) - keyboardStart;
    front = QRect(f0, depth, f1 - f0, keyLength - depth);
    const double octaveX = (j / 7) * octaveWidth - keyboardStart;
    const auto& notch = notches[static_cast<size_t>(j % 7)];
    const int b0 = notch[0] != 0.0 ? PKD::roundHalfAway(octaveX + notch[0]) : f0;
    const int b1 = notch[1] != 0.0 ? PKD::roundHalfAway(octaveX + notch[1]) : f1;
    back = QRect(b0, 0, b1 - b0, depth);
}

int PianoKeyboardRenderer::keyAt(double x, double y, QRect* backRect, QRect* frontRect, bool* isWhite, bool strict) const
{
    if (keyboardLength <= 0.0 || layers_[0].isNull())
        return -1;
    const bool vert = isVertical();
    const int keyLength = vert ? layers_[0].width() : layers_[0].height();
    const double t = vert ? layerLength_ - y : x;
    const double s = vert ? x : y;
    const double w = keyboardLength / WhiteKeyCount;
    int j = static_cast<int>(std::floor((t + keyboardStart) / w));
    if (j < 0 || j >= WhiteKeyCount) {
        if (strict)
            return -1;
        j = std::clamp(j, 0, WhiteKeyCount - 1);
    }
    QRect back, front;
    buildKeyRects(j, layerLength_, keyLength, back, front);
    int key = PKD::WhiteSemitone[j % 7] + 12 * (j / 7);
    bool white = true;
    if (s < PKD::backDepth(keyLength)) {
        const double octaveX = (j / 7) * octaveWidth - keyboardStart;
        const auto& notch = notches[static_cast<size_t>(j % 7)];
        if (notch[0] != 0.0 && t < back.x()) {
            const int left = PKD::roundHalfAway(octaveX + notches[static_cast<size_t>(j % 7 - 1)][1]);
            back = QRect(left, 0, back.x() - left, back.height());
            white = false;
            --key;
        } else if (notch[1] != 0.0 && t >= back.x() + back.width()) {
            const int right = PKD::roundHalfAway(octaveX + notches[static_cast<size_t>(j % 7 + 1)][0]);
            back = QRect(back.x() + back.width(), 0, right - (back.x() + back.width()), back.height());
            white = false;
            ++key;
        }
    }
    if (backRect)
        *backRect = turned(back);
    if (frontRect)
        *frontRect = turned(front);
    if (isWhite)
        *isWhite = white;
    return key;
}

void PianoKeyboardRenderer::keyRects(int key, QRect* backRect, QRect* frontRect, bool* isWhite) const
{
    const bool vert = isVertical();
    const int keyLength = layers_[0].isNull() ? keyboardSize.height() : (vert ? layers_[0].width() : layers_[0].height());
    const int code = PKD::WhiteIndexOfSemitone[((key % 12) + 12) % 12];
    const bool white = code >= 0;
    const int whiteIndex = white ? code : ~code;
    const int j = 7 * (key / 12) + whiteIndex;
    QRect back, front;
    buildKeyRects(j, layerLength_, keyLength, back, front);
    if (!white) {
        const double octaveX = (j / 7) * octaveWidth - keyboardStart;
        const int b0 = PKD::roundHalfAway(octaveX + notches[static_cast<size_t>(whiteIndex)][1] - 0.5);
        const int b1 = PKD::roundHalfAway(octaveX + notches[static_cast<size_t>(whiteIndex + 1)][0] + 0.5);
        back = QRect(b0, 0, b1 - b0, back.height());
    }
    if (backRect)
        *backRect = turned(back);
    if (frontRect)
        *frontRect = turned(front);
    if (isWhite)
        *isWhite = white;
}

void PianoKeyboardRenderer::visibleKeyRange(int* first, int* last) const
{
    const int w = layers_[0].width(), h = layers_[0].height();
    int a = -1, b = -1;
    if (isVertical()) {
        a = keyAt(w - 1, h - 1, nullptr, nullptr, nullptr, false);
        b = keyAt(w - 1, 0, nullptr, nullptr, nullptr, false);
    } else {
        a = keyAt(0, h - 1, nullptr, nullptr, nullptr, false);
        b = keyAt(w - 1, h - 1, nullptr, nullptr, nullptr, false);
    }
    if (first)
        *first = a;
    if (last)
        *last = b;
}
