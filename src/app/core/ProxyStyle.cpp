#include "app/core/ProxyStyle.h"

#include "foundation/Log.h"
#include "render/MdiParentWidget.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QStyleOptionTab>

#include <algorithm>
#include <cmath>

ProxyStyle::ProxyStyle() = default;
ProxyStyle::~ProxyStyle() = default;

ProxyStyle* ProxyStyle::createApplicationStyle(QObject* parent)
{
    auto* style = new ProxyStyle();
    QStyle* base = QStyleFactory::create(QStringLiteral("windowsvista"));
    if (!base)
        base = QStyleFactory::create(QStringLiteral("Fusion"));
    if (base)
        style->setBaseStyle(base);
    style->setParent(parent);
    return style;
}

QRectF ProxyStyle::handleRect(const QStyleOptionSlider* option, const QWidget* widget) const
{
    if (!option || !widget)
        return QRectF();
    const QRectF base = QRectF(baseStyle()->subControlRect(CC_Slider, option, SC_SliderHandle, widget));
    const QPointF centre = base.center();
    const double side = base.height() - 6.5;
    const double half = side * 0.5;
    double lo = half + 0.5;
    double hi = widget->width() - half - 0.5;
    if (lo > hi)
        std::swap(lo, hi);
    const double x = std::clamp(centre.x(), lo, hi);
    return QRectF(x - half, centre.y() - half - 1.0, side, side);
}

void ProxyStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const
{
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control == CC_Slider && slider && (slider->subControls & SC_SliderHandle)) {
        QStyleOptionSlider withoutHandle(*slider);
        withoutHandle.subControls &= ~SC_SliderHandle;
        baseStyle()->drawComplexControl(control, &withoutHandle, painter, widget);
        if (widget) {
            const QRectF handle = handleRect(slider, widget);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(QColor(80, 80, 82));
            painter->setBrush(QColor(250, 250, 250));
            const double radius = handle.width() / 2.0;
            painter->drawEllipse(handle.center(), radius, radius);
            painter->restore();
        }
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect ProxyStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                 const QWidget* widget) const
{
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control == CC_Slider && subControl == SC_SliderHandle && slider)
        return handleRect(slider, widget).toRect();
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

void ProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    if (element == PE_IndicatorTabClose && option && widget) {
        const auto* bar = qobject_cast<const MyTabBar*>(widget->parentWidget());
        if (bar && !bar->active) {
            QStyleOption unselected(*option);
            unselected.state &= ~State_Selected;
            QProxyStyle::drawPrimitive(element, &unselected, painter, widget);
            return;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QRect ProxyStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    QRect rect = QProxyStyle::subElementRect(element, option, widget);
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    if (element == SE_TabBarTabRightButton && tab) {
        const int hSpace = pixelMetric(PM_TabBarTabHSpace, option, widget);
        const int left = rect.left() + hSpace / 2 - (tab->rect.height() - rect.height()) / 2;
        rect.moveLeft(left);
    }
    return rect;
}

QSize ProxyStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_PushButton)
        result.rwidth() += 20;
    else if (type == CT_ComboBox)
        result.rwidth() += pixelMetric(PM_MenuButtonIndicator, option, widget);
    return result;
}

void qtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    (void)context;
    if (type == QtCriticalMsg || type == QtFatalMsg)
        logError(QStringLiteral("Qt: ") + message);
    if (type == QtFatalMsg)
        Logger::instance().flush();
}
