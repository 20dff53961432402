#pragma once
// Small controls with a painting of their own: an icon-only round button, tree-branch arrow
// toggles and a label that reports clicks. GUI thread only.

#include <QLabel>
#include <QToolButton>

class CircularButton : public QToolButton
{
public:
    explicit CircularButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class DownArrowButton : public QToolButton
{
public:
    explicit DownArrowButton(QWidget* parent = nullptr);
    bool hovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

class RightArrowButton : public QToolButton
{
public:
    explicit RightArrowButton(QWidget* parent = nullptr);
    bool hovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
