#include "widgets/NumericEdit.h"

#include "foundation/ScreenScale.h"
#include "widgets/UiUtilities.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointingDevice>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionToolButton>

#include <cmath>

namespace NumericEditDetail {

int indicatorButtonWidth(QToolButton* button)
{
    QStyleOptionToolButton option;
    option.initFrom(button);
    return button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button) + 2;
}

void paintArrowOnly(QToolButton* button)
{
    QPainter painter(button);
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.rect = button->rect().adjusted(1, 0, -1, 0);
    button->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, button);
}

// Hover tracking shared by both drop-down buttons; returns whether the hover state changed.
bool trackHover(QToolButton* button, QEvent* event, bool& hovered)
{
    if (event->type() != QEvent::HoverEnter && event->type() != QEvent::HoverMove && event->type() != QEvent::HoverLeave)
        return false;
    const auto* hover = static_cast<QHoverEvent*>(event);
    const bool inside = event->type() != QEvent::HoverLeave && button->rect().contains(hover->position().toPoint());
    if (inside == hovered)
        return false;
    hovered = inside;
    button->update();
    return true;
}

} // namespace NumericEditDetail

// ---------------------------------------------------------------------------------------------
// Spin box

NumericEditSpinBox::NumericEditSpinBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
}

void NumericEditSpinBox::setUnit(int unit)
{
    setPrefix(QString());
    switch (unit) {
    case NumericEditUnit::None: setSuffix(QString()); break;
    case NumericEditUnit::Hz: setSuffix(QStringLiteral(" Hz")); break;
    case NumericEditUnit::Percent: setSuffix(QCoreApplication::translate("NumericEditSpinBox", "%")); break;
    case NumericEditUnit::dB: setSuffix(QStringLiteral(" dB")); break;
    case NumericEditUnit::Cent:
        setSuffix(QLatin1Char(' ') + QCoreApplication::translate("NumericEditSpinBox", "cent"));
        break;
    case NumericEditUnit::Ms: setSuffix(QStringLiteral(" ms")); break;
    case NumericEditUnit::Seconds: setSuffix(QStringLiteral(" s")); break;
    case NumericEditUnit::Cm: setSuffix(QStringLiteral(" cm")); break;
    case NumericEditUnit::StepsPerSecond:
        setSuffix(QLatin1Char(' ') + QCoreApplication::translate("NumericEditSpinBox", "steps/s"));
        break;
    case NumericEditUnit::Degree: setSuffix(QStringLiteral("\u00B0")); break;
    case NumericEditUnit::MoreThanDegree:
        setPrefix(QStringLiteral("> "));
        setSuffix(QStringLiteral("\u00B0"));
        break;
    case NumericEditUnit::LessThanDegree:
        setPrefix(QStringLiteral("< "));
        setSuffix(QStringLiteral("\u00B0"));
        break;
    case NumericEditUnit::Metre: setSuffix(QStringLiteral(" m")); break;
    default: break;  // prefix cleared, suffix kept
    }
}

void NumericEditSpinBox::setVisible(bool visible)
{
    QDoubleSpinBox::setVisible(visible);
    if (companion)
        companion->setVisible(visible);
}

int NumericEditSpinBox::numberLength() const
{
    const int n = static_cast<int>(lineEdit()->text().size() - suffix().size());
    return n > 0 ? n : 0;
}

void NumericEditSpinBox::followWithSlider(double value)
{
    if (!companion)
        return;
    const QSignalBlocker blocker(this);
    companion->positionSlider(value / singleStep());
}

void NumericEditSpinBox::takeOverFromSlider(double stepUnits)
{
    const double value = stepUnits * singleStep();
    {
        const QSignalBlocker blocker(this);
        setValue(value);
    }
    // The product itself, not the value as the spin box rounded it.
    emit valueChanged(value);
}

void NumericEditSpinBox::keepCursorInNumber(int, int newPosition)
{
    if (suffix().isEmpty())
        return;
    const int limit = numberLength();
    if (newPosition > limit)
        lineEdit()->setCursorPosition(limit);
}

bool NumericEditSpinBox::handleShortcutOverride(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return) {
        // Losing and regaining the focus commits the typed text.
        lineEdit()->clearFocus();
        lineEdit()->setFocus();
        event->accept();
        return true;
    }
    if (event->key() == Qt::Key_Space) {
        if (inDialog_)
            event->accept();
        else
            event->ignore();  // an application shortcut on Space takes effect
        return true;
    }
    return false;
}

bool NumericEditSpinBox::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && handleShortcutOverride(static_cast<QKeyEvent*>(event)))
        return event->isAccepted();
    return QDoubleSpinBox::event(event);
}

bool NumericEditSpinBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit()) {
        if (event->type() == QEvent::ShortcutOverride && handleShortcutOverride(static_cast<QKeyEvent*>(event)))
            return true;
        if (event->type() == QEvent::MouseButtonDblClick) {
            lineEdit()->setSelection(0, numberLength());
            return true;
        }
    }
    return QDoubleSpinBox::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Pop-up slider

NumericEditSlider::NumericEditSlider()
    : QSlider(Qt::Horizontal, nullptr)
{
    static const int width = static_cast<int>(ScreenScale::instance().scaleX(200.0));
    const int height = static_cast<int>(ScreenScale::instance().scaleY(20.0));
    setFixedSize(width, height);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                   | Qt::NoDropShadowWindowHint);
}

void NumericEditSlider::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::black);
    const QRect r = rect();
    painter.drawRect(QRect(0, 0, r.right(), r.bottom()));
}

// ---------------------------------------------------------------------------------------------
// Drop-down button

NumericEditButton::NumericEditButton(QWidget* parent)
    : QToolButton(parent)
    , slider_(std::make_unique<NumericEditSlider>())
{
    converter_.setScaleMode(1, false);
    setArrowType(Qt::DownArrow);
    setFocusPolicy(Qt::ClickFocus);
    setFixedWidth(NumericEditDetail::indicatorButtonWidth(this));
    setAttribute(Qt::WA_Hover);
    installEventFilter(this);
    connect(slider_.get(), &QSlider::valueChanged, this, &NumericEditButton::sliderChanged);
}

NumericEditButton::~NumericEditButton() = default;

void NumericEditButton::positionSlider(double stepUnits)
{
    int position;
    if (logarithmic_)
        position = converter_.toPixel(stepUnits);
    else
        position = static_cast<int>(std::round(stepUnits));  // halves away from zero
    sliderValue_ = position;
    const QSignalBlocker blocker(slider_.get());
    slider_->setValue(position);
}

void NumericEditButton::sliderChanged(int position)
{
    if (!slider_->isVisible() || !armed_)
        return;
    if (waitForMove_ && pointerX_ == openingX_)
        return;
    waitForMove_ = false;
    sliderValue_ = position;
    double value = position;
    if (logarithmic_) {
        const double step = spinBox ? spinBox->singleStep() : 1.0;
        if (position <= slider_->minimum() && spinBox) {
            value = spinBox->minimum() / step;
        } else if (position >= slider_->maximum() && spinBox) {
            value = spinBox->maximum() / step;
        } else {
            // Two significant digits in step units.
            const double c = converter_.toValue(position);
            const double f = std::pow(10.0, std::floor(std::log10(c))) / 10.0;
            value = std::round(c / f) * f;
        }
    }
    emit valueChanged(value);
}

void NumericEditButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled()) {
        QToolButton::mousePressEvent(event);
        return;
    }
    event->accept();
    if (spinBox)
        positionSlider(spinBox->value() / spinBox->singleStep());
    else
        positionSlider(sliderValue_);

    const QPoint globalTopLeft = mapToGlobal(QPoint(0, 0));
    const QRect available = availableGeometryAt(globalTopLeft);
    const QPoint pointer = event->globalPosition().toPoint();
    pointerX_ = pointer.x();
    const int top = globalTopLeft.y() + height();

    QStyleOptionSlider option;
    option.initFrom(slider_.get());
    option.orientation = Qt::Horizontal;
    option.minimum = slider_->minimum();
    option.maximum = slider_->maximum();
    option.sliderPosition = slider_->sliderPosition();
    option.sliderValue = slider_->value();
    option.singleStep = slider_->singleStep();
    option.pageStep = slider_->pageStep();
    option.upsideDown = slider_->invertedAppearance();
    option.rect = QRect(QPoint(0, 0), slider_->size());
    const QRect handle = slider_->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider_.get());
    const QPoint handleCentre = handle.center();

    int left = pointer.x() - handleCentre.x();
    const int excess = left + slider_->width() - (available.x() + available.width());
    if (excess > 0) {
        left -= excess;
        const QPoint warped(left + handleCentre.x(), top + handleCentre.y());
        QCursor::setPos(warped);
        pointerX_ = warped.x();
    }
    slider_->move(left, top);
    slider_->show();
    slider_->raise();
    setDown(true);
    armed_ = false;
    waitForMove_ = false;

    // The slider takes hold of its handle as if the user had pressed it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(handleCentre), slider_->mapToGlobal(QPointF(handleCentre)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(slider_.get(), &press);

    openingX_ = pointerX_;
    armed_ = true;
    waitForMove_ = true;
}

void NumericEditButton::forwardToSlider(QEvent::Type type, const QPointF& globalPosition)
{
    const QPointF local = slider_->mapFromGlobal(globalPosition);
    const Qt::MouseButtons buttons = type == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton;
    QCoreApplication::postEvent(slider_.get(), new QMouseEvent(type, local, globalPosition, Qt::LeftButton, buttons,
                                                               Qt::NoModifier, QPointingDevice::primaryPointingDevice()));
}

void NumericEditButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!slider_->isVisible()) {
        QToolButton::mouseMoveEvent(event);
        return;
    }
    pointerX_ = static_cast<int>(event->globalPosition().x());
    forwardToSlider(QEvent::MouseMove, event->globalPosition());
    event->accept();
}

void NumericEditButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!slider_->isVisible()) {
        QToolButton::mouseReleaseEvent(event);
        return;
    }
    forwardToSlider(QEvent::MouseButtonRelease, event->globalPosition());
    slider_->hide();
    armed_ = false;
    setDown(false);
    setFocus();
    event->accept();
}

bool NumericEditButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this)
        NumericEditDetail::trackHover(this, event, hovered_);
    return QToolButton::eventFilter(watched, event);
}

void NumericEditButton::paintEvent(QPaintEvent* event)
{
    if (isDown() || hovered_)
        QToolButton::paintEvent(event);
    else
        NumericEditDetail::paintArrowOnly(this);
}

// ---------------------------------------------------------------------------------------------
// Composite

NumericEditWidget::NumericEditWidget(QWidget* parent)
    : QWidget(parent)
    , spinBox_(new NumericEditSpinBox(this))
    , button_(new NumericEditButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(spinBox_);
    layout->addWidget(button_);
    setFocusPolicy(Qt::WheelFocus);
    setFocusProxy(spinBox_);
    setSizePolicy(spinBox_->sizePolicy());

    spinBox_->companion = button_;
    button_->spinBox = spinBox_;
    spinBox_->editor()->installEventFilter(spinBox_);
    spinBox_->setKeyboardTracking(false);
    connect(spinBox_->editor(), &QLineEdit::cursorPositionChanged, spinBox_, &NumericEditSpinBox::keepCursorInNumber);
    connect(spinBox_, &QDoubleSpinBox::valueChanged, this, &NumericEditWidget::valueChanged);
}

void NumericEditWidget::setRange(double min, double max, double value, int unit, int decimals, double step,
                                 bool logarithmic)
{
    const QSignalBlocker spinBlocker(spinBox_);
    const QSignalBlocker buttonBlocker(button_);

    spinBox_->companion = button_;
    button_->spinBox = spinBox_;
    button_->setToolTip(spinBox_->toolTip());

    button_->setLogarithmic(logarithmic);
    spinBox_->setDecimals(decimals);
    spinBox_->setRange(min, max);

    NumericEditSlider* slider = button_->popupSlider();
    {
        const QSignalBlocker sliderBlocker(slider);
        if (logarithmic) {
            button_->converter().setRange(min / step, max / step, false);
            button_->converter().setViewExtent(100);
            slider->setRange(1, 100);
        } else {
            slider->setRange(static_cast<int>(std::trunc(min / step)), static_cast<int>(std::trunc(max / step)));
        }
    }

    spinBox_->setValue(value);
    button_->positionSlider(value / step);
    spinBox_->setSingleStep(step);
    spinBox_->setUnit(unit);

    connect(spinBox_, &QDoubleSpinBox::valueChanged, spinBox_, &NumericEditSpinBox::followWithSlider, Qt::UniqueConnection);
    connect(button_, &NumericEditButton::valueChanged, spinBox_, &NumericEditSpinBox::takeOverFromSlider,
            Qt::UniqueConnection);

    spinBox_->inDialog_ = false;
    for (QWidget* p = spinBox_->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<QDialog*>(p)) {
            spinBox_->inDialog_ = true;
            break;
        }
    }
}

void NumericEditWidget::setIntRange(int min, int max, int value, int unit)
{
    setRange(min, max, value, unit, 0, 1.0, false);
}

void NumericEditWidget::setValueQuietly(double value)
{
    const QSignalBlocker widgetBlocker(this);
    const QSignalBlocker spinBlocker(spinBox_);
    spinBox_->setValue(value);
    button_->positionSlider(value / spinBox_->singleStep());
}

// ---------------------------------------------------------------------------------------------
// Context-menu button

ContextMenuButton::ContextMenuButton(QWidget* parent)
    : QToolButton(parent)
{
    setArrowType(Qt::DownArrow);
    setFocusPolicy(Qt::ClickFocus);
    setFixedWidth(NumericEditDetail::indicatorButtonWidth(this));
    setAttribute(Qt::WA_Hover);
    installEventFilter(this);
}

void ContextMenuButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled()) {
        QToolButton::mousePressEvent(event);
        return;
    }
    event->accept();
    if (!contextMenu)
        return;
    setDown(true);
    connect(contextMenu, &QMenu::aboutToHide, this, &ContextMenuButton::menuHidden, Qt::UniqueConnection);
    contextMenu->popup(mapToGlobal(rect().bottomLeft()));
}

void ContextMenuButton::menuHidden()
{
    hovered_ = false;
    setDown(false);
    update();
}

bool ContextMenuButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this)
        NumericEditDetail::trackHover(this, event, hovered_);
    return QToolButton::eventFilter(watched, event);
}

void ContextMenuButton::paintEvent(QPaintEvent* event)
{
    if (isDown() || hovered_)
        QToolButton::paintEvent(event);
    else
        NumericEditDetail::paintArrowOnly(this);
}
