#include "widgets/propertygrid/CustomizeUIPropertyCtrl.h"

#include "foundation/StringTable.h"

#include <QScrollBar>

#include <algorithm>
#include <QTimer>
#include <QTreeWidget>

// ---------------------------------------------------------------- bindings

void BoolPropertyDataBinding::dataFromProperty()
{
    *field = property->value().toBool();
}

void BoolPropertyDataBinding::propertyFromData()
{
    property->setValue(*field);
}

void IntPropertyDataBinding::dataFromProperty()
{
    *field = property->value().toInt();
}

void IntPropertyDataBinding::propertyFromData()
{
    property->setValue(*field);
}

void DoublePropertyDataBinding::dataFromProperty()
{
    *field = property->value().toDouble();
}

void DoublePropertyDataBinding::propertyFromData()
{
    property->setValue(*field);
}

void StringPropertyDataBinding::dataFromProperty()
{
    *field = property->value().toString().toStdWString();
}

void StringPropertyDataBinding::propertyFromData()
{
    property->setValue(QString::fromStdWString(*field));
}

QColor ColorPropertyDataBinding::colorFromInt(int value)
{
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff, 255);
}

int ColorPropertyDataBinding::intFromColor(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

void ColorPropertyDataBinding::dataFromProperty()
{
    const QVariant value = property->value();
    QColor color(0, 0, 0, 0);
    if (value.canConvert<QColor>() && value.value<QColor>().isValid())
        color = value.value<QColor>();
    *field = intFromColor(color);
}

void ColorPropertyDataBinding::propertyFromData()
{
    property->setValue(colorFromInt(*field));
}

void KeySequencePropertyDataBinding::dataFromProperty()
{
    *field = property->value().value<QKeySequence>();
}

void KeySequencePropertyDataBinding::propertyFromData()
{
    property->setValue(QVariant::fromValue(*field));
}

// ---------------------------------------------------------------- grid

CustomizeUIPropertyCtrl::CustomizeUIPropertyCtrl(QWidget* parent) : QtTreePropertyBrowser(parent)
{
    manager = new QtVariantPropertyManager(this);
    connect(manager, &QtVariantPropertyManager::valueChanged, this, &CustomizeUIPropertyCtrl::OnPropertyChanged);
    connect(this, &QtTreePropertyBrowser::currentItemChanged, this, &CustomizeUIPropertyCtrl::OnSelectionChanged);
    setFactoryForManager(manager, new QtVariantEditorFactory(this));
    setPropertiesWithoutValueMarked(true);
    setRootIsDecorated(true);
}

CustomizeUIPropertyCtrl::~CustomizeUIPropertyCtrl()
{
    // The rows go with the manager; no notice reaches a page that is being torn down.
    client = nullptr;
    delete manager;
    manager = nullptr;
    tags.clear();
    ids.clear();
    bindings.clear();
}

void CustomizeUIPropertyCtrl::attach(QtProperty* parent, QtProperty* property)
{
    if (parent)
        parent->addSubProperty(property);
    else
        addProperty(property);
    registerPropertyId(property);
}

QtProperty* CustomizeUIPropertyCtrl::addGroupProperty(QtProperty* parent, const QString& name)
{
    QtVariantProperty* property = manager->addProperty(QtVariantPropertyManager::groupTypeId(), name);
    attach(parent, property);
    return property;
}

QtProperty* CustomizeUIPropertyCtrl::addGroupProperty(QtProperty* parent, unsigned nameId)
{
    return addGroupProperty(parent, uiString(nameId));
}

QtVariantProperty* CustomizeUIPropertyCtrl::addBoolProperty(QtProperty* parent, const QString& name, bool value)
{
    QtVariantProperty* property = manager->addProperty(QMetaType::Bool, name);
    property->setValue(value);
    attach(parent, property);
    return property;
}

QtVariantProperty* CustomizeUIPropertyCtrl::addBoolProperty(QtProperty* parent, unsigned nameId, bool value)
{
    return addBoolProperty(parent, uiString(nameId), value);
}

QtVariantProperty* CustomizeUIPropertyCtrl::addIntProperty(QtProperty* parent, const QString& name, int value,
                                                           int minimum, int maximum)
{
    QtVariantProperty* property = manager->addProperty(QMetaType::Int, name);
    property->setValue(value);
    property->setAttribute(QStringLiteral("minimum"), minimum);
    property->setAttribute(QStringLiteral("maximum"), maximum);
    attach(parent, property);
    return property;
}

QtVariantProperty* CustomizeUIPropertyCtrl::addIntProperty(QtProperty* parent, unsigned nameId, int value,
                                                           int minimum, int maximum)
{
    return addIntProperty(parent, uiString(nameId), value, minimum, maximum);
}

QtVariantProperty* CustomizeUIPropertyCtrl::addDoubleProperty(QtProperty* parent, const QString& name, double value)
{
    QtVariantProperty* property = manager->addProperty(QMetaType::Double, name);
    property->setValue(value);
    attach(parent, property);
    return property;
}

QtVariantProperty* CustomizeUIPropertyCtrl::addDoubleProperty(QtProperty* parent, unsigned nameId, double value)
{
    return addDoubleProperty(parent, uiString(nameId), value);
}

QtVariantProperty* CustomizeUIPropertyCtrl::addEnumProperty(QtProperty* parent, const QString& name,
                                                            const QStringList& items, int value)
{
    QtVariantProperty* property = manager->addProperty(QtVariantPropertyManager::enumTypeId(), name);
    attach(parent, property);
    property->setAttribute(QStringLiteral("enumNames"), items);
    property->setValue(value);
    return property;
}

QtVariantProperty* CustomizeUIPropertyCtrl::addVariantProperty(QtProperty* parent, const QString& name,
                                                               const QVariant& value)
{
    QtVariantProperty* property = manager->addProperty(value.typeId(), name);
    if (!property)
        return nullptr;
    attach(parent, property);
    property->setValue(value);
    return property;
}

QtVariantProperty* CustomizeUIPropertyCtrl::addVariantProperty(QtProperty* parent, unsigned nameId,
                                                               const QVariant& value)
{
    return addVariantProperty(parent, uiString(nameId), value);
}

void CustomizeUIPropertyCtrl::addBinding(std::unique_ptr<IAbstractPropertyDataBinding> binding)
{
    bindings.push_back(std::move(binding));
}

void CustomizeUIPropertyCtrl::clearBindings()
{
    bindings.clear();
}

void CustomizeUIPropertyCtrl::removeBinding(IAbstractPropertyDataBinding* binding)
{
    bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                  [binding](const auto& owned) { return owned.get() == binding; }),
                   bindings.end());
}

void CustomizeUIPropertyCtrl::removePropertyTag(QtProperty* property)
{
    tags.erase(property);
}

void CustomizeUIPropertyCtrl::registerPropertyId(QtProperty* property)
{
    ids[property] = nextId++;
}

int CustomizeUIPropertyCtrl::propertyId(QtProperty* property) const
{
    const auto it = ids.find(property);
    return it == ids.end() ? -1 : it->second;
}

void CustomizeUIPropertyCtrl::clearPropertyIds()
{
    ids.clear();
    nextId = 0;
}

void CustomizeUIPropertyCtrl::setPropertyTag(QtProperty* property, int16_t kind, int16_t index)
{
    tags[property] = uint32_t(uint16_t(kind)) | (uint32_t(uint16_t(index)) << 16);
}

std::pair<int, int> CustomizeUIPropertyCtrl::propertyTag(QtProperty* property) const
{
    const auto it = tags.find(property);
    if (it == tags.end())
        return {0, 0};
    return {int(int16_t(it->second & 0xffff)), int(int16_t(it->second >> 16))};
}

bool CustomizeUIPropertyCtrl::hasPropertyTag(QtProperty* property) const
{
    return tags.count(property) != 0;
}

void CustomizeUIPropertyCtrl::clearPropertyTags()
{
    tags.clear();
}

QtProperty* CustomizeUIPropertyCtrl::parentProperty(QtProperty* property) const
{
    for (QtProperty* candidate : manager->properties())
        if (candidate->subProperties().contains(property))
            return candidate;
    return nullptr;
}

void CustomizeUIPropertyCtrl::saveExpansionState(Options::ExpansionState::Node& node) const
{
    for (QtProperty* property : manager->properties()) {
        const QList<QtBrowserItem*> rows = items(property);
        const int id = propertyId(property);
        if (rows.isEmpty() || id < 0)
            continue;
        node.setValue(id, isExpanded(rows.first()) ? 1 : 0);
    }
    node.scrollPos = treeWidget()->verticalScrollBar()->value();
}

void CustomizeUIPropertyCtrl::restoreExpansionState(Options::ExpansionState::Node& node)
{
    for (QtProperty* property : manager->properties()) {
        const QList<QtBrowserItem*> rows = items(property);
        const int id = propertyId(property);
        if (rows.isEmpty() || id < 0)
            continue;
        const int stored = node.valueAt(id);
        if (stored >= 0)
            setExpanded(rows.first(), stored != 0);
        else
            setExpanded(rows.first(), manager->propertyType(property) == QtVariantPropertyManager::groupTypeId());
    }
    treeWidget()->verticalScrollBar()->setValue(node.scrollPos);
    scrollPos = node.scrollPos;
    QTimer::singleShot(0, this, &CustomizeUIPropertyCtrl::OnUpdateScrollPos);
}

void CustomizeUIPropertyCtrl::OnPropertyChanged(QtProperty* property, const QVariant& value)
{
    if (!updating && client)
        client->OnPropertyChanged(property, value);
}

void CustomizeUIPropertyCtrl::OnSelectionChanged(QtBrowserItem* item)
{
    if (!updating && client)
        client->OnSelectionChanged(item ? item->property() : nullptr);
}

void CustomizeUIPropertyCtrl::OnUpdateScrollPos()
{
    treeWidget()->verticalScrollBar()->setValue(scrollPos);
}
