#pragma once
// The application's slider: while dragged it shows its value in a floating tool-tip window that
// follows the handle. The owner formats the text when asked through updateLabel. GUI thread only.

#include <QLabel>
#include <QSlider>

class ToolTipLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ToolTipLabel(QWidget* parent = nullptr);

    void setTextAndResize(const QString& text);
    // Moves the window to the point, kept on the screen.
    void placeAt(const QPoint& globalPoint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class HXSlider : public QSlider
{
    Q_OBJECT
public:
    explicit HXSlider(QWidget* parent = nullptr);

    float relativePosition() const;
    void setRelativePosition(float fraction);
    void setToolTipLabelText(const QString& text);
    static int defaultHeight();

    ToolTipLabel& valueLabel() { return label_; }

    bool showValueLabel = true;

signals:
    void updateLabel();

public slots:
    void slotSliderPressed();
    void slotSliderMoved(int value);
    void slotSliderReleased();
    void slotUpdatePosition();
    void slotValueChanged(int value);

protected:
    bool event(QEvent* event) override;

private:
    ToolTipLabel label_;
};
