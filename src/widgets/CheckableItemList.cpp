#include "widgets/CheckableItemList.h"

#include "widgets/SmallButtons.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>
#include <QVBoxLayout>

void QCheckList::QCheckListStyledItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                                     const QModelIndex& index) const
{
    QStyleOptionViewItem copy(option);
    copy.showDecorationSelected = false;
    QStyledItemDelegate::paint(painter, copy, index);
}

QCheckList::QCheckList(QWidget* parent)
    : QComboBox(parent)
    , model_(std::make_unique<QStandardItemModel>())
{
    emptySelectionText = tr("Select Item");
    setModel(model_.get());
    setItemDelegate(new QCheckListStyledItemDelegate(this));
    connect(view(), &QAbstractItemView::pressed, this, [this](const QModelIndex& index) { emit itemPressed(index.row()); });
    connect(model_.get(), &QStandardItemModel::itemChanged, this, &QCheckList::modelItemChanged);
    // The dropped-down list closes by a choice, Escape or a click outside it, and only the choice
    // passes hidePopup(): its hiding is watched instead.
    if (QWidget* popup = view()->window(); popup && popup != window())
        popup->installEventFilter(this);
}

bool QCheckList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched == view()->window())
        QTimer::singleShot(0, this, &QCheckList::returnKeyboard);
    return QComboBox::eventFilter(watched, event);
}

void QCheckList::returnKeyboard()
{
    // Outside a dialog the keys belong to the document once the list is closed (Space plays
    // instead of opening the list again); a dialog keeps its keyboard order.
    QWidget* top = window();
    if (!hasFocus() || view()->window()->isVisible() || qobject_cast<QDialog*>(top))
        return;
    clearFocus();
    top->setFocus();
}

QCheckList::~QCheckList()
{
    // The combo box must let go of the model before the model is deleted.
    setModel(new QStandardItemModel(this));
}

void QCheckList::updateDisplayText()
{
    QStringList texts;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QStandardItem* item = model_->item(row);
        if (item && item->checkState() == Qt::Checked && !item->text().isEmpty())
            texts << item->text();
    }
    if (texts.isEmpty())
        displayText_ = emptySelectionText;
    else if (texts.size() <= 2)
        displayText_ = texts.join(QStringLiteral(", "));
    else
        displayText_ = tr("%1 + %2 more").arg(texts.mid(0, 2).join(QStringLiteral(", "))).arg(texts.size() - 2);
    update();
}

void QCheckList::modelItemChanged(QStandardItem* item)
{
    const int row = item->row();
    updateDisplayText();
    emit globalCheckStateChanged(row);
    if (item->checkState() == Qt::Checked)
        emit itemPressed(row);
}

void QCheckList::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = displayText_;
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

CheckableItemList::CheckableItemList(QWidget* parent)
    : QWidget(parent)
    , stack_(new QStackedWidget(this))
    , collapsedPage_(new QWidget)
    , expandedPage_(new QWidget)
    , expandButton_(new RightArrowButton(collapsedPage_))
    , collapseButton_(new DownArrowButton(expandedPage_))
    , combo_(new QCheckList(collapsedPage_))
    , list_(new QListWidget(expandedPage_))
{
    expandButton_->setAutoRaise(true);
    expandButton_->setArrowType(Qt::RightArrow);
    expandButton_->setToolTip(tr("Expand list"));
    collapseButton_->setAutoRaise(true);
    collapseButton_->setArrowType(Qt::DownArrow);
    collapseButton_->setToolTip(tr("Collapse list"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(stack_);

    auto* collapsedLayout = new QHBoxLayout(collapsedPage_);
    collapsedLayout->setContentsMargins(0, 0, 0, 0);
    collapsedLayout->setSpacing(3);
    collapsedLayout->addWidget(expandButton_);
    collapsedLayout->addWidget(combo_);

    auto* expandedLayout = new QHBoxLayout(expandedPage_);
    expandedLayout->setContentsMargins(0, 0, 0, 0);
    expandedLayout->setSpacing(3);
    auto* buttonColumn = new QVBoxLayout;
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    buttonColumn->setContentsMargins(margin, 0, margin, margin);
    buttonColumn->setSpacing(0);
    buttonColumn->addWidget(collapseButton_);
    buttonColumn->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
    expandedLayout->addLayout(buttonColumn);
    expandedLayout->addWidget(list_);

    stack_->addWidget(collapsedPage_);
    stack_->addWidget(expandedPage_);

    connect(expandButton_, &QToolButton::clicked, this, &CheckableItemList::toggle);
    connect(collapseButton_, &QToolButton::clicked, this, &CheckableItemList::toggle);
    connect(combo_, &QCheckList::itemPressed, this, &CheckableItemList::setCurrentIndex);
    connect(combo_, &QCheckList::globalCheckStateChanged, this, &CheckableItemList::comboCheckChanged);
    connect(list_, &QListWidget::itemChanged, this, &CheckableItemList::listItemChanged);
    connect(list_, &QListWidget::currentItemChanged, this, &CheckableItemList::listCurrentChanged);

    setExpanded(false);
}

bool CheckableItemList::isExpanded() const
{
    return stack_->currentIndex() == 1;
}

int CheckableItemList::addItem(const QString& text, const QVariant& data, bool checked)
{
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    {
        const QSignalBlocker blocker(combo_);
        auto* item = new QStandardItem(text);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setData(data, Qt::UserRole + 1);
        item->setCheckState(state);
        combo_->standardModel()->appendRow(item);
    }
    {
        const QSignalBlocker blocker(list_);
        auto* item = new QListWidgetItem(text, list_);
        item->setData(Qt::UserRole, data);
        item->setCheckState(state);
    }
    return combo_->standardModel()->rowCount() - 1;
}

void CheckableItemList::setCurrentIndex(int row)
{
    if (row < 0 || row >= combo_->count())
        return;
    {
        const QSignalBlocker comboBlocker(combo_);
        combo_->setCurrentIndex(row);
    }
    {
        const QSignalBlocker listBlocker(list_);
        list_->setCurrentRow(row);
    }
    emit currentIndexChanged(row);
}

void CheckableItemList::setExpanded(bool expanded)
{
    stack_->setCurrentIndex(expanded ? 1 : 0);
    setFixedHeight(stack_->currentWidget()->sizeHint().height());
    emit expansionStateChanged(expanded);
}

void CheckableItemList::fitListHeight()
{
    list_->setFixedHeight(list_->count() * (list_->sizeHintForRow(0) + 2));
}

void CheckableItemList::toggle()
{
    setExpanded(stack_->currentIndex() != 1);
}

void CheckableItemList::comboCheckChanged(int row)
{
    QStandardItemModel* model = combo_->standardModel();
    if (row < 0 || row >= model->rowCount())
        return;
    const bool checked = model->item(row)->checkState() == Qt::Checked;
    if (QListWidgetItem* item = list_->item(row)) {
        const QSignalBlocker blocker(list_);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    emit itemCheckStateChanged(row, checked);
}

void CheckableItemList::listItemChanged(QListWidgetItem* item)
{
    const int row = list_->row(item);
    QStandardItemModel* model = combo_->standardModel();
    if (row < 0 || row >= model->rowCount())
        return;
    const bool checked = item->checkState() == Qt::Checked;
    {
        // The combo box still hears the model, but whatever it would report stays silent, so a
        // change made in the list is reported once.
        const QSignalBlocker comboBlocker(combo_);
        model->item(row)->setCheckState(item->checkState());
    }
    combo_->updateDisplayText();
    emit itemCheckStateChanged(row, checked);
}

void CheckableItemList::listCurrentChanged(QListWidgetItem* current, QListWidgetItem*)
{
    if (!current)
        return;
    const int row = list_->row(current);
    if (row < 0 || row >= combo_->count())
        return;
    {
        const QSignalBlocker comboBlocker(combo_);
        combo_->setCurrentIndex(row);
    }
    emit currentIndexChanged(row);
}
