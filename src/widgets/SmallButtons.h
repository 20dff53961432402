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

// A tool button drawn as the style's tree-branch indicator, expanded or collapsed. Entering and
// leaving only change the flag; the highlight shows at the next repaint.
class TreeBranchButton : public QToolButton
{
public:
    TreeBranchButton(bool open, QWidget* parent);
    bool hovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool open_;
    bool hovered_ = false;
};

class DownArrowButton : public TreeBranchButton
{
public:
    explicit DownArrowButton(QWidget* parent = nullptr) : TreeBranchButton(true, parent) {}
};

class RightArrowButton : public TreeBranchButton
{
public:
    explicit RightArrowButton(QWidget* parent = nullptr) : TreeBranchButton(false, parent) {}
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
