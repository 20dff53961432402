#pragma once
// The combo box of every profile list: bold, italic or coloured items, header lines that are
// never highlighted, an optional second text column, and a pop-up sized to its texts and to the
// free screen space. GUI thread only.

#include <QComboBox>
#include <QItemDelegate>

class FontStyleComboBox;

namespace FontStyleRoles {
constexpr int Header = Qt::UserRole + 100;
constexpr int SecondaryText = Qt::UserRole + 104;
}

class FontStyleComboBoxDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    FontStyleComboBoxDelegate(QObject* parent, FontStyleComboBox* combo);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    int firstColumnWidth = 0;
    FontStyleComboBox* combo = nullptr;
};

class FontStyleComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit FontStyleComboBox(QWidget* parent = nullptr);

    void showPopup() override;

    // Hooks for subclasses: drawn after an item's background, before its texts; and told when an
    // item is drawn highlighted.
    virtual void drawItemDecoration(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    virtual void itemHighlighted(int row);

    static void setItemStyle(QComboBox* combo, int index, bool bold, bool italic);
    static void addItemWithStyle(QComboBox* combo, const QString& text, bool bold, bool italic, const QVariant& data);

    // The pop-up's minimum size as the last showPopup computed it (for owners and tests).
    QSize lastPopupMinimumSize() const { return lastPopupMinimumSize_; }

    bool twoColumnLayout = false;

private:
    QSize lastPopupMinimumSize_;
};
