// Build-time tool: renders SVG sources into PNG icons and icon strips of exact pixel sizes. A
// strip's width is its height times the source's width-to-height ratio (one square tile per 100
// units of the source).
//   qd_icon_tool <output folder> (<source.svg> <output name> <height px>)...
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 5 || (argc - 2) % 3 != 0) {
        std::fprintf(stderr, "usage: qd_icon_tool <output folder> (<source.svg> <output name> <height>)...\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    for (int i = 2; i + 2 < argc; i += 3) {
        const QString source = QString::fromLocal8Bit(argv[i]);
        const QString name = QString::fromLocal8Bit(argv[i + 1]);
        const int height = QString::fromLocal8Bit(argv[i + 2]).toInt();
        QSvgRenderer renderer(source);
        const QSizeF units = renderer.viewBoxF().size();
        if (!renderer.isValid() || height <= 0 || units.height() <= 0) {
            std::fprintf(stderr, "qd_icon_tool: cannot render %s\n", qPrintable(source));
            return 1;
        }
        const int width = int(std::lround(height * units.width() / units.height()));
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, width, height));
        painter.end();
        if (!image.save(out.filePath(name))) {
            std::fprintf(stderr, "qd_icon_tool: cannot write %s\n", qPrintable(out.filePath(name)));
            return 1;
        }
    }
    return 0;
}
