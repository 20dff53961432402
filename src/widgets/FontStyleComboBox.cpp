#include "widgets/FontStyleComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

FontStyleComboBoxDelegate::FontStyleComboBoxDelegate(QObject* parent, FontStyleComboBox* owner)
    : QItemDelegate(parent)
    , combo(owner)
{
}

void FontStyleComboBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    QStyleOptionViewItem copy(option);
    if (index.data(FontStyleRoles::Header).toBool())
        copy.state &= ~QStyle::State_Selected;
    drawBackground(painter, copy, index);
    if (combo)
        combo->drawItemDecoration(painter, option, index);

    painter->save();
    const QVariant font = index.data(Qt::FontRole);
    if (font.canConvert<QFont>())
        painter->setFont(font.value<QFont>());
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (foreground.isValid())
        painter->setPen(foreground.value<QColor>());
    if (copy.state & QStyle::State_Selected) {
        painter->setPen(copy.palette.color(QPalette::HighlightedText));
        if (combo)
            combo->itemHighlighted(index.row());
    }

    QRect first = copy.rect;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    if (combo && combo->twoColumnLayout) {
        first.setWidth(firstColumnWidth);
        alignment = Qt::AlignRight | Qt::AlignVCenter;
    }
    painter->drawText(first, alignment, QStringLiteral(" %1 ").arg(index.data(Qt::DisplayRole).toString()));

    const QVariant secondary = index.data(FontStyleRoles::SecondaryText);
    if (secondary.isValid() && secondary.canConvert<QString>()) {
        QFont normal = painter->font();
        normal.setBold(false);
        painter->setFont(normal);
        QRect second = copy.rect;
        second.setLeft(firstColumnWidth);
        if (combo && combo->twoColumnLayout) {
            painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral(" - "));
            painter->drawText(second, Qt::AlignRight | Qt::AlignVCenter, secondary.toString());
        } else {
            painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral(" - ") + secondary.toString());
        }
    }
    painter->restore();
}

QSize FontStyleComboBoxDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QFont bold = option.font;
    bold.setBold(true);
    return QSize(QItemDelegate::sizeHint(option, index).width(), QFontMetrics(bold).height());
}

FontStyleComboBox::FontStyleComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setItemDelegate(new FontStyleComboBoxDelegate(this, this));
    setMaxVisibleItems(25);
}

void FontStyleComboBox::drawItemDecoration(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) {}

void FontStyleComboBox::itemHighlighted(int) {}

void FontStyleComboBox::setItemStyle(QComboBox* combo, int index, bool bold, bool italic)
{
    if (!bold && !italic)
        return;
    QFont font = combo->font();
    if (bold)
        font.setBold(true);
    if (italic)
        font.setItalic(true);
    combo->setItemData(index, font, Qt::FontRole);
}

void FontStyleComboBox::addItemWithStyle(QComboBox* combo, const QString& text, bool bold, bool italic,
                                         const QVariant& data)
{
    combo->addItem(QIcon(), text, data);
    setItemStyle(combo, combo->count() - 1, bold, italic);
}

void FontStyleComboBox::showPopup()
{
    const bool animated = QApplication::isEffectEnabled(Qt::UI_AnimateCombo);
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);

    const QFont normalFont = font();
    QFont boldFont = normalFont;
    boldFont.setBold(true);
    const QFontMetrics normal(normalFont);
    const QFontMetrics bold(boldFont);
    int firstColumn = 0;
    int secondColumn = 0;
    for (int i = 0; i < count(); ++i) {
        if (itemData(i, FontStyleRoles::Header).toBool())
            continue;
        const QVariant itemFont = itemData(i, Qt::FontRole);
        const bool isBold = itemFont.canConvert<QFont>() && itemFont.value<QFont>().bold();
        const QFontMetrics& metrics = isBold ? bold : normal;
        firstColumn = std::max(firstColumn, metrics.boundingRect(QStringLiteral(" %1 ").arg(itemText(i))).width());
        const QVariant secondary = itemData(i, FontStyleRoles::SecondaryText);
        if (secondary.isValid())
            secondColumn = std::max(secondColumn, normal.boundingRect(secondary.toString() + QLatin1Char('-')).width());
    }
    const int z = normal.boundingRect(QStringLiteral("0")).width();
    if (auto* delegate = qobject_cast<FontStyleComboBoxDelegate*>(itemDelegate()))
        delegate->firstColumnWidth = firstColumn;

    int heightLimit = count() * normal.height();
    if (QScreen* s = screen()) {
        const QRect available = s->availableGeometry();
        const QPoint top = mapToGlobal(QPoint(0, 0));
        const QPoint bottom = mapToGlobal(QPoint(0, height()));
        const int above = top.y() - available.top();
        const int below = available.bottom() - bottom.y();
        heightLimit = std::min(heightLimit, std::max(above, below));
    }
    lastPopupMinimumSize_ = QSize(2 * z + secondColumn + firstColumn, heightLimit);
    view()->setMinimumSize(lastPopupMinimumSize_);

    QComboBox::showPopup();
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, animated);
}
