#pragma once
// A spinning working sign and a horizontal level bar drawn from three stretchable images.
// GUI thread only.

#include <QColor>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class BusyIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);

    void setIndicatorStyle(int style);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The frame of a side x side indicator for the current angle, style and colour.
    QPixmap generatePixmap(int side) const;
    QString cacheKey() const;
    // Whether it turns (only while shown).
    bool isSpinning() const { return timer_.isActive(); }

    int size = 30;
    int angle = 0;
    int indicatorStyle = 2;
    QColor color;

public slots:
    void rotate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
};

class LevelIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit LevelIndicator(QWidget* parent = nullptr);

    const QPixmap& backgroundPixmap() const { return background_; }
    const QPixmap& barPixmap() const { return bar_; }

    double level = 0.5;
    bool red = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap background_;
    QPixmap bar_;
};

// Draws image into a width x height target: the left and right halves scaled to the target's
// height, the middle column stretched between them.
void drawThreeSlice(QPainter& painter, const QPixmap& image, int width, int height);
