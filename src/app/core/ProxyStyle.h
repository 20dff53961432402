#pragma once
// The application's style: the platform style under a proxy that gives sliders a round handle
// (drawn and hit-tested in the same rectangle), draws the close button of the current tab of an
// inactive document group like an unselected one and widens push buttons and combo boxes.
// Also the Qt message handler of the process. GUI thread.

#include <QProxyStyle>
#include <QRectF>

class QStyleOptionSlider;

class ProxyStyle : public QProxyStyle
{
    Q_OBJECT

public:
    ProxyStyle();
    ~ProxyStyle() override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

    // The round handle's square: empty without an option or a widget.
    QRectF handleRect(const QStyleOptionSlider* option, const QWidget* widget) const;

    // The platform style "windowsvista" when this Qt has it, else "Fusion", under a new proxy
    // owned by parent (null: owned by the caller).
    static ProxyStyle* createApplicationStyle(QObject* parent);
};

// Qt's own debug, warning and information messages are dropped; critical and fatal ones reach
// the log at error level, so that a run that Qt aborts leaves its reason behind.
void qtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
