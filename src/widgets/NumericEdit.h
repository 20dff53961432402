#pragma once
// The number field of the whole user interface: a double spin box showing its unit as a suffix,
// followed by a narrow drop-down button that opens a slider under the pointer for as long as the
// mouse button stays down (linear or logarithmic). GUI thread only.

#include "options/LinLogConverter.h"

#include <QDoubleSpinBox>
#include <QEvent>
#include <QSlider>
#include <QToolButton>
#include <QWidget>

#include <memory>

class QMenu;
class QKeyEvent;

namespace NumericEditUnit {
enum Unit {
    None = 0,
    Hz = 1,
    Percent = 2,
    dB = 3,
    Cent = 4,
    Ms = 5,
    Seconds = 6,
    Cm = 7,
    StepsPerSecond = 8,
    Degree = 9,
    MoreThanDegree = 10,
    LessThanDegree = 11,
    Metre = 12,
};
}

class NumericEditButton;

class NumericEditSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit NumericEditSpinBox(QWidget* parent = nullptr);

    void setUnit(int unit);
    void setVisible(bool visible) override;
    // The text length without the suffix, never below 0.
    int numberLength() const;
    bool inDialog() const { return inDialog_; }

    // The line edit is protected in the spin box; the owner and tests reach it here.
    QLineEdit* editor() const { return lineEdit(); }

    NumericEditButton* companion = nullptr;

public slots:
    // The slider-follow rule: a new spin box value moves the pop-up slider.
    void followWithSlider(double value);
    // The take-over rule: a value in step units from the pop-up slider becomes the spin box's.
    void takeOverFromSlider(double stepUnits);
    void keepCursorInNumber(int oldPosition, int newPosition);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class NumericEditWidget;
    // Returns whether the shortcut-override event was dealt with here.
    bool handleShortcutOverride(QKeyEvent* event);

    bool inDialog_ = false;
};

class NumericEditSlider : public QSlider
{
    Q_OBJECT
public:
    NumericEditSlider();

protected:
    void paintEvent(QPaintEvent* event) override;
};

class NumericEditButton : public QToolButton
{
    Q_OBJECT
public:
    explicit NumericEditButton(QWidget* parent = nullptr);
    ~NumericEditButton() override;

    NumericEditSlider* popupSlider() const { return slider_.get(); }
    LinLogConverter& converter() { return converter_; }
    bool logarithmic() const { return logarithmic_; }
    void setLogarithmic(bool value) { logarithmic_ = value; }
    // Places the slider handle for a value in step units without emitting anything.
    void positionSlider(double stepUnits);
    bool isArmed() const { return armed_; }

    NumericEditSpinBox* spinBox = nullptr;

signals:
    void valueChanged(double stepUnits);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sliderChanged(int position);
    void forwardToSlider(QEvent::Type type, const QPointF& globalPosition);

    std::unique_ptr<NumericEditSlider> slider_;
    bool logarithmic_ = false;
    LinLogConverter converter_;
    bool hovered_ = false;
    bool armed_ = false;
    bool waitForMove_ = false;
    int openingX_ = 0;
    int sliderValue_ = 0;
    // The pointer's global x as the button last saw it (press, moves, warp).
    int pointerX_ = 0;
};

class NumericEditWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NumericEditWidget(QWidget* parent = nullptr);

    void setRange(double min, double max, double value, int unit, int decimals, double step, bool logarithmic);
    void setIntRange(int min, int max, int value, int unit);
    void setValueQuietly(double value);

    double value() const { return spinBox_->value(); }
    NumericEditSpinBox* spinBox() const { return spinBox_; }
    NumericEditButton* button() const { return button_; }

signals:
    void valueChanged(double value);

private:
    NumericEditSpinBox* spinBox_;
    NumericEditButton* button_;
};

// A sibling of the drop-down button that opens a menu instead of a slider.
class ContextMenuButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ContextMenuButton(QWidget* parent = nullptr);

    QMenu* contextMenu = nullptr;  // not owned; assigned by the owner

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void menuHidden();
    bool hovered_ = false;
};
