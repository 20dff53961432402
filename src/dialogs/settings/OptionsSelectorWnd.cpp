/*
 * Shows the list of settings pages with rows painted entirely by the delegate. setPages() gives
 * the list its plain items and the delegate a copy of the entries, and paint() finds an entry by
 * row number, so items and entries have to stay in the same order. Sizes go through ScreenScale,
 * and the row font used for measuring the width is the one used for drawing. Icons come from a
 * cache that lives as long as the process and is shared by all delegates.
 */
#include "dialogs/settings/OptionsSelectorWnd.h"

#include "foundation/ScreenScale.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace OptionsSelectorDetail {

const QColor listBackground(40, 46, 59);
const QColor selectedBackground(63, 68, 80);
const QColor hoverBackground(50, 56, 69);
const QColor topLine(50, 55, 67);
const QColor bottomLine(31, 37, 48);
const QColor selectedText(255, 255, 255);
const QColor normalText(203, 208, 217);

QHash<QString, QPixmap>& iconCache()
{
    static QHash<QString, QPixmap> cache;
    return cache;
}

int loads = 0;

} // namespace OptionsSelectorDetail

OptionsSelectorWnd::OptionsSelectorWnd(QWidget* parent) : QListWidget(parent), rowDelegate(new OptionsSelectorDelegate(this))
{
    setItemDelegate(rowDelegate);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, OptionsSelectorDetail::listBackground);
    setPalette(colours);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Rows under the pointer are painted lighter.
    viewport()->setAttribute(Qt::WA_Hover, true);
    setMouseTracking(true);
}

void OptionsSelectorWnd::setPages(const QVector<Entry>& pages)
{
    entries = pages;
    // The delegate reads its own list, not the items; entries changed later in only one of the two
    // places would leave painted titles and list rows out of step.
    rowDelegate->entries = pages;
    for (const Entry& entry : pages)
        addItem(new QListWidgetItem(QIcon(), entry.title));

    const QMargins margins = contentsMargins();
    // With the scroll bars switched off, the list has to be tall enough for its rows. At a
    // vertical scale of 1, twelve rows need 12 * 37 + 2 = 446 pixels plus the margins.
    setMinimumHeight(margins.top() + margins.bottom() + OptionsSelectorDelegate::rowHeight() * count() + 2);

    const QFontMetrics metrics(OptionsSelectorDelegate::rowFont(font()));
    int widest = 0;
    for (const Entry& entry : pages)
        widest = std::max(widest, metrics.horizontalAdvance(entry.title));
    // Of the 60 units added, 45 are the indent at which paint() starts the title; about 15 remain
    // to its right.
    setFixedWidth(widest + ScreenScale::instance().scaleXRounded(60));
}

OptionsSelectorDelegate::OptionsSelectorDelegate(QObject* parent) : QItemDelegate(parent)
{
}

int OptionsSelectorDelegate::rowHeight()
{
    return ScreenScale::instance().scaleYRounded(37);
}

QFont OptionsSelectorDelegate::rowFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(ScreenScale::instance().pointsToPixels(10));
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize OptionsSelectorDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    (void)index;
    return QSize(option.rect.width(), rowHeight());
}

void OptionsSelectorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    using namespace OptionsSelectorDetail;
    ScreenScale& scale = ScreenScale::instance();
    const QRect row = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;

    // Selection wins over hovering, so the selected row does not change when the pointer crosses
    // it.
    painter->fillRect(row, selected ? selectedBackground : hovered ? hoverBackground : listBackground);
    const QPen pen = painter->pen();
    painter->setPen(topLine);
    painter->drawLine(0, row.top(), row.width(), row.top());
    painter->setPen(bottomLine);
    // bottom() is the last pixel row inside the rectangle: for a row at 0 with height 37 it is 36,
    // and at scale 1 the line lies at 35.
    const int bottom = row.bottom() - scale.scaleYRounded(1);
    painter->drawLine(0, bottom, row.width(), bottom);
    painter->setPen(pen);

    QString text;
    // A row without an entry still gets its background and lines, but no icon and an empty title.
    if (index.row() >= 0 && index.row() < entries.size()) {
        const OptionsSelectorWnd::Entry& entry = entries.at(index.row());
        const QSize iconSize(scale.scaleXRounded(22), scale.scaleYRounded(22));
        const QPixmap icon = scaledIcon(selected ? entry.highlightedIcon : entry.normalIcon, iconSize);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QPoint at(static_cast<int>(12 * scale.factorX()), row.top() + scale.scaleYRounded(9));
        painter->drawPixmap(QRect(at, iconSize), icon);
        text = entry.title;
    }

    const QRect textArea(QPoint(scale.scaleXRounded(45), row.top() + scale.scaleYRounded(1)),
                         QPoint(row.right(), row.bottom() - scale.scaleYRounded(1)));
    painter->setFont(rowFont(option.font));
    painter->setPen(selected ? selectedText : normalText);
    painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->setPen(pen);
}

QPixmap OptionsSelectorDelegate::scaledIcon(const QString& path, const QSize& size)
{
    auto& cache = OptionsSelectorDetail::iconCache();
    // The size is part of the key, so a change of screen scale asks for a new pixmap instead of
    // reusing one of the wrong size.
    const QString key = QStringLiteral("%1@%2@%3").arg(path).arg(size.width()).arg(size.height());
    const auto hit = cache.constFind(key);
    if (hit != cache.constEnd())
        return hit.value();
    // Counts cache misses: a file requested in two sizes counts twice, and one that fails to load
    // counts as well.
    ++OptionsSelectorDetail::loads;
    const QPixmap loaded(path);
    const double ratio = loaded.devicePixelRatio();
    // A file with pixel ratio 2 requested at 22 by 22 is scaled to 44 by 44 pixels, which keeps it
    // sharp on dense screens. A null pixmap is cached as it is, so a file that cannot be loaded is
    // not tried again at every repaint.
    const QPixmap scaled = loaded.isNull()
                               ? loaded
                               : loaded.scaled(static_cast<int>(std::lround(size.width() * ratio)),
                                               static_cast<int>(std::lround(size.height() * ratio)),
                                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    cache.insert(key, scaled);
    return scaled;
}

int OptionsSelectorDelegate::iconLoads()
{
    return OptionsSelectorDetail::loads;
}

OSXHelpButton::OSXHelpButton() : CircularButton(nullptr)
{
}
