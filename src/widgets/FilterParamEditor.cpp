#include "widgets/FilterParamEditor.h"

#include "foundation/ScreenScale.h"
#include "options-gui/RulerLabels.h"
#include "widgets/NumericEdit.h"
#include "widgets/UiUtilities.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace FilterParamEditorDetail {

// One numeric column of the table: its header, accessors and editing range.
struct Column
{
    const char* title;
    const char* unit;
    NumericTableItem::Getter getter;
    NumericTableItem::Setter setter;
    double minimum;
    double maximum;
    double step;
    int unit_kind;
    int decimals;
    bool readOnly;
};

const std::vector<Column>& columns()
{
    using Options::FilterParam;
    static const std::vector<Column> table = {
        {QT_TRANSLATE_NOOP("FilterParamEditor", "Frequency"), "(Hz)",
         [](const FilterParam& f) { return f.frequency; }, [](FilterParam& f, double v) { f.frequency = v; }, 0, 20000,
         1, NumericEditUnit::Hz, 1, false},
        {QT_TRANSLATE_NOOP("FilterParamEditor", "Bandwidth"), "(Hz)",
         [](const FilterParam& f) { return f.bandwidth; }, [](FilterParam& f, double v) { f.bandwidth = v; }, 0, 1000,
         1, NumericEditUnit::Hz, 1, false},
        {QT_TRANSLATE_NOOP("FilterParamEditor", "Gain"), "", [](const FilterParam& f) { return f.gain; },
         [](FilterParam& f, double v) { f.gain = v; }, 0, 10, 0.1, NumericEditUnit::None, 2, false},
        {QT_TRANSLATE_NOOP("FilterParamEditor", "Intensity"), "(dB)",
         [](const FilterParam& f) { return f.filterIntensity(); }, [](FilterParam& f, double v) { f.setIntensity(v); },
         -200, 100, 0.1, NumericEditUnit::dB, 1, true},
    };
    return table;
}

// Values that differ by more than the double's last digits.
bool differ(double a, double b)
{
    return std::abs(a - b) * 1e12 > std::min(std::abs(a), std::abs(b));
}

QFont smallerFont(QFont font)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() - 1);
    else if (font.pixelSize() > 1)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

} // namespace FilterParamEditorDetail

// ---- NumericTableItem

NumericTableItem::NumericTableItem(Getter get, Setter set, double min, double max, double stepSize, int unitKind,
                                   int digits, bool isReadOnly)
    : getter(std::move(get)), setter(std::move(set)), minimum(min), maximum(max), step(stepSize), unit(unitKind),
      decimals(digits), readOnly(isReadOnly)
{
    setData(Qt::UserRole, QVariant());
}

void NumericTableItem::setData(int role, const QVariant& value)
{
    if (role == Qt::UserRole)
        QTableWidgetItem::setData(role, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    else
        QTableWidgetItem::setData(role, value);
}

NumericTableItem* NumericTableItem::fromIndex(const QModelIndex& index)
{
    const QVariant data = index.data(Qt::UserRole);
    if (!data.isValid() || data.userType() != qMetaTypeId<quintptr>())
        return nullptr;
    return reinterpret_cast<NumericTableItem*>(data.value<quintptr>());
}

QString NumericTableItem::format(double value) const
{
    return QString::number(value, 'f', decimals);
}

// ---- CustomHeaderView

CustomHeaderView::CustomHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
}

void CustomHeaderView::setSectionTexts(int section, const QString& title, const QString& unit)
{
    texts[section] = qMakePair(title, unit);
    updateSection(section);
}

QRect CustomHeaderView::masterCheckboxRect() const
{
    QStyleOptionButton option;
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QRect rect(QPoint(0, 0), indicator.size());
    rect.moveCenter(QRect(sectionViewportPosition(0), 0, sectionSize(0), height()).center());
    return rect;
}

void CustomHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    const auto it = texts.constFind(logicalIndex);
    if (logicalIndex == 0) {
        QStyleOptionButton option;
        const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        option.rect = QRect(QPoint(0, 0), indicator.size());
        option.rect.moveCenter(rect.center());
        option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        style()->drawControl(QStyle::CE_CheckBox, &option, painter, this);
    } else if (it == texts.constEnd() || it->first.isEmpty()) {
        painter->restore();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    } else {
        const QFont small = FilterParamEditorDetail::smallerFont(painter->font());
        const int h1 = QFontMetrics(painter->font()).lineSpacing();
        const int h2 = QFontMetrics(small).lineSpacing();
        painter->setPen(palette().color(QPalette::Text));
        const QRect titleRect(rect.left() + 4, rect.top() + (rect.height() - h1 - h2 - 2) / 2, rect.width() - 8, h1);
        painter->drawText(titleRect, Qt::AlignCenter, it->first);
        if (!it->second.isEmpty()) {
            painter->setFont(small);
            painter->drawText(QRect(rect.left() + 4, titleRect.bottom() + 2, rect.width() - 8, h2),
                              Qt::AlignRight | Qt::AlignVCenter, it->second);
        }
    }
    painter->restore();
}

QSize CustomHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    const auto it = texts.constFind(logicalIndex);
    if (it == texts.constEnd() || it->first.isEmpty())
        return size;
    const QFont small = FilterParamEditorDetail::smallerFont(font());
    const QFontMetrics titleMetrics(font());
    const QFontMetrics unitMetrics(small);
    size.setWidth(std::max(titleMetrics.horizontalAdvance(it->first), unitMetrics.horizontalAdvance(it->second)) + 16);
    size.setHeight(titleMetrics.lineSpacing() + unitMetrics.lineSpacing() + 6);
    return size;
}

void CustomHeaderView::mousePressEvent(QMouseEvent* event)
{
    if (logicalIndexAt(event->position().toPoint()) == 0 && masterCheckboxRect().contains(event->position().toPoint())) {
        checked = !checked;
        emit masterCheckboxClicked(checked);
        updateSection(0);
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void CustomHeaderView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click toggles again, as a press does.
    mousePressEvent(event);
}

// ---- ResonanceCheckboxProxyStyle

ResonanceCheckboxProxyStyle::ResonanceCheckboxProxyStyle(int number) : QProxyStyle(nullptr), resonance(number)
{
}

void ResonanceCheckboxProxyStyle::drawItemText(QPainter* painter, const QRect& rect, int, const QPalette&, bool,
                                              const QString&, QPalette::ColorRole) const
{
    painter->drawStaticText(rect.topLeft(), RulerLabelCache::instance().label(resonance));
}

// ---- FilterParamEditor

FilterParamEditor::FilterParamEditor(FilterList* filterList, int modelType, QTableWidget* tableWidget)
    : filters(filterList), model(modelType), table(tableWidget)
{
    delegate = new NumericDelegate(tableWidget, this);
    headerView = new CustomHeaderView(tableWidget);
    headerView->setSectionsClickable(true);
    tableWidget->setHorizontalHeader(headerView);
    connect(headerView, &CustomHeaderView::masterCheckboxClicked, this, &FilterParamEditor::setAllEnabled);

    tableWidget->setSelectionMode(QAbstractItemView::NoSelection);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectItems);
    tableWidget->setColumnCount(5);
    headerView->setSectionTexts(0, QString(), QString());
    const auto& columns = FilterParamEditorDetail::columns();
    for (size_t i = 0; i < columns.size(); ++i)
        headerView->setSectionTexts(int(i) + 1, tr(columns[i].title), QString::fromLatin1(columns[i].unit));

    for (int i = 0; i < 5; ++i)
        headerView->setSectionResizeMode(i, QHeaderView::Interactive);
    tableWidget->verticalHeader()->hide();
    // As low as the header lets a row be.
    tableWidget->verticalHeader()->setDefaultSectionSize(
        std::max(10, tableWidget->verticalHeader()->minimumSectionSize()));
    tableWidget->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    headerView->resizeSections(QHeaderView::ResizeToContents);
    for (int column = 1; column <= 4; ++column)
        tableWidget->setItemDelegateForColumn(column, delegate);

    rebuild(modelType);
    tableWidget->resizeColumnsToContents();
    headerView->setSectionResizeMode(0, QHeaderView::Fixed);
    headerView->setSectionResizeMode(1, QHeaderView::Stretch);
    headerView->setSectionResizeMode(2, QHeaderView::Stretch);
    headerView->setSectionResizeMode(3, QHeaderView::Fixed);
    headerView->setSectionResizeMode(4, QHeaderView::Stretch);

    tableWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tableWidget, &QWidget::customContextMenuRequested, this, &FilterParamEditor::showContextMenu);
}

FilterParamEditor::~FilterParamEditor()
{
    releaseStyles();
    delete delegate.data();
}

int FilterParamEditor::filterIndexOfRow(int row) const
{
    return std::max(static_cast<int>(filters->size()) - 1 - row, 0);
}

int FilterParamEditor::rowOfFilter(int index) const
{
    return std::max(static_cast<int>(filters->size()) - 1 - index, 0);
}

QCheckBox* FilterParamEditor::checkBoxOfRow(int row) const
{
    if (!table)
        return nullptr;
    QWidget* cell = table->cellWidget(row, 0);
    if (!cell)
        return nullptr;
    if (auto* box = qobject_cast<QCheckBox*>(cell))
        return box;
    return cell->findChild<QCheckBox*>();
}

NumericEditWidget* FilterParamEditor::openEditor() const
{
    return delegate ? delegate->openEditor() : nullptr;
}

void FilterParamEditor::releaseStyles()
{
    if (table) {
        for (int row = 0; row < table->rowCount(); ++row)
            if (QCheckBox* box = checkBoxOfRow(row))
                box->setStyle(nullptr);
    }
    styles.clear();
}

void FilterParamEditor::rebuild(int modelType)
{
    model = modelType;
    if (!table)
        return;
    const QSignalBlocker block(table);
    refreshRows();
}

void FilterParamEditor::refreshRows()
{
    const size_t n = filters->size();
    if (styles.size() != n) {
        releaseStyles();
        for (size_t i = 0; i < n; ++i)
            styles.push_back(std::make_unique<ResonanceCheckboxProxyStyle>(int(i) + 1));
    }
    if (table->rowCount() != int(n) + 1)
        populateTable();
    else
        refreshInPlace();
}

void FilterParamEditor::refreshInPlace()
{
    for (size_t i = 0; i < filters->size(); ++i) {
        const Options::FilterParam& filter = (*filters)[i];
        const int row = rowOfFilter(int(i));
        // Showing the list's state is no change of the list: the boxes report nothing.
        if (QCheckBox* box = checkBoxOfRow(row)) {
            const QSignalBlocker block(box);
            box->setChecked(filter.enabled);
        }
        for (int column = 1; column <= 4; ++column)
            if (auto* item = dynamic_cast<NumericTableItem*>(table->item(row, column)))
                item->setText(item->format(item->getter(filter)));
    }
    if (selector) {
        const QSignalBlocker block(selector.data());
        const int entry = selector->findData(model);
        if (entry >= 0)
            selector->setCurrentIndex(entry);
    }
}

void FilterParamEditor::populateTable()
{
    const int n = static_cast<int>(filters->size());
    const int last = table->rowCount() - 1;
    if (last >= 0 && table->columnSpan(last, 0) > 1)
        table->setSpan(last, 0, 1, 1);
    // Every row anew: no widget or item of the old rows stays behind.
    table->setRowCount(0);
    table->setRowCount(n + 1);
    const auto& columns = FilterParamEditorDetail::columns();
    for (int i = 0; i < n; ++i) {
        const int row = n - 1 - i;
        const Options::FilterParam& filter = (*filters)[size_t(i)];
        table->setCellWidget(row, 0, makeEnableCell(i));
        for (size_t c = 0; c < columns.size(); ++c) {
            const FilterParamEditorDetail::Column& column = columns[c];
            auto* item = new NumericTableItem(column.getter, column.setter, column.minimum, column.maximum, column.step,
                                              column.unit_kind, column.decimals, column.readOnly);
            item->setText(item->format(column.getter(filter)));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(row, int(c) + 1, item);
        }
    }
    if (n == 0)
        return;
    int margins = 0;
    if (QWidget* cell = table->cellWidget(0, 0); cell && cell->layout())
        margins = cell->layout()->contentsMargins().left() + cell->layout()->contentsMargins().right();
    table->setColumnWidth(0, std::max(ScreenScale::instance().scaleXRounded(45), table->columnWidth(0) + margins));
    table->scrollToBottom();
    addModelRow();
}

QWidget* FilterParamEditor::makeEnableCell(int filterIndex)
{
    auto* container = new QWidget;
    auto* layout = new QVBoxLayout(container);
    const int half = container->style()->pixelMetric(QStyle::PM_LayoutLeftMargin) / 2;
    layout->setContentsMargins(half, 0, half, 0);
    layout->setSpacing(0);
    // The text only reserves the label's room; the style draws the label in its place.
    auto* box = new QCheckBox(QStringLiteral("FR99"), container);
    box->setChecked((*filters)[size_t(filterIndex)].enabled);
    box->setStyle(styles[size_t(filterIndex)].get());
    connect(box, &QCheckBox::stateChanged, this, [this, filterIndex](int state) {
        if (filterIndex >= static_cast<int>(filters->size()))
            return;
        (*filters)[size_t(filterIndex)].enabled = state == Qt::Checked;
        emit filterParamsChanged();
    });
    layout->addWidget(box, 0, Qt::AlignCenter);
    container->setFixedHeight(table->verticalHeader()->defaultSectionSize());
    return container;
}

void FilterParamEditor::addModelRow()
{
    const int row = static_cast<int>(filters->size());
    auto* container = new QWidget;
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(new QLabel(tr("Model:"), container));
    auto* combo = new QComboBox(container);
    setComboPaddingStyleSheet(combo);
    combo->addItem(tr("Fant"), 0);
    combo->addItem(tr("BiQuad"), 1);
    combo->addItem(tr("Cos"), 2);
    combo->addItem(tr("Lorentz"), 3);
    const int entry = combo->findData(model);
    if (entry >= 0)
        combo->setCurrentIndex(entry);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo](int index) {
        model = combo->itemData(index).toInt();
        emit filterModelChanged(model);
    });
    layout->addWidget(combo);
    layout->addStretch();
    selector = combo;
    table->setCellWidget(row, 0, container);
    table->setSpan(row, 0, 1, table->columnCount());
}

void FilterParamEditor::scrollToFilter(int index)
{
    if (!table || index < 0 || index >= static_cast<int>(filters->size()))
        return;
    table->scrollTo(table->model()->index(rowOfFilter(index), 0), QAbstractItemView::EnsureVisible);
}

void FilterParamEditor::setAllEnabled(bool checked)
{
    if (!table)
        return;
    {
        const QSignalBlocker block(table);
        for (Options::FilterParam& filter : *filters)
            filter.enabled = checked;
        for (int row = 0; row < table->rowCount(); ++row)
            if (QCheckBox* box = checkBoxOfRow(row)) {
                const QSignalBlocker blockBox(box);
                box->setChecked(checked);
            }
    }
    emit filterParamsChanged();
}

void FilterParamEditor::resetBandwidths()
{
    for (Options::FilterParam& filter : *filters)
        filter.bandwidth = 100.0;
    if (table) {
        const QSignalBlocker block(table);
        refreshRows();
    }
    emit filterParamsChanged();
}

void FilterParamEditor::resetGains()
{
    for (Options::FilterParam& filter : *filters)
        filter.gain = 1.0;
    if (table) {
        const QSignalBlocker block(table);
        refreshRows();
    }
    emit filterParamsChanged();
}

void FilterParamEditor::showContextMenu(const QPoint& position)
{
    if (!table)
        return;
    QMenu menu(tr("Filter Parameters"), table);
    menu.addAction(tr("Reset Bandwidths"), this, &FilterParamEditor::resetBandwidths);
    menu.addAction(tr("Reset Gains"), this, &FilterParamEditor::resetGains);
    menu.exec(table->viewport()->mapToGlobal(position));
}

// ---- FilterParamEditor::NumericDelegate

FilterParamEditor::NumericDelegate::NumericDelegate(QTableWidget* tableWidget, FilterParamEditor* editorOwner)
    : QStyledItemDelegate(tableWidget), table(tableWidget), owner(editorOwner)
{
    qApp->installEventFilter(this);
    for (QWidget* widget = tableWidget->parentWidget(); widget; widget = widget->parentWidget())
        if (auto* dialog = qobject_cast<QDialog*>(widget)) {
            dialog->installEventFilter(this);
            break;
        }
}

FilterParamEditor::NumericDelegate::~NumericDelegate()
{
    qApp->removeEventFilter(this);
}

NumericEditWidget* FilterParamEditor::NumericDelegate::openEditor() const
{
    return editor.data();
}

Options::FilterParam* FilterParamEditor::NumericDelegate::filterOf(const QModelIndex& index) const
{
    if (!index.isValid() || !owner)
        return nullptr;
    const size_t filter = size_t(owner->filterIndexOfRow(index.row()));
    return filter < owner->filters->size() ? &(*owner->filters)[filter] : nullptr;
}

QWidget* FilterParamEditor::NumericDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                         const QModelIndex& index) const
{
    NumericTableItem* item = NumericTableItem::fromIndex(index);
    if (!item || item->readOnly)
        return nullptr;
    auto* edit = new NumericEditWidget(parent);
    edit->setRange(item->minimum, item->maximum, index.data(Qt::DisplayRole).toString().toDouble(), item->unit,
                   item->decimals, item->step, true);
    edit->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    edit->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    editor = edit;
    editedIndex = index;
    const QPersistentModelIndex at(index);
    connect(edit, &NumericEditWidget::valueChanged, this, [this, at](double value) {
        Options::FilterParam* filter = filterOf(at);
        NumericTableItem* target = NumericTableItem::fromIndex(at);
        if (!filter || !target)
            return;
        target->setter(*filter, value);
        emit owner->filterParamsChanged();
    });
    return edit;
}

void FilterParamEditor::NumericDelegate::setEditorData(QWidget* editorWidget, const QModelIndex& index) const
{
    auto* edit = qobject_cast<NumericEditWidget*>(editorWidget);
    NumericTableItem* item = NumericTableItem::fromIndex(index);
    Options::FilterParam* filter = filterOf(index);
    if (edit && item && filter)
        edit->setValueQuietly(item->getter(*filter));
}

void FilterParamEditor::NumericDelegate::setModelData(QWidget* editorWidget, QAbstractItemModel*,
                                                     const QModelIndex& index) const
{
    auto* edit = qobject_cast<NumericEditWidget*>(editorWidget);
    NumericTableItem* item = NumericTableItem::fromIndex(index);
    Options::FilterParam* filter = filterOf(index);
    if (!edit || !item || !filter)
        return;
    const double value = edit->spinBox()->value();
    item->setter(*filter, value);
    item->setText(item->format(value));
}

void FilterParamEditor::NumericDelegate::updateEditorGeometry(QWidget* editorWidget, const QStyleOptionViewItem& option,
                                                             const QModelIndex& index) const
{
    const QStyle* style = table->style();
    const int width = table->columnWidth(index.column()) + 2 * style->pixelMetric(QStyle::PM_SpinBoxFrameWidth, nullptr, table) +
                      style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table) +
                      style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, table);
    editorWidget->setGeometry(QRect(table->viewport()->mapToGlobal(option.rect.topLeft()), QSize(width, option.rect.height())));
}

void FilterParamEditor::NumericDelegate::commitAndClose()
{
    NumericEditWidget* edit = editor.data();
    if (!edit)
        return;
    if (QWidget* focus = QApplication::focusWidget(); focus && (focus == edit || edit->isAncestorOf(focus)))
        focus->clearFocus();
    const QPersistentModelIndex at = editedIndex;
    auto current = [this, &at](double& value) {
        Options::FilterParam* filter = filterOf(at);
        NumericTableItem* item = NumericTableItem::fromIndex(at);
        if (!filter || !item)
            return false;
        value = item->getter(*filter);
        return true;
    };
    double before = 0.0;
    const bool known = current(before);
    emit commitData(edit);
    table->viewport()->update();
    emit closeEditor(edit, QAbstractItemDelegate::NoHint);
    editor = nullptr;
    double after = 0.0;
    if (known && current(after) && FilterParamEditorDetail::differ(before, after) && owner)
        emit owner->filterParamsChanged();
}

void FilterParamEditor::NumericDelegate::moveTo(int row, int column)
{
    commitAndClose();
    const QModelIndex target = table->model()->index(row, column);
    table->setCurrentIndex(target);
    table->scrollTo(target);
    table->edit(target);
}

bool FilterParamEditor::NumericDelegate::navigate(int key, Qt::KeyboardModifiers modifiers)
{
    const bool backTab = key == Qt::Key_Backtab || (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier));
    const bool controlArrow = (modifiers & Qt::ControlModifier) &&
                              (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down);
    if (!backTab && key != Qt::Key_Tab && !controlArrow)
        return false;
    const QModelIndex current = table->currentIndex();
    if (!current.isValid())
        return false;
    const int row = current.row();
    const int column = current.column();
    const int lastColumn = table->columnCount() - 2;
    const int lastRow = table->rowCount() - 2;
    if (backTab) {
        if (column >= 2)
            moveTo(row, column - 1);
        else if (row >= 1)
            moveTo(row - 1, lastColumn);
    } else if (key == Qt::Key_Tab) {
        if (column + 1 <= lastColumn)
            moveTo(row, column + 1);
        else if (row + 1 <= lastRow)
            moveTo(row + 1, 1);
        else
            moveTo(row, column);
    } else if (key == Qt::Key_Left) {
        if (column > 1)
            moveTo(row, column - 1);
    } else if (key == Qt::Key_Right) {
        if (column < lastColumn)
            moveTo(row, column + 1);
    } else if (key == Qt::Key_Up) {
        if (row > 0)
            moveTo(row - 1, column);
    } else if (row < lastRow) {
        moveTo(row + 1, column);
    }
    return true;
}

bool FilterParamEditor::NumericDelegate::eventFilter(QObject* object, QEvent* event)
{
    NumericEditWidget* edit = editor.data();
    if (!edit || !edit->isVisible())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (!QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(global)) {
            commitAndClose();
            const QModelIndex index = table->indexAt(table->viewport()->mapFromGlobal(global));
            if (index.isValid()) {
                table->setCurrentIndex(index);
                table->edit(index);
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Escape keeps what was typed as well: the editor has no cancel.
            commitAndClose();
            return true;
        }
        return navigate(key->key(), key->modifiers());
    }
    case QEvent::Move: {
        // The pop-up is a window of its own: a moving window under it leaves it behind, so it
        // closes with its value taken.
        auto* widget = qobject_cast<QWidget*>(object);
        bool ancestor = false;
        for (QWidget* w = edit->parentWidget(); w && widget; w = w->parentWidget())
            if (w == widget) {
                ancestor = true;
                break;
            }
        if (!ancestor)
            return false;
        commitAndClose();
        return QStyledItemDelegate::eventFilter(object, event);
    }
    case QEvent::Close:
        if (!qobject_cast<QDialog*>(object))
            return false;
        commitAndClose();
        return QStyledItemDelegate::eventFilter(object, event);
    default:
        return false;
    }
}
