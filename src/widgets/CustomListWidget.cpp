#include "widgets/CustomListWidget.h"

CustomListWidget::CustomListWidget(QWidget* parent) : QListWidget(parent)
{
}
