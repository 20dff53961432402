#include "dialogs/vowelchart/IPAChartViewFrame.h"

IPAChartViewFrame::IPAChartViewFrame(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("IPAChartViewFrame"));
    setWindowTitle(tr("Vowel Chart"));
}
