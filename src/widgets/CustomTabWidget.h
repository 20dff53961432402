#pragma once
// A tab widget whose fourth tab (the icon-only settings tab of the tone generator) is at most
// 40 pixels wide; the other tabs keep their natural widths. GUI thread only.

#include <QTabBar>
#include <QTabWidget>

class CustomTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override;
};

class CustomTabWidget : public QTabWidget
{
public:
    explicit CustomTabWidget(QWidget* parent = nullptr);
};
