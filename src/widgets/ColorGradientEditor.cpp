#include "widgets/ColorGradientEditor.h"

#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options-gui/FontTable.h"
#include "widgets/CursorManager.h"
#include "widgets/Prompter.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace ColorGradientEditorDetail {

ColorGradientEditor::MenuRunner& menuRunner()
{
    static ColorGradientEditor::MenuRunner runner;
    return runner;
}

QColor stopColour(const GradientStop& s)
{
    const std::uint32_t packed = packColor(s.r, s.g, s.b);
    return QColor(int(packed & 0xff), int((packed >> 8) & 0xff), int((packed >> 16) & 0xff));
}

QColor packedColour(std::uint32_t c)
{
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

} // namespace ColorGradientEditorDetail

using ColorGradientEditorDetail::stopColour;

ColorGradientEditor::ColorGradientEditor(QWidget* parent)
    : QWidget(parent)
    , margin(ScreenScale::instance().scaleYRounded(5))
{
    setMouseTracking(true);
    setFixedWidth(static_cast<int>(ScreenScale::instance().scaleX(120)));
    setFocusPolicy(Qt::ClickFocus);
    refreshAxisStyle();
}

void ColorGradientEditor::setMenuRunner(MenuRunner runner)
{
    ColorGradientEditorDetail::menuRunner() = std::move(runner);
}

void ColorGradientEditor::refreshAxisStyle()
{
    fontTableEntry(FontTable::Scales).fillFont(axisFont, 1.0, false);
    axisColour = tableQColor(1);
    layoutStrip();
    update();
}

int ColorGradientEditor::labelAreaWidth() const
{
    // Room for the widest level label and the unit.
    const QFontMetrics m(axisFont);
    return m.horizontalAdvance(QStringLiteral("-000 dB")) + 4;
}

void ColorGradientEditor::layoutStrip()
{
    widgetRect = rect();
    stripRect = QRect(QPoint(widgetRect.left() + labelAreaWidth() + 1, widgetRect.top() + margin),
                      QPoint(widgetRect.right() - 1, widgetRect.bottom() - margin - 1));
    markerLeft = stripRect.left() + stripRect.width() / 4;
    markerRight = stripRect.right() - stripRect.width() / 4;
}

void ColorGradientEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutStrip();
}

double ColorGradientEditor::rowCentre() const
{
    return (stripRect.top() + stripRect.bottom()) / 2.0;
}

double ColorGradientEditor::positionAtRow(int y) const
{
    const int span = stripRect.bottom() - stripRect.top();
    const double unitsPerPixel = span != 0 ? -1.0 / span : 0.0;
    return 0.5 + (y - rowCentre()) * unitsPerPixel;
}

int ColorGradientEditor::rowOfPosition(double position) const
{
    const double pixelsPerUnit = -(stripRect.bottom() - stripRect.top());
    return static_cast<int>((position - 0.5) * pixelsPerUnit + rowCentre());
}

QString ColorGradientEditor::stopLabel(const GradientStop& stop) const
{
    const int span = stripRect.bottom() - stripRect.top();
    const double exactRow = (stop.pos - 0.5) * -span + rowCentre();
    const double unitsPerPixel = span != 0 ? -scaleRange / span : 0.0;
    const double dB = scaleTop - scaleRange / 2.0 + (exactRow - rowCentre()) * unitsPerPixel;
    return QString::asprintf("%.*f", 1, dB);
}

void ColorGradientEditor::paintEvent(QPaintEvent*)
{
    if (widgetRect != rect())
        layoutStrip();
    QPainter painter(this);
    painter.fillRect(rect(), tableQColor(68));
    const int height = stripRect.height();
    if (height > 0) {
        table.setNumEntries(std::min(height, ColorGradientTable::MaxEntries), 0);
        gradient.fillTable(table, ColorTable::color(7), 0.0);
        for (int i = 0; i < height && i < static_cast<int>(table.colors.size()); ++i) {
            const int y = stripRect.bottom() - i;
            painter.setPen(ColorGradientEditorDetail::packedColour(table.colors[static_cast<std::size_t>(i)]));
            painter.drawLine(stripRect.left(), y, stripRect.right(), y);
        }
    }

    // The dB scale: a label every tenth of the range, on the left of the strip.
    painter.setFont(axisFont);
    painter.setPen(axisColour);
    const QFontMetrics metrics(axisFont);
    const int labelRight = stripRect.left() - 2;
    for (int k = 0; k <= 10 && height > 1; ++k) {
        const double value = scaleTop - scaleRange * k / 10.0;
        const int y = stripRect.top() + static_cast<int>(std::lround((height - 1) * k / 10.0));
        const QString text = k == 0 ? QStringLiteral("%1 dB").arg(value, 0, 'f', 0) : QString::number(value, 'f', 0);
        painter.drawLine(labelRight - 3, y, labelRight, y);
        painter.drawText(QRect(widgetRect.left(), y - metrics.height() / 2, labelRight - 4 - widgetRect.left(),
                               metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
    }

    if (gradient.useGenerator)
        return;
    QFont labelFont;
    fontTableEntry(FontTable::Scales).fillFont(labelFont, 1.0, false);
    painter.setFont(labelFont);
    const QFontMetrics labelMetrics(labelFont);
    for (GradientStop& s : gradient.stops) {
        const int y = rowOfPosition(s.pos);
        const QRect marker(QPoint(markerLeft, y - margin), QPoint(markerRight, y + margin + 1));
        QPen pen(&s == gradient.selectedStop ? QColor(255, 0, 0) : QColor(Qt::white), 1, Qt::DotLine, Qt::SquareCap,
                 Qt::BevelJoin);
        painter.setPen(pen);
        painter.setBrush(stopColour(s));
        painter.drawLine(stripRect.right(), y, stripRect.left() - 2, y);
        painter.drawRect(marker);
        s.handleRect = marker.normalized();
        s.handleCenterY = y;
        const QColor c = stopColour(s);
        painter.setPen(QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()));
        painter.setBackgroundMode(Qt::TransparentMode);
        painter.drawText(marker.left() + 3, marker.top() + labelMetrics.ascent(), stopLabel(s));
    }
}

void ColorGradientEditor::changed()
{
    update();
    if (listener)
        listener->gradientChanged();
}

void ColorGradientEditor::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        setFocus();
        gradient.selectedStop = gradient.stopAt(point);
        gradient.endDrag();
        pressPosition = positionAtRow(point.y());
        pressY = point.y();
        dragging = false;
        pressed = true;
        update();
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        GradientStop* hit = gradient.stopAt(point);
        if (!hit)
            return; // no menu over the empty strip
        setFocus();
        gradient.selectedStop = hit;
        update();
        QMenu menu(this);
        QAction* setColour = menu.addAction(tr("Set Color"));
        QAction* remove = menu.addAction(tr("Delete"));
        const QPoint global = event->globalPosition().toPoint();
        auto& runner = ColorGradientEditorDetail::menuRunner();
        QAction* chosen = runner ? runner(menu, global) : menu.exec(global);
        if (chosen == setColour)
            editColor(gradient.selectedStop);
        else if (chosen == remove)
            deleteSelectedStop();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ColorGradientEditor::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    CursorManager::setCursor(gradient.stopAt(point) ? 10 : 0);
    if (!gradient.selectedStop)
        return;
    // A drag starts only 4 pixels away from the press, so a click does not nudge a stop.
    if (!dragging && std::abs(point.y() - pressY) <= 3)
        return;
    const double position = positionAtRow(point.y());
    pressPosition = position;
    dragging = true;
    if (!pressed)
        return;
    gradient.dragSelectedStop(position);
    changed();
}

void ColorGradientEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragging = false;
        pressed = false;
    }
    QWidget::mouseReleaseEvent(event);
}

void ColorGradientEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    if (point.y() < stripRect.top() || point.y() > stripRect.bottom() || gradient.useGenerator)
        return;
    GradientStop* stop = gradient.pickOrInsertStop(positionAtRow(point.y()), point);
    update();
    if (stop)
        editColor(stop);
}

void ColorGradientEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        deleteSelectedStop();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ColorGradientEditor::deleteSelectedStop()
{
    gradient.removeSelectedStop();
    changed();
}

void ColorGradientEditor::editColor(GradientStop* stop)
{
    if (!stop)
        return;
    const QColor current = stopColour(*stop);
    const QColor picked = prompter().getColor(this, current, QString());
    if (!picked.isValid() || picked.rgb() == current.rgb())
        return;
    stop->setColor(std::uint32_t(picked.red()) | (std::uint32_t(picked.green()) << 8) |
                   (std::uint32_t(picked.blue()) << 16));
    changed();
}
