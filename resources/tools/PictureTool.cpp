// Build-time tool: draws the program's bitmaps that are defined by pixel rows and rectangles
// rather than artwork, and writes them into the resource build folders.
//   qd_picture_tool <res folder> <images folder> <about folder>
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <cmath>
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
// Colour of the map "Tarmelin Video" (its stops, cosine-smoothed) at x in 0..1.
QColor videoMapColor(double x)
{
    static const double stops[5][3] = {{0, 0, 200}, {0, 200, 240}, {255, 255, 103}, {210, 115, 95}, {188, 46, 92}};
    const double scaled = std::clamp(x, 0.0, 1.0) * 4.0;
    const int i = std::min(int(scaled), 3);
    const double t = (1.0 - std::cos((scaled - i) * 3.14159265358979)) / 2.0;
    auto mix = [&](int c) { return int(stops[i][c] + (stops[i + 1][c] - stops[i][c]) * t + 0.5); };
    return QColor(mix(0), mix(1), mix(2));
}

// About-box background: the spectrogram of a synthetic sung vowel (a 220 Hz voice with 5.5 Hz
// vibrato, harmonics shaped by the formants of [a]), darkened on the left where the text goes.
QImage aboutBackground()
{
    const int width = 1400, height = 1000;
    QImage image(width, height, QImage::Format_RGB32);
    const double formants[3][2] = {{700, 110}, {1220, 120}, {2600, 160}};
    for (int x = 0; x < width; ++x) {
        const double time = x / 350.0;
        const double f0 = 220.0 * std::pow(2.0, 0.5 / 12.0 * std::sin(2 * 3.14159265358979 * 5.5 * time));
        for (int y = 0; y < height; ++y) {
            const double frequency = (height - y) * 4000.0 / height;
            double level = -70.0;
            for (int h = 1; h * f0 < 4200.0; ++h) {
                const double harmonic = h * f0;
                double envelope = -12.0 * std::log2(h);
                for (const auto& formant : formants)
                    envelope += 18.0 * std::exp(-std::pow((harmonic - formant[0]) / formant[1], 2));
                const double distance = (frequency - harmonic) / 9.0;
                level = std::max(level, envelope - 6.0 * distance * distance);
            }
            double x01 = (level + 60.0) / 70.0;
            const double fade = std::clamp((x - 250.0) / 500.0, 0.0, 1.0);  // text area on the left
            x01 *= 0.25 + 0.75 * fade;
            const QColor colour = videoMapColor(x01);
            const double dim = 0.15 + 0.85 * fade;
            image.setPixel(x, y, qRgb(int(colour.red() * dim), int(colour.green() * dim), int(colour.blue() * dim)));
        }
    }
    return image;
}

// Welcome-dialog pictures of the two window layouts: frames of the panes each layout shows.
QImage layoutPicture(bool logarithmic)
{
    QImage image(854, 480, QImage::Format_RGB32);
    image.fill(QColor(32, 36, 44));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 100, 116), 2));
    painter.setBrush(QColor(46, 52, 62));
    painter.drawRect(QRectF(8, 8, 838, 60));     // toolbar and time ruler
    painter.drawRect(QRectF(8, 76, 560, 396));   // spectrogram
    painter.drawRect(QRectF(576, 76, 270, 396)); // spectrum
    for (int band = 0; band < 12; ++band) {
        // Harmonics: evenly spaced on a linear scale, crowding towards the top on a log scale.
        const double position = logarithmic ? std::log2(band + 1.0) / std::log2(13.0) : band / 12.0;
        const double y = 462 - position * 370;
        painter.setPen(QPen(videoMapColor(1.0 - band / 14.0), 3));
        QPainterPath path(QPointF(16, y));
        for (int x = 16; x <= 560; x += 8)
            path.lineTo(x, y + 4 * std::sin(x / 30.0) * (1 + (logarithmic ? 0 : band) / 6.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.drawLine(QPointF(584, y), QPointF(584 + 240 * std::exp(-band / 5.0), y));
    }
    return image;
}
} // namespace

int main(int argc, char** argv)
{
    // Image writers beyond BMP and PNG are plugins, which need an application object.
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: qd_picture_tool <res folder> <images folder> <about folder>\n");
        return 2;
    }
    const QDir res(QString::fromLocal8Bit(argv[1]));
    const QDir images(QString::fromLocal8Bit(argv[2]));
    const QDir about(QString::fromLocal8Bit(argv[3]));
    if (!res.mkpath(QStringLiteral(".")) || !images.mkpath(QStringLiteral(".")) || !about.mkpath(QStringLiteral(".")))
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
    ok = save(layoutPicture(true), res.filePath(QStringLiteral("modern_layout@2x.png"))) && ok;
    ok = save(layoutPicture(false), res.filePath(QStringLiteral("classic_layout@2x.png"))) && ok;
    ok = save(aboutBackground(), about.filePath(QStringLiteral("qmw-pro-dlg@2x.jpg"))) && ok;
    ok = save(transcribeCursor(), images.filePath(QStringLiteral("transcribecursor32.png"))) && ok;
    return ok ? 0 : 1;
}
