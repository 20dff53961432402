#include "widgets/HarmonicAmplitudeEditor.h"

#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options/ToneGeneratorOptions.h"
#include "widgets/FughettaLabel.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kScaleBackground = 68;
constexpr int kScaleTicks = 71;
constexpr int kOctaveLine = 42;
constexpr int kSizerHandleFill = 44;
constexpr int kMaxPartials = 1000;
constexpr double kFallbackRate = 44100.0;

bool isOctave(int harmonic)
{
    return harmonic == 1 || harmonic == 2 || harmonic == 4 || harmonic == 8 || harmonic == 16 || harmonic == 32;
}

// Places a floating label beside the mouse as the toolkit places its own tool tips.
void placeBesideMouse(QWidget& label, const QPoint& globalPos)
{
    QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const double factor = screen ? screen->devicePixelRatio() : 1.0;
    const QSize cursor(static_cast<int>(16 / factor), static_cast<int>(16 / factor));
    const QSize size = label.sizeHint();
    QPoint p = globalPos + (cursor.height() > 2 * size.height() ? QPoint(cursor.width() / 2, 0) : QPoint(2, cursor.height()));
    if (screen) {
        const QRect area = screen->geometry();
        if (p.x() + size.width() > area.right())
            p.rx() -= 4 + size.width();
        if (p.y() + size.height() > area.bottom())
            p.ry() -= 24 + size.height();
        if (p.y() < area.top())
            p.setY(area.top());
        if (p.x() + size.width() > area.right())
            p.setX(area.right() - size.width());
        if (p.x() < area.left())
            p.setX(area.left());
        if (p.y() + size.height() > area.bottom())
            p.setY(area.bottom() - size.height());
    }
    label.resize(size);
    label.move(p);
}

} // namespace

HarmonicAmplitudeEditor::HarmonicAmplitudeEditor(QWidget* parent)
    : QWidget(parent), levels(kLevels, 1.0f), tipLabel(std::make_unique<MyTooltipLabel>())
{
    customAmplitudeTimer.setSingleShot(true);
    customAmplitudeTimer.setInterval(100);
    refreshTimer.setSingleShot(true);
    refreshTimer.setInterval(100);
    if (parent)
        parent->installEventFilter(this);
    setMouseTracking(true);
    connect(&customAmplitudeTimer, &QTimer::timeout, this, &HarmonicAmplitudeEditor::onSetCustomAmplitudes);
    connect(&refreshTimer, &QTimer::timeout, this, [this] { updateFromOptions(false); });
}

HarmonicAmplitudeEditor::~HarmonicAmplitudeEditor() = default;

void HarmonicAmplitudeEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    barSpacing = width() / static_cast<double>(kBars);
}

void HarmonicAmplitudeEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), tableQColor(kScaleBackground));
    if (barSpacing <= 0.0)
        return;
    const double w = std::max(devicePixelRatioF(), 2.0);
    const auto pen = [](const QColor& colour, double width) { return QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin); };
    const QPen barPen = pen(tableQColor(kScaleTicks), w);
    const QPen octavePen = pen(tableQColor(kOctaveLine), w);
    const QPen dotPen = pen(tableQColor(kSizerHandleFill), 2 * w);
    const QPen inactiveBarPen = pen(Qt::gray, w);
    const QPen inactiveDotPen = pen(Qt::gray, 2 * w);
    const int active = generatorOptions && generatorOptions->overtoneNumberType == Options::ToneGeneratorOptions::SpecifiedCount ? generatorOptions->numHarmonics : kBars;
    const double radius = 0.618 * w;
    painter.setBrush(Qt::NoBrush);
    for (int k = 1; k <= kBars; ++k) {
        const double x = k * barSpacing;
        if (!(x < width() - barSpacing / 2))
            break;
        const double y = levelToY(levels[static_cast<std::size_t>(k - 1)]);
        const bool inactive = k > active;
        painter.setPen(inactive ? inactiveBarPen : isOctave(k) ? octavePen : barPen);
        painter.drawLine(QPointF(x, height()), QPointF(x, y));
        painter.setPen(inactive ? inactiveDotPen : dotPen);
        painter.drawEllipse(QPointF(x, y), radius, radius);
    }
}

int HarmonicAmplitudeEditor::indexAtMouse() const
{
    if (barSpacing <= 0.0 || mousePos.x() <= 0.0 || mousePos.x() >= width())
        return -1;
    return std::clamp(static_cast<int>(std::lround(mousePos.x() / barSpacing)) - 1, 0, kBars - 1);
}

void HarmonicAmplitudeEditor::setLevelAtMouse()
{
    const int i = indexAtMouse();
    if (i < 0)
        return;
    const double n = std::min(yToLevel(mousePos.y()), 1.0);
    const double db = std::clamp(levelToDb(n), -100.0, 0.0);
    levels[static_cast<std::size_t>(i)] = static_cast<float>(dbToLevel(db));
    if (generatorOptions) {
        generatorOptions->setCustomAmplitude(i, std::pow(10.0, db / 20.0));
        generatorOptions->overtoneAmplitudeType = Options::ToneGeneratorOptions::CustomAmplitude;
        customAmplitudeTimer.start();
    }
}

void HarmonicAmplitudeEditor::updateTipLabel()
{
    const int i = indexAtMouse();
    if (i < 0)
        return;
    tipLabel->setText(QStringLiteral("h%1<br/>%2 dB").arg(i + 1).arg(levelToDb(levels[static_cast<std::size_t>(i)]), 0, 'f', 2));
    placeBesideMouse(*tipLabel, mapToGlobal(mousePos.toPoint()));
    if (tipLabel->isHidden())
        tipLabel->show();
}

void HarmonicAmplitudeEditor::mousePressEvent(QMouseEvent* event)
{
    // The position is the one the last move stored: a click after the mouse left does nothing.
    if (event->button() == Qt::LeftButton)
        setLevelAtMouse();
    update();
    updateTipLabel();
    event->accept();
}

void HarmonicAmplitudeEditor::mouseMoveEvent(QMouseEvent* event)
{
    mousePos = event->position();
    if (event->buttons() == Qt::LeftButton)
        setLevelAtMouse();
    update();
    updateTipLabel();
    event->accept();
}

void HarmonicAmplitudeEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void HarmonicAmplitudeEditor::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void HarmonicAmplitudeEditor::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    mousePos = QPointF();
    tipLabel->hide();
    update();
}

void HarmonicAmplitudeEditor::contextMenuEvent(QContextMenuEvent* event)
{
    if (contextMenu)
        contextMenu->popup(event->globalPos());
}

bool HarmonicAmplitudeEditor::eventFilter(QObject* watched, QEvent* event)
{
    // A drag that started beside the chart keeps editing once it moves over the chart.
    if (watched == parent() && event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        const QPointF global = move->globalPosition();
        const QPoint local = mapFromGlobal(global.toPoint());
        if (rect().contains(local)) {
            QMouseEvent mapped(QEvent::MouseMove, mapFromGlobal(global), global, move->button(), move->buttons(),
                               move->modifiers(), QPointingDevice::primaryPointingDevice());
            mouseMoveEvent(&mapped);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HarmonicAmplitudeEditor::updateFromOptions(bool force)
{
    if (!generatorOptions ||
        (generatorOptions->overtoneAmplitudeType == Options::ToneGeneratorOptions::CustomAmplitude && !force)) {
        update();
        return;
    }
    std::fill(levels.begin(), levels.end(), 0.0f);
    double rate = generatorOptions->samplingRate;
    if (!(rate > 0.0) || !std::isfinite(rate))
        rate = kFallbackRate;
    std::vector<double> amplitudes;
    Options::partialAmplitudes(*generatorOptions, rate, generatorOptions->fundamentalFrom, kMaxPartials, amplitudes);
    generatorOptions->setCustomAmplitudes(amplitudes);
    const std::size_t n = std::min<std::size_t>(amplitudes.size(), kLevels);
    for (std::size_t j = 0; j < n; ++j) {
        const double db = amplitudes[j] > 0.0 ? 20.0 * std::log10(amplitudes[j]) : -1000.0;
        levels[j] = static_cast<float>(std::clamp(dbToLevel(db), 0.0, 1.0));
    }
    update();
}
