#include "widgets/CustomTabWidget.h"

#include <algorithm>

QSize CustomTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    if (index == 3)
        size.setWidth(std::min(size.width(), 40));
    return size;
}

CustomTabWidget::CustomTabWidget(QWidget* parent) : QTabWidget(parent)
{
    // The tab widget takes ownership of the bar.
    setTabBar(new CustomTabBar(this));
}
