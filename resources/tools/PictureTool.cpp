// Build-time tool: draws the program's bitmaps that are defined by pixel rows and rectangles
// rather than artwork, and writes them into the resource build folders.
//   qd_picture_tool <res folder> <images folder>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

#include <cstdio>

namespace
{
bool save(const QImage& image, const QString& path)
{
    if (!image.save(path)) {
        std::fprintf(stderr, "qd_picture_tool: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Frame bars: one light line, five mid-grey lines and one dark line across the bar.
QImage frameBar(bool horizontal)
{
    const int lines[7] = {96, 62, 62, 62, 62, 62, 6};
    QImage image(horizontal ? QSize(26, 7) : QSize(7, 26), QImage::Format_RGB32);
    for (int i = 0; i < 7; ++i) {
        const QRgb grey = qRgb(lines[i], lines[i], lines[i]);
        for (int along = 0; along < 26; ++along) {
            if (horizontal)
                image.setPixel(along, i, grey);
            else
                image.setPixel(i, along, grey);
        }
    }
    return image;
}

// One keyboard octave (seven white keys of 76 px, five black keys), back edge at the top for the
// horizontal image and at the left for the vertical one. The program paints over these; only
// their size and pixel ratio are used, so plain key colours suffice.
QImage octave(bool horizontal, bool whitePressed, bool blackPressed)
{
    const QRect blackKeysH[5] = {{50, 2, 40, 276}, {145, 2, 40, 276}, {273, 2, 40, 276}, {357, 2, 40, 276}, {440, 2, 40, 276}};
    const QRect blackKeysV[5] = {{2, 51, 276, 41}, {2, 135, 276, 41}, {2, 219, 276, 41}, {2, 347, 276, 41}, {2, 442, 276, 41}};
    const QColor white(250, 250, 250), black(24, 24, 24), pressed(120, 170, 230);
    QImage image(horizontal ? QSize(532, 444) : QSize(444, 532), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(whitePressed ? pressed : white);
    const int whiteLength = whitePressed ? 441 : 436;
    for (int i = 0; i < 7; ++i) {
        const QRectF key = horizontal ? QRectF(i * 76, -10, 76, whiteLength) : QRectF(-10, i * 76, whiteLength + 11, 76);
        painter.drawRoundedRect(key, 5, 5);
    }
    painter.setPen(QPen(QColor(6, 6, 6), 1));
    painter.setBrush(blackPressed ? pressed : black);
    for (int i = 0; i < 5; ++i) {
        QRectF key = horizontal ? QRectF(blackKeysH[i]) : QRectF(blackKeysV[i]);
        if (horizontal)
            key.setTop(-10);
        else
            key.setLeft(-10);
        painter.drawRoundedRect(key, 5, 5);
    }
    painter.setPen(QPen(Qt::black, 3));
    if (horizontal)
        painter.drawLine(QPointF(0, 1), QPointF(532, 1));
    else
        painter.drawLine(QPointF(1, 0), QPointF(1, 532));
    return image;
}

// Level-indicator bar: a rounded bar the indicator cuts into a left half, the middle column and
// a right half.
QImage progressBar(const QColor& top, const QColor& bottom)
{
    QImage image(32, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 16);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.setPen(QPen(bottom.darker(140), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 31, 15), 6, 6);
    return image;
}

// A pen nib whose point is the top-left pixel (the cursor's hot spot).
QImage transcribeCursor()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPolygonF nib{{0, 0}, {12, 5}, {29, 22}, {22, 29}, {5, 12}};
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(Qt::white);
    painter.drawPolygon(nib);
    painter.drawLine(QPointF(0, 0), QPointF(9, 9));
    return image;
}

// An arrow pointer, white with a black outline, point at the top left; screenshots draw it
// scaled down to 12 x 19.
QImage mousePointer()
{
    QImage image(123, 195, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPolygonF arrow{{4, 4}, {4, 165}, {42, 128}, {68, 188}, {94, 177}, {68, 118}, {119, 118}};
    painter.setPen(QPen(Qt::black, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPolygon(arrow);
    return image;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qd_picture_tool <res folder> <images folder>\n");
        return 2;
    }
    const QDir res(QString::fromLocal8Bit(argv[1]));
    const QDir images(QString::fromLocal8Bit(argv[2]));
    if (!res.mkpath(QStringLiteral(".")) || !images.mkpath(QStringLiteral(".")))
        return 1;
    bool ok = true;
    ok = save(frameBar(true), res.filePath(QStringLiteral("frameH.bmp"))) && ok;
    ok = save(frameBar(false), res.filePath(QStringLiteral("frameV.bmp"))) && ok;
    ok = save(mousePointer(), res.filePath(QStringLiteral("WindowsMouseCursor.png"))) && ok;
    for (const bool horizontal : {true, false}) {
        const QString prefix = horizontal ? QStringLiteral("horiz") : QStringLiteral("vert");
        ok = save(octave(horizontal, false, false), images.filePath(prefix + QStringLiteral("_up@2x.png"))) && ok;
        ok = save(octave(horizontal, false, true), images.filePath(prefix + QStringLiteral("_black_down@2x.png"))) && ok;
        ok = save(octave(horizontal, true, false), images.filePath(prefix + QStringLiteral("_white_down@2x.png"))) && ok;
    }
    ok = save(progressBar(QColor(70, 70, 70), QColor(40, 40, 40)), images.filePath(QStringLiteral("ProgressBarBackground.png"))) && ok;
    ok = save(progressBar(QColor(90, 170, 250), QColor(30, 100, 200)), images.filePath(QStringLiteral("ProgressBarBlue.png"))) && ok;
    ok = save(progressBar(QColor(250, 100, 90), QColor(190, 30, 30)), images.filePath(QStringLiteral("ProgressBarRed.png"))) && ok;
    ok = save(transcribeCursor(), images.filePath(QStringLiteral("transcribecursor32.png"))) && ok;
    return ok ? 0 : 1;
}
