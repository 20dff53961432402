#pragma once
// Turns a plain table into the editor of the resonance (formant) filters of one node of the tone
// generator's resonance path: one row per filter (the first filter just above the last row, the
// last at the top) with an enable box and frequency, bandwidth, gain and intensity, a last row
// with the choice of the filter model, a header whose first section is a master check box, and
// in-place editing through a pop-up numeric edit with Tab and Control+arrow navigation.
// GUI thread only.

#include "options/ResonanceNode.h"

#include <QHeaderView>
#include <QMap>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QTableWidgetItem>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QTableWidget;
class NumericEditWidget;
class FilterParamEditor;

// A numeric cell: the accessors and the editing range of one quantity of a filter. Its user-role
// data always holds the item's own address, through which the delegate finds it.
class NumericTableItem : public QTableWidgetItem
{
public:
    using Getter = std::function<double(const Options::FilterParam&)>;
    using Setter = std::function<void(Options::FilterParam&, double)>;

    NumericTableItem(Getter getter, Setter setter, double minimum, double maximum, double step, int unit, int decimals,
                     bool readOnly);

    void setData(int role, const QVariant& value) override;
    // The item whose address an index's user-role data holds, or null.
    static NumericTableItem* fromIndex(const QModelIndex& index);
    // The value formatted with the item's decimals.
    QString format(double value) const;

    Getter getter;
    Setter setter;
    double minimum;
    double maximum;
    double step;
    int unit;
    int decimals;
    bool readOnly;
};

// A horizontal header that draws a title with a smaller unit under it, and a master check box
// in section 0.
class CustomHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit CustomHeaderView(QWidget* parent = nullptr);

    void setSectionTexts(int section, const QString& title, const QString& unit);
    bool masterChecked() const { return checked; }
    // The master box's rectangle in the header's coordinates.
    QRect masterCheckboxRect() const;

signals:
    void masterCheckboxClicked(bool checked);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QMap<int, QPair<QString, QString>> texts;
    bool checked = false;
};

// Draws the label of a filter's enable box as "f" with the subscript "R" and the filter's number.
class ResonanceCheckboxProxyStyle : public QProxyStyle
{
public:
    explicit ResonanceCheckboxProxyStyle(int number);
    int number() const { return resonance; }

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;

private:
    int resonance;
};

class FilterParamEditor : public QObject
{
    Q_OBJECT
public:
    using FilterList = std::vector<Options::FilterParam>;

    // filters and table are not owned; the owner deletes the editor before either goes away.
    FilterParamEditor(FilterList* filters, int modelType, QTableWidget* table);
    ~FilterParamEditor() override;

    // Stores the model type and brings the rows in line with the filter list: all rows anew
    // when the count changed, else only the values, check states and model choice.
    void rebuild(int modelType);
    // Scrolls the row of that filter into view; an index outside the list is ignored.
    void scrollToFilter(int index);

    int modelType() const { return model; }
    QComboBox* modelSelector() const { return selector.data(); }
    CustomHeaderView* header() const { return headerView; }
    // Row r shows filter max(n - 1 - r, 0); the last row holds the model choice.
    int filterIndexOfRow(int row) const;
    int rowOfFilter(int index) const;
    // The enable box of a row's filter, or null.
    QCheckBox* checkBoxOfRow(int row) const;
    // The pop-up editor while one is open.
    NumericEditWidget* openEditor() const;

    class NumericDelegate;

signals:
    void filterParamsChanged();
    void filterModelChanged(int modelType);

public slots:
    // Every bandwidth 100 Hz, or every gain 1; the table follows, reported once.
    void resetBandwidths();
    void resetGains();

private slots:
    void setAllEnabled(bool checked);
    void showContextMenu(const QPoint& position);

private:
    friend class NumericDelegate;

    void populateTable();
    // Steps 2 and 3 of a rebuild: the styles and the rows.
    void refreshRows();
    void refreshInPlace();
    void addModelRow();
    QWidget* makeEnableCell(int filterIndex);
    // The styles go before the boxes they are set on, so the boxes drop them first.
    void releaseStyles();

    FilterList* filters;
    int model;
    QPointer<QTableWidget> table;
    QPointer<QComboBox> selector;
    CustomHeaderView* headerView = nullptr;
    QPointer<NumericDelegate> delegate;
    std::vector<std::unique_ptr<ResonanceCheckboxProxyStyle>> styles;
};

class FilterParamEditor::NumericDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    NumericDelegate(QTableWidget* table, FilterParamEditor* owner);
    ~NumericDelegate() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    NumericEditWidget* openEditor() const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void commitAndClose();
    // Commits the open editor and opens the cell's editor instead.
    void moveTo(int row, int column);
    // Handles a navigation key; false when it is not one.
    bool navigate(int key, Qt::KeyboardModifiers modifiers);
    Options::FilterParam* filterOf(const QModelIndex& index) const;

    QTableWidget* table;
    FilterParamEditor* owner;
    mutable QPointer<NumericEditWidget> editor;
    mutable QPersistentModelIndex editedIndex;
};
