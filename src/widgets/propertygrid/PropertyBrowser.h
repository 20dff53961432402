#pragma once
// A small typed property browser: properties held by a manager, shown as rows of a two-column
// tree (name, value) and edited in place. Colour rows carry red, green, blue and alpha sub-rows,
// font rows family, size, bold and italic. Values reach the owner through the manager's
// valueChanged signal; blocking the manager's signals silences those notices, but the rows still
// follow every value. GUI thread only.

#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QtBrowserItem;
class QtTreePropertyBrowser;
class QtVariantEditorFactory;
class QtVariantPropertyManager;

// One row of content. Owned by its manager; the sub-property list does not own.
class QtProperty
{
public:
    virtual ~QtProperty();

    QtVariantPropertyManager* propertyManager() const { return manager; }
    QString propertyName() const { return name; }
    // Relabels every row of the property.
    void setPropertyName(const QString& text);
    QList<QtProperty*> subProperties() const { return subs; }
    // Appends, or inserts behind `after` (at the front when after is null or no child).
    void addSubProperty(QtProperty* property);
    void insertSubProperty(QtProperty* property, QtProperty* after);
    void removeSubProperty(QtProperty* property);

protected:
    explicit QtProperty(QtVariantPropertyManager* owner);

private:
    friend class QtVariantPropertyManager;
    QtVariantPropertyManager* manager;
    QString name;
    QList<QtProperty*> subs;
    QList<QtProperty*> parents;
};

// A property of one value type; everything goes through the manager.
class QtVariantProperty : public QtProperty
{
public:
    QVariant value() const;
    void setValue(const QVariant& value);
    QVariant attributeValue(const QString& attribute) const;
    void setAttribute(const QString& attribute, const QVariant& value);
    int propertyType() const;

private:
    friend class QtVariantPropertyManager;
    using QtProperty::QtProperty;
};

// A row of a property in one browser.
class QtBrowserItem
{
public:
    QtProperty* property() const { return prop; }
    QtBrowserItem* parent() const { return parentItem; }
    QList<QtBrowserItem*> children() const { return kids; }
    QtTreePropertyBrowser* browser() const { return owner; }

private:
    friend class QtTreePropertyBrowser;
    QtProperty* prop = nullptr;
    QtBrowserItem* parentItem = nullptr;
    QList<QtBrowserItem*> kids;
    QtTreePropertyBrowser* owner = nullptr;
    QTreeWidgetItem* treeItem = nullptr;
};

// Creates and holds the properties, their values and attributes ("minimum", "maximum" of ints,
// "enumNames" of drop-down lists).
class QtVariantPropertyManager : public QObject
{
    Q_OBJECT

public:
    explicit QtVariantPropertyManager(QObject* parent = nullptr);
    ~QtVariantPropertyManager() override;

    static int enumTypeId();
    static int groupTypeId();
    // Whether the type can be created: bool, int, double, QString, QColor, QFont, QKeySequence,
    // the enum and the group type.
    static bool isPropertyTypeSupported(int typeId);

    // A new property, or null for an unsupported type. Owned by the manager.
    QtVariantProperty* addProperty(int typeId, const QString& name = QString());
    // Every property of the manager, sub-rows of colours and fonts included.
    QList<QtProperty*> properties() const;
    // Deletes every property.
    void clear();

    QVariant value(const QtProperty* property) const;
    // Ints are clamped into their range; an enum index outside its items is ignored. Emits
    // valueChanged only when the value actually changes.
    void setValue(QtProperty* property, const QVariant& value);
    QVariant attributeValue(const QtProperty* property, const QString& attribute) const;
    void setAttribute(QtProperty* property, const QString& attribute, const QVariant& value);
    int propertyType(const QtProperty* property) const;
    // The display text of the value column.
    QString valueText(const QtProperty* property) const;
    // Whether the property is one of the sub-rows that a colour or font row makes for itself.

signals:
    void valueChanged(QtProperty* property, const QVariant& value);

private:
    friend class QtProperty;
    friend class QtTreePropertyBrowser;

    struct Data
    {
        int type = 0;
        QVariant value;
        int minimum = INT_MIN;
        int maximum = INT_MAX;
        QStringList enumNames;
        // Sub-rows of a colour or font row; for a sub-row, its owner and its component.
        std::vector<QtVariantProperty*> parts;
        QtProperty* compound = nullptr;
        int component = 0;
    };

    QtVariantProperty* create(int typeId, const QString& name);
    void makeParts(QtVariantProperty* property, int typeId);
    void storeValue(QtProperty* property, const QVariant& value, bool notify);
    void syncParts(QtProperty* property);
    void partChanged(QtProperty* part, const QVariant& value);

    // Browsers showing properties of this manager hear of structure and value changes directly,
    // so that blocking the manager's signals does not leave stale rows.
    void attach(QtTreePropertyBrowser* browser);
    void detach(QtTreePropertyBrowser* browser);
    void notifyInserted(QtProperty* property, QtProperty* parent, QtProperty* after);
    void notifyRemoved(QtProperty* property, QtProperty* parent);
    void notifyChanged(QtProperty* property);

    std::map<const QtProperty*, Data> data;
    std::vector<std::unique_ptr<QtVariantProperty>> owned;
    QList<QtTreePropertyBrowser*> browsers;
};

// Makes the in-place editors of a manager's properties: check box, spin boxes, line edit, colour
// and font buttons with their dialogs (through the prompter), drop-down list, key-sequence edit.
// Editors write every change into the manager at once.
class QtVariantEditorFactory : public QObject
{
    Q_OBJECT

public:
    explicit QtVariantEditorFactory(QObject* parent = nullptr);
    ~QtVariantEditorFactory() override;

    // A new editor for the property, or null for a property without one (groups, sub-rows are
    // edited like plain ints and bools).
    QWidget* createEditor(QtVariantPropertyManager* manager, QtProperty* property, QWidget* parent);

private:
    // Told from the manager's QObject destructor: by then it is no manager any more, so it is
    // only compared by address, never cast or called.
    void managerDestroyed(const QtVariantPropertyManager* manager);

    QList<QtVariantPropertyManager*> managers;
    friend class QtTreePropertyBrowser;
};

// The tree of rows. Top-level properties are added by the owner; sub-properties follow their
// parents automatically.
class QtTreePropertyBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit QtTreePropertyBrowser(QWidget* parent = nullptr);
    ~QtTreePropertyBrowser() override;

    void setFactoryForManager(QtVariantPropertyManager* manager, QtVariantEditorFactory* factory);

    QtBrowserItem* addProperty(QtProperty* property);
    // Removes every top-level row (the properties stay with their manager).
    void clear();
    QList<QtProperty*> properties() const;
    QList<QtBrowserItem*> topLevelItems() const;
    QtBrowserItem* topLevelItem(QtProperty* property) const;
    // Every row showing the property.
    QList<QtBrowserItem*> items(QtProperty* property) const;

    bool isExpanded(QtBrowserItem* item) const;
    void setExpanded(QtBrowserItem* item, bool expanded);
    QtBrowserItem* currentItem() const;
    void setCurrentItem(QtBrowserItem* item);

    // Group rows drawn shaded.
    void setPropertiesWithoutValueMarked(bool mark);
    void setRootIsDecorated(bool show);

    // The view itself, for scrolling, selection and focus.
    QTreeWidget* treeWidget() const { return tree; }
    QtBrowserItem* itemOf(QTreeWidgetItem* treeItem) const;
    QtVariantEditorFactory* factory() const { return editorFactory; }

signals:
    void currentItemChanged(QtBrowserItem* current);

private:
    friend class QtVariantPropertyManager;

    QtBrowserItem* createItem(QtProperty* property, QtBrowserItem* parent, QtBrowserItem* after);
    void deleteItem(QtBrowserItem* item);
    void refreshItem(QtBrowserItem* item);
    void propertyInserted(QtProperty* property, QtProperty* parent, QtProperty* after);
    void propertyRemoved(QtProperty* property, QtProperty* parent);
    void propertyChanged(QtProperty* property);
    void forgetManager(QtVariantPropertyManager* manager);

    QTreeWidget* tree = nullptr;
    QtVariantEditorFactory* editorFactory = nullptr;
    QList<QtVariantPropertyManager*> managers;
    QList<QtBrowserItem*> topItems;
    QMap<QtProperty*, QList<QtBrowserItem*>> itemsByProperty;
    QMap<QTreeWidgetItem*, QtBrowserItem*> itemsByTree;
    bool markWithoutValue = false;
    bool settingCheck = false;
};
