#pragma once
// The property grid of the customise pages: groups and typed value rows, data bindings that tie a
// row to a field of the subclass's working copy of a record, an id per row by which a page
// remembers its open groups, a tag per row (kind and index) by which a page knows what a row
// stands for, and a guard flag that keeps the grid's own filling from counting as an edit.
// GUI thread only.

#include "options/ExpansionState.h"
#include "widgets/propertygrid/PropertyBrowser.h"

#include <QKeySequence>
#include <QVariant>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>


// Ties a property to a field: reads the field into the property and writes it back.
class IAbstractPropertyDataBinding
{
public:
    virtual ~IAbstractPropertyDataBinding() = default;
    // Writes the property's value into the bound field.
    virtual void dataFromProperty() = 0;
    // Sets the property's value from the bound field.
    virtual void propertyFromData() = 0;
};

template <class Field>
class AbstractPropertyDataBinding : public IAbstractPropertyDataBinding
{
public:
    // Neither the field nor the property is owned; the field must outlive the binding.
    AbstractPropertyDataBinding(Field* boundField, QtVariantProperty* boundProperty)
        : field(boundField), property(boundProperty)
    {
    }

    Field* field;
    QtVariantProperty* property;
};

class BoolPropertyDataBinding : public AbstractPropertyDataBinding<bool>
{
public:
    using AbstractPropertyDataBinding::AbstractPropertyDataBinding;
    void dataFromProperty() override;
    void propertyFromData() override;
};

class IntPropertyDataBinding : public AbstractPropertyDataBinding<int>
{
public:
    using AbstractPropertyDataBinding::AbstractPropertyDataBinding;
    void dataFromProperty() override;
    void propertyFromData() override;
};

class DoublePropertyDataBinding : public AbstractPropertyDataBinding<double>
{
public:
    using AbstractPropertyDataBinding::AbstractPropertyDataBinding;
    void dataFromProperty() override;
    void propertyFromData() override;
};

class StringPropertyDataBinding : public AbstractPropertyDataBinding<std::wstring>
{
public:
    using AbstractPropertyDataBinding::AbstractPropertyDataBinding;
    void dataFromProperty() override;
    void propertyFromData() override;
};

// A colour stored as 0x00BBGGRR: red in the lowest byte, no alpha.
class ColorPropertyDataBinding : public AbstractPropertyDataBinding<int>
{
public:
    using AbstractPropertyDataBinding::AbstractPropertyDataBinding;
    void dataFromProperty() override;
    void propertyFromData() override;

    static QColor colorFromInt(int value);
    static int intFromColor(const QColor& color);
};

class KeySequencePropertyDataBinding : public AbstractPropertyDataBinding<QKeySequence>
{
public:
    using AbstractPropertyDataBinding::AbstractPropertyDataBinding;
    void dataFromProperty() override;
    void propertyFromData() override;
};

class CustomizeUIPropertyCtrl : public QtTreePropertyBrowser
{
    Q_OBJECT

public:
    // The hosting page; hears of every edit.
    class Client
    {
    public:
        virtual ~Client() = default;
        // A property's value changed through the user.
        virtual void OnPropertyChanged(QtProperty* property, const QVariant& value) = 0;
        // The grid was rebuilt.
        virtual void OnRebuildPropertyControl() {}
        // The current row changed; null for none.
        virtual void OnSelectionChanged(QtProperty* current) { (void)current; }
    };

    explicit CustomizeUIPropertyCtrl(QWidget* parent = nullptr);
    ~CustomizeUIPropertyCtrl() override;

    void setClient(Client* c) { client = c; }
    Client* getClient() const { return client; }
    QtVariantPropertyManager* propertyManager() const { return manager; }

    QtProperty* addGroupProperty(QtProperty* parent, const QString& name);
    QtProperty* addGroupProperty(QtProperty* parent, unsigned nameId);
    QtVariantProperty* addBoolProperty(QtProperty* parent, const QString& name, bool value);
    QtVariantProperty* addBoolProperty(QtProperty* parent, unsigned nameId, bool value);
    // The value is set before the range, so that it is shown clamped into the range.
    QtVariantProperty* addIntProperty(QtProperty* parent, const QString& name, int value, int minimum, int maximum);
    QtVariantProperty* addIntProperty(QtProperty* parent, unsigned nameId, int value, int minimum, int maximum);
    QtVariantProperty* addDoubleProperty(QtProperty* parent, unsigned nameId, double value);
    QtVariantProperty* addDoubleProperty(QtProperty* parent, const QString& name, double value);
    QtVariantProperty* addEnumProperty(QtProperty* parent, const QString& name, const QStringList& items, int value);
    QtVariantProperty* addVariantProperty(QtProperty* parent, const QString& name, const QVariant& value);
    QtVariantProperty* addVariantProperty(QtProperty* parent, unsigned nameId, const QVariant& value);

    // Takes ownership of a binding of the current content.
    void addBinding(std::unique_ptr<IAbstractPropertyDataBinding> binding);
    void clearBindings();
    // Deletes one binding of the list.
    void removeBinding(IAbstractPropertyDataBinding* binding);
    const std::vector<std::unique_ptr<IAbstractPropertyDataBinding>>& dataBindings() const { return bindings; }

    void registerPropertyId(QtProperty* property);
    int propertyId(QtProperty* property) const;
    void clearPropertyIds();

    void setPropertyTag(QtProperty* property, int16_t kind, int16_t index);
    // (kind, index); (0, 0) for a property without tag.
    std::pair<int, int> propertyTag(QtProperty* property) const;
    bool hasPropertyTag(QtProperty* property) const;
    void clearPropertyTags();
    void removePropertyTag(QtProperty* property);

    // The property that holds this one among its direct sub-properties; null at top level.
    QtProperty* parentProperty(QtProperty* property) const;

    // Open rows by property id, and the scroll position.
    void saveExpansionState(Options::ExpansionState::Node& node) const;
    // A row without a stored value opens when it is a group; the scroll position is set again
    // once the rows are laid out.
    void restoreExpansionState(Options::ExpansionState::Node& node);

    bool updating = false;
    bool expansionStateValid = false;

public slots:
    virtual void OnPropertyChanged(QtProperty* property, const QVariant& value);
    virtual void OnSelectionChanged(QtBrowserItem* item);
    void OnUpdateScrollPos();

protected:
    // Attaches to the parent, or at top level when there is none, and registers an id.
    void attach(QtProperty* parent, QtProperty* property);

    QtVariantPropertyManager* manager = nullptr;
    Client* client = nullptr;
    int scrollPos = 0;

private:
    std::vector<std::unique_ptr<IAbstractPropertyDataBinding>> bindings;
    std::map<QtProperty*, uint32_t> tags;
    std::map<QtProperty*, int> ids;
    int nextId = 0;
};
