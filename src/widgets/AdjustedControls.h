#pragma once
// Thin subclasses of standard controls that change only how they are painted: spin boxes
// without the style's side strips, a line edit with a fine frame at double scale, a radio button
// drawn one pixel further right. GUI thread only.

#include "widgets/FontStyleComboBox.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <memory>

class QtAdjustedSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit QtAdjustedSpinBox(QWidget* parent = nullptr);
    ~QtAdjustedSpinBox() override;
    const QPixmap* cachedPixmap() const { return pixmap_.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<QPixmap> pixmap_;
};

class QtAdjustedDoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit QtAdjustedDoubleSpinBox(QWidget* parent = nullptr);
    ~QtAdjustedDoubleSpinBox() override;
    const QPixmap* cachedPixmap() const { return pixmap_.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<QPixmap> pixmap_;
};

class QtAdjustedLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit QtAdjustedLineEdit(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class QtAdjustedRadioButton : public QRadioButton
{
    Q_OBJECT
public:
    explicit QtAdjustedRadioButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class AdjustedComboBox : public FontStyleComboBox
{
    Q_OBJECT
public:
    explicit AdjustedComboBox(QWidget* parent = nullptr);
};

class AdjustedPushButton : public QPushButton
{
    Q_OBJECT
public:
    explicit AdjustedPushButton(QWidget* parent = nullptr);
};

class AdjustedPushButton2 : public QPushButton
{
    Q_OBJECT
public:
    explicit AdjustedPushButton2(QWidget* parent = nullptr);
};
