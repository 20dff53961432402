#pragma once
// A list of checkable items shown either collapsed, as a combo box whose closed face sums up the
// checked items, or expanded, as a list with check boxes; both views hold the same items and are
// kept in step. GUI thread only.

#include <QComboBox>
#include <QStyledItemDelegate>
#include <QWidget>

#include <memory>

class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QStandardItem;
class QStandardItemModel;
class DownArrowButton;
class RightArrowButton;

class QCheckList : public QComboBox
{
    Q_OBJECT
public:
    class QCheckListStyledItemDelegate : public QStyledItemDelegate
    {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;
        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    };

    explicit QCheckList(QWidget* parent = nullptr);
    ~QCheckList() override;

    QStandardItemModel* standardModel() const { return model_.get(); }
    QString displayText() const { return displayText_; }
    void updateDisplayText();

    QString emptySelectionText;

signals:
    void globalCheckStateChanged(int changedIndex);
    void itemPressed(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void modelItemChanged(QStandardItem* item);
    void returnKeyboard();

    std::unique_ptr<QStandardItemModel> model_;
    QString displayText_;
};

class CheckableItemList : public QWidget
{
    Q_OBJECT
public:
    explicit CheckableItemList(QWidget* parent = nullptr);

    int addItem(const QString& text, const QVariant& data, bool checked);
    void setCurrentIndex(int row);
    void setExpanded(bool expanded);
    void fitListHeight();

    QCheckList* combo() const { return combo_; }
    QListWidget* list() const { return list_; }
    RightArrowButton* expandButton() const { return expandButton_; }
    DownArrowButton* collapseButton() const { return collapseButton_; }
    bool isExpanded() const;

signals:
    void itemCheckStateChanged(int index, bool checked);
    void currentIndexChanged(int index);
    void expansionStateChanged(bool isExpanded);

private:
    void toggle();
    void comboCheckChanged(int row);
    void listItemChanged(QListWidgetItem* item);
    void listCurrentChanged(QListWidgetItem* current, QListWidgetItem* previous);

    QStackedWidget* stack_;
    QWidget* collapsedPage_;
    QWidget* expandedPage_;
    RightArrowButton* expandButton_;
    DownArrowButton* collapseButton_;
    QCheckList* combo_;
    QListWidget* list_;
};
