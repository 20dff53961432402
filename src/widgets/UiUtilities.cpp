#include "widgets/UiUtilities.h"

#include "foundation/StoredSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QtMath>

#include <algorithm>

void setRetainSizeWhenHidden(QWidget* widget, bool retain, bool hide)
{
    if (!widget)
        return;
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(retain);
    widget->setSizePolicy(policy);
    if (hide)
        widget->hide();
}

QString wrapToolTipText(const QString& text)
{
    return QStringLiteral("<span>%1</span>").arg(text);
}

void wrapToolTipsAsRichText(QObject* root)
{
    if (!root)
        return;
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    const QObjectList children = root->children();
    for (QObject* child : children) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        const QString tip = widget->toolTip();
        if (!tip.isEmpty() && !tip.contains(tag))
            widget->setToolTip(wrapToolTipText(tip));
        wrapToolTipsAsRichText(widget);
    }
}

bool restoreDialogGeometry(QWidget* widget)
{
    const StoredSettings::Key<QByteArray> key = StoredSettings::dialogGeometry(widget->objectName());
    if (!key.isStored())
        return false;
    return widget->restoreGeometry(key.read());
}

void saveDialogGeometry(QWidget* widget)
{
    StoredSettings::dialogGeometry(widget->objectName()).write(widget->saveGeometry());
}

void restoreGeometryOrCenter(QDialog* dialog)
{
    if (!restoreDialogGeometry(dialog)) {
        QTimer::singleShot(0, dialog, [dialog] {
            if (!dialog->parentWidget() || !dialog->screen())
                return;
            const QPoint centre = dialog->screen()->availableGeometry().center();
            dialog->move(centre - dialog->rect().center());
        });
    }
    dialog->adjustSize();
}

void centerWidgetOn(QWidget* reference, QWidget* widget)
{
    const QPoint c = reference->frameGeometry().center();
    const QSize s = widget->frameGeometry().size();
    widget->move(c.x() - s.width() / 2, c.y() - s.height() / 2);
}

QRect availableGeometryAt(const QPoint& globalPoint)
{
    if (QScreen* screen = QGuiApplication::screenAt(globalPoint))
        return screen->availableGeometry();
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? QRect() : screens.first()->availableGeometry();
}

void matchHeightToSizeHint(QWidget* source, QWidget* target)
{
    int h = source->sizeHint().height();
    if (qFuzzyCompare(target->devicePixelRatioF(), 1.0)) {
        QStyleOptionFrame option;
        option.initFrom(source);
        h += 2 * source->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, source);
    }
    target->setFixedHeight(h);
}

namespace UiUtilitiesDetail {

int arrowWidth(QWidget* widget, bool passWidget)
{
    QStyleOptionComboBox option;
    option.initFrom(widget);
    QWidget* styleWidget = passWidget ? widget : nullptr;
    return widget->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, styleWidget).width();
}

} // namespace UiUtilitiesDetail

void fitComboWidthToItems(QComboBox* combo)
{
    const QFontMetrics metrics(combo->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    const int arrow = UiUtilitiesDetail::arrowWidth(combo, false);
    const int m = metrics.boundingRect(QStringLiteral("m")).width();
    combo->setMinimumWidth(arrow + m + widest);
}

int comboArrowWidth(QWidget* widget)
{
    return UiUtilitiesDetail::arrowWidth(widget, false);
}

void setComboPaddingStyleSheet(QWidget* widget)
{
    const int r = UiUtilitiesDetail::arrowWidth(widget, true);
    QStyle* style = widget->style();
    const int l = style->pixelMetric(QStyle::PM_FocusFrameHMargin) + style->pixelMetric(QStyle::PM_ComboBoxFrameWidth);
    widget->setStyleSheet(QStringLiteral("QComboBox { padding-right: %1px; padding-left: %2px; }").arg(r).arg(l));
}

namespace UiUtilitiesDetail {

int firstColumnWidth(QGridLayout* layout)
{
    int widest = 0;
    for (int row = 0; row < layout->rowCount(); ++row) {
        QLayoutItem* item = layout->itemAtPosition(row, 0);
        if (item && item->widget())
            widest = std::max(widest, item->widget()->sizeHint().width());
    }
    return widest;
}

void relayoutItems(QLayout* layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QLayout* sub = item->layout()) {
            relayoutItems(sub);
            sub->invalidate();
            sub->activate();
        } else {
            item->invalidate();
        }
    }
}

} // namespace UiUtilitiesDetail

void alignFirstColumns(QGridLayout* a, QGridLayout* b)
{
    const int w = std::max(UiUtilitiesDetail::firstColumnWidth(a), UiUtilitiesDetail::firstColumnWidth(b));
    a->setColumnMinimumWidth(0, w);
    b->setColumnMinimumWidth(0, w);
}

void relayoutRecursively(QWidget* widget)
{
    const QObjectList children = widget->children();
    for (QObject* child : children)
        if (auto* w = qobject_cast<QWidget*>(child))
            relayoutRecursively(w);
    if (QLayout* layout = widget->layout()) {
        UiUtilitiesDetail::relayoutItems(layout);
        layout->invalidate();
        layout->activate();
    }
}

int setVisibleFrameGeometry(QWidget* window, const QRect& rect)
{
    // The visible frame here is the window-manager frame Qt reports; move the client area by the
    // frame margins so that the frame covers rect.
    if (!window || !window->isWindow())
        return 0;
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const int left = client.left() - frame.left();
    const int top = client.top() - frame.top();
    const int right = frame.right() - client.right();
    const int bottom = frame.bottom() - client.bottom();
    window->setGeometry(rect.left() + left, rect.top() + top,
                        rect.width() - left - right, rect.height() - top - bottom);
    return 1;
}
