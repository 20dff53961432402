/*
 * Shows named, typed values in a two-column tree and lets the user edit them in place. The manager
 * owns the properties and their data, the factory builds cell editors, and the browser keeps the
 * rows. An edit goes from an editor or check box to the manager's setValue and on to storeValue,
 * which normalizes the value, refreshes the rows in attached browsers and may then emit
 * valueChanged. Colors and fonts also have component properties that are kept in step with the
 * whole value in both directions. A browser hears of changes only once attached, which addProperty
 * and setFactoryForManager take care of.
 */
#include "widgets/propertygrid/PropertyBrowser.h"

#include "widgets/Prompter.h"
#include "widgets/ShortcutKeyEdit.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>

#include <cfloat>

namespace PropertyBrowserDetail {

// Type ids of the two kinds without a Qt value type; far above every registered meta type.
constexpr int EnumType = 0x7ffe0001;
// Marks a heading without a value: create leaves its QVariant invalid, storeValue ignores writes
// to it, and refreshItem does not make its row editable.
constexpr int GroupType = 0x7ffe0002;

// Column 1 of each row keeps its QtBrowserItem address under this role, so the delegate can get
// from a model index back to the property.
constexpr int ItemRole = Qt::UserRole + 1;

// The numbers double as the component index that makeParts assigns by counting, and as the order
// of the array in syncParts. Reordering one of the three without the others would mix up the
// channels.
enum ColorPart
{
    Red,
    Green,
    Blue,
    Alpha
};
// Indexes the parts vector of a font property, so the order must match the font table in
// makeParts.
enum FontPart
{
    Family,
    PointSize,
    Bold,
    Italic
};

// Turns any variant into a valid color, with fully transparent black as the fallback. That way a
// stored color property never holds an invalid QColor.
QColor toColor(const QVariant& value)
{
    if (value.canConvert<QColor>()) {
        const QColor color = value.value<QColor>();
        // canConvert looks only at the types, so a text that names no color gets this far and
        // still yields an invalid QColor.
        if (color.isValid())
            return color;
    }
    return QColor(0, 0, 0, 0);
}

// Edits the value in the cell: writes the manager whenever the editor's value changes, so a
// half-typed number counts like the kit's own editors do.
class ButtonEditor : public QWidget
{
public:
    ButtonEditor(const QString& text, QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 0, 0, 0);
        layout->setSpacing(0);
        label = new QLabel(text, this);
        button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        layout->addWidget(label, 1);
        layout->addWidget(button);
        // The editor lies on top of the cell, whose own text would otherwise show through.
        setAutoFillBackground(true);
        // Focus given to the editor lands on the button, so the keyboard can press it at once.
        setFocusProxy(button);
    }
    QLabel* label;
    QToolButton* button;
};

// The value column's editors come from the factory of the browser.
class PropertyDelegate : public QStyledItemDelegate
{
public:
    // The browser is also the QObject parent, because setItemDelegate does not take ownership of a
    // delegate.
    explicit PropertyDelegate(QtTreePropertyBrowser* owner) : QStyledItemDelegate(owner), browser(owner) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Only the value column is editable, and without a factory the tree is read-only apart
        // from its check boxes. A null result makes the view open no editor.
        if (index.column() != 1 || !browser->factory())
            return nullptr;
        auto* item = reinterpret_cast<QtBrowserItem*>(index.data(ItemRole).value<quintptr>());
        if (!item)
            return nullptr;
        QtProperty* property = item->property();
        return browser->factory()->createEditor(property->propertyManager(), property, parent);
    }
    // Editors write their values themselves.
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

private:
    QtTreePropertyBrowser* browser;
};

} // namespace PropertyBrowserDetail

// ---------------------------------------------------------------- QtProperty

QtProperty::QtProperty(QtVariantPropertyManager* owner) : manager(owner) {}

QtProperty::~QtProperty() = default;

// Renaming refreshes the rows that show this property; setting the same name again costs no
// refresh.
void QtProperty::setPropertyName(const QString& text)
{
    if (name == text)
        return;
    name = text;
    manager->notifyChanged(this);
}

// Appends by naming the current last child as the predecessor; with no children yet, null puts the
// property in front, which is the same place.
void QtProperty::addSubProperty(QtProperty* property)
{
    insertSubProperty(property, subs.isEmpty() ? nullptr : subs.last());
}

// Links a property below this one, directly behind the given sibling. A null or unknown sibling
// means the front. Null, the property itself and a child already present are ignored, so a parent
// lists a child at most once, though a property may have several parents.
void QtProperty::insertSubProperty(QtProperty* property, QtProperty* after)
{
    if (!property || property == this || subs.contains(property))
        return;
    // A property may not contain itself, also not through its children.
    QList<QtProperty*> pending = property->subs;
    // Walks all descendants of the new child. If B is already below A, then adding A to B starts
    // with A's children, meets B and stops. Without this check createItem would recurse forever.
    while (!pending.isEmpty()) {
        QtProperty* p = pending.takeLast();
        if (p == this)
            return;
        pending += p->subs;
    }
    const int afterIndex = after ? subs.indexOf(after) : -1;
    // With children X, Y, Z and Y as predecessor, afterIndex is 1 and the new child goes to index
    // 2, before Z. An index of -1 gives 0, the front.
    subs.insert(afterIndex + 1, property);
    property->parents.append(this);
    // Sent after both lists are updated. A predecessor that was not found is passed as null, so
    // browsers put the row in front too.
    manager->notifyInserted(property, this, afterIndex >= 0 ? after : nullptr);
}

// Only unlinks the two properties and removes the matching rows. The child stays owned by its
// manager and can be inserted elsewhere.
void QtProperty::removeSubProperty(QtProperty* property)
{
    if (!subs.removeOne(property))
        return;
    property->parents.removeOne(this);
    manager->notifyRemoved(property, this);
}

QVariant QtVariantProperty::value() const
{
    return propertyManager()->value(this);
}

void QtVariantProperty::setValue(const QVariant& value)
{
    propertyManager()->setValue(this, value);
}

QVariant QtVariantProperty::attributeValue(const QString& attribute) const
{
    return propertyManager()->attributeValue(this, attribute);
}

void QtVariantProperty::setAttribute(const QString& attribute, const QVariant& value)
{
    propertyManager()->setAttribute(this, attribute, value);
}

int QtVariantProperty::propertyType() const
{
    return propertyManager()->propertyType(this);
}

// ---------------------------------------------------------------- manager

QtVariantPropertyManager::QtVariantPropertyManager(QObject* parent) : QObject(parent) {}

// Rows and properties go while the browsers are still attached; afterwards each browser drops its
// pointer to this manager, so that its own destructor does not call detach on a dead object.
QtVariantPropertyManager::~QtVariantPropertyManager()
{
    clear();
    const QList<QtTreePropertyBrowser*> shown = browsers;
    for (QtTreePropertyBrowser* browser : shown)
        browser->forgetManager(this);
}

int QtVariantPropertyManager::enumTypeId()
{
    return PropertyBrowserDetail::EnumType;
}

int QtVariantPropertyManager::groupTypeId()
{
    return PropertyBrowserDetail::GroupType;
}

bool QtVariantPropertyManager::isPropertyTypeSupported(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QColor:
    case QMetaType::QFont:
    case QMetaType::QKeySequence:
    case PropertyBrowserDetail::EnumType:
    case PropertyBrowserDetail::GroupType:
        return true;
    default:
        return false;
    }
}

// Creates a property together with its component rows, if its type has them. Returns null for an
// unsupported type; otherwise the manager keeps ownership. The new property shows up in a browser
// only once it is added there or below a property already shown.
QtVariantProperty* QtVariantPropertyManager::addProperty(int typeId, const QString& name)
{
    if (!isPropertyTypeSupported(typeId))
        return nullptr;
    QtVariantProperty* property = create(typeId, name);
    makeParts(property, typeId);
    return property;
}

// Makes one property with the default value of its type and no components. The name is written
// directly, not through setPropertyName, since no row can exist yet that would need a refresh.
QtVariantProperty* QtVariantPropertyManager::create(int typeId, const QString& name)
{
    owned.push_back(std::unique_ptr<QtVariantProperty>(new QtVariantProperty(this)));
    QtVariantProperty* property = owned.back().get();
    property->name = name;
    Data& d = data[property];
    d.type = typeId;
    switch (typeId) {
    case QMetaType::Bool:
        d.value = false;
        break;
    case QMetaType::Int:
        d.value = 0;
        break;
    case QMetaType::Double:
        d.value = 0.0;
        break;
    case QMetaType::QString:
        d.value = QString();
        break;
    case QMetaType::QColor:
        // Opaque black, unlike the transparent black that toColor uses for unusable input.
        d.value = QColor(0, 0, 0, 255);
        break;
    case QMetaType::QFont:
        d.value = QFont();
        break;
    case QMetaType::QKeySequence:
        d.value = QKeySequence();
        break;
    case PropertyBrowserDetail::EnumType:
        // No choice yet: the list of names is still empty, so no index is valid.
        d.value = -1;
        break;
    // Groups end up here and keep an invalid variant.
    default:
        break;
    }
    return property;
}

// Adds the component properties of a color or font; for other types the table stays empty and
// nothing is added. The lists are filled directly instead of through insertSubProperty, so no
// browser is told, which is fine because the owner has no row at this point.
void QtVariantPropertyManager::makeParts(QtVariantProperty* property, int typeId)
{
    using namespace PropertyBrowserDetail;
    struct Part
    {
        const char* name;
        int type;
        int minimum;
        int maximum;
    };
    std::vector<Part> parts;
    if (typeId == QMetaType::QColor)
        parts = {{"Red", QMetaType::Int, 0, 255},
                 {"Green", QMetaType::Int, 0, 255},
                 {"Blue", QMetaType::Int, 0, 255},
                 {"Alpha", QMetaType::Int, 0, 255}};
    else if (typeId == QMetaType::QFont)
        parts = {{"Family", QMetaType::QString, 0, 0},
                 {"Point Size", QMetaType::Int, 1, 512},
                 {"Bold", QMetaType::Bool, 0, 0},
                 {"Italic", QMetaType::Bool, 0, 0}};
    // Counts through the table, so the row order here has to follow ColorPart and FontPart.
    int component = 0;
    for (const Part& part : parts) {
        QtVariantProperty* sub = create(part.type, tr(part.name));
        Data& d = data[sub];
        d.minimum = part.minimum;
        d.maximum = part.maximum;
        // This link is what makes setValue treat the property as a component and pass its changes
        // on to the owner.
        d.compound = property;
        d.component = component++;
        data[property].parts.push_back(sub);
        property->subs.append(sub);
        sub->parents.append(property);
    }
    // The parts were created with the defaults of their own types; this gives them the owner's
    // value, for example 255 for the alpha of a new color.
    syncParts(property);
}

// Lists in creation order what the manager owns, including the component properties, which follow
// directly after their color or font.
QList<QtProperty*> QtVariantPropertyManager::properties() const
{
    QList<QtProperty*> all;
    all.reserve(qsizetype(owned.size()));
    for (const auto& property : owned)
        all.append(property.get());
    return all;
}

void QtVariantPropertyManager::clear()
{
    // Rows go first, so that no browser row outlives its property.
    for (QtTreePropertyBrowser* browser : browsers)
        for (const auto& property : owned)
            browser->propertyRemoved(property.get(), nullptr);
    // Once the data is gone, value, setValue and the other lookups treat old pointers as unknown.
    // They only compare the address and do not dereference it.
    data.clear();
    owned.clear();
}

// An unknown property gives an invalid variant; the lookup uses find so that asking does not
// create an entry.
QVariant QtVariantPropertyManager::value(const QtProperty* property) const
{
    const auto it = data.find(property);
    return it == data.end() ? QVariant() : it->second.value;
}

int QtVariantPropertyManager::propertyType(const QtProperty* property) const
{
    const auto it = data.find(property);
    return it == data.end() ? 0 : it->second.type;
}

// Entry point for edits from the browser, the factory's editors and callers. A property that is no
// longer in the data is ignored, which lets an open editor write after its property was cleared.
void QtVariantPropertyManager::setValue(QtProperty* property, const QVariant& value)
{
    const auto it = data.find(property);
    if (it == data.end())
        return;
    if (QtProperty* compound = it->second.compound) {
        // A sub-row changes its owner's value; the owner reports it.
        (void)compound;
        // The part is stored first without a signal, so that it is clamped before it enters the
        // whole. A red of 300 becomes 255, and partChanged receives the stored 255, not the 300.
        storeValue(property, value, false);
        partChanged(property, it->second.value);
        return;
    }
    storeValue(property, value, true);
}

// Converts the value to the property's type, and stops if nothing changed. Callers must make sure
// the property is known, because data[property] would otherwise create an empty entry. The notify
// flag controls only the valueChanged signal; rows are refreshed either way.
void QtVariantPropertyManager::storeValue(QtProperty* property, const QVariant& value, bool notify)
{
    using namespace PropertyBrowserDetail;
    Data& d = data[property];
    QVariant stored;
    switch (d.type) {
    case QMetaType::Bool:
        stored = value.toBool();
        break;
    case QMetaType::Int:
        // Out-of-range numbers are pulled to the nearest limit, not rejected: with limits 1 and
        // 512, a 0 is stored as 1.
        stored = std::clamp(value.toInt(), d.minimum, d.maximum);
        break;
    case QMetaType::Double:
        stored = value.toDouble();
        break;
    case QMetaType::QString:
        stored = value.toString();
        break;
    case QMetaType::QColor:
        stored = toColor(value);
        break;
    case QMetaType::QFont:
        stored = value.value<QFont>();
        break;
    case QMetaType::QKeySequence:
        stored = value.value<QKeySequence>();
        break;
    case EnumType: {
        const int index = value.toInt();
        // An index without a name is refused and the old choice stays. With three names, 0 to 2
        // are accepted.
        if (index < 0 || index >= d.enumNames.size())
            return;
        stored = index;
        break;
    }
    default:
        return;
    }
    // Besides saving needless signals, this ends the loop between a whole and its parts: when
    // partChanged stores the new color, syncParts writes the parts back, finds them equal and goes
    // no further.
    if (stored == d.value)
        return;
    d.value = stored;
    // Value and parts are brought in line before anyone is told, so rows and slots see a
    // consistent state. The signal comes last, since a slot may call back into the manager.
    syncParts(property);
    notifyChanged(property);
    if (notify)
        emit valueChanged(property, stored);
}

// Copies a whole color or font down into its component properties. Their rows refresh, but
// valueChanged stays silent for them because the owner reports the change. Types without parts
// return at once.
void QtVariantPropertyManager::syncParts(QtProperty* property)
{
    using namespace PropertyBrowserDetail;
    Data& d = data[property];
    if (d.parts.empty())
        return;
    if (d.type == QMetaType::QColor) {
        const QColor color = d.value.value<QColor>();
        // Same order as ColorPart, since the loop pairs the values with the parts by index.
        const int values[] = {color.red(), color.green(), color.blue(), color.alpha()};
        for (size_t i = 0; i < d.parts.size(); ++i)
            storeValue(d.parts[i], values[i], false);
    } else if (d.type == QMetaType::QFont) {
        const QFont font = d.value.value<QFont>();
        storeValue(d.parts[Family], font.family(), false);
        // QFont reports -1 here when its size was set in pixels; the part's lower limit turns that
        // into 1 in the row, while the font itself keeps its pixel size.
        storeValue(d.parts[PointSize], font.pointSize(), false);
        storeValue(d.parts[Bold], font.bold(), false);
        storeValue(d.parts[Italic], font.italic(), false);
    }
}

// Rebuilds the whole value after one part changed, replacing only that component. With a color of
// 10, 20, 30, 255 and a Green of 200, the result is 10, 200, 30, 255. Storing it emits
// valueChanged for the color, not for the part.
void QtVariantPropertyManager::partChanged(QtProperty* part, const QVariant& value)
{
    using namespace PropertyBrowserDetail;
    const Data& p = data[part];
    QtProperty* compound = p.compound;
    const Data& d = data[compound];
    QVariant combined;
    if (d.type == QMetaType::QColor) {
        QColor color = d.value.value<QColor>();
        const int v = value.toInt();
        switch (p.component) {
        case Red: color.setRed(v); break;
        case Green: color.setGreen(v); break;
        case Blue: color.setBlue(v); break;
        default: color.setAlpha(v); break;
        }
        combined = color;
    } else {
        QFont font = d.value.value<QFont>();
        switch (p.component) {
        case Family: font.setFamily(value.toString()); break;
        case PointSize: font.setPointSize(value.toInt()); break;
        case Bold: font.setBold(value.toBool()); break;
        default: font.setItalic(value.toBool()); break;
        }
        combined = font;
    }
    storeValue(compound, combined, true);
}

// Reads a limit or the list of names. Unknown properties and attribute names give an invalid
// variant.
QVariant QtVariantPropertyManager::attributeValue(const QtProperty* property, const QString& attribute) const
{
    const auto it = data.find(property);
    if (it == data.end())
        return QVariant();
    if (attribute == QLatin1String("minimum"))
        return it->second.minimum;
    if (attribute == QLatin1String("maximum"))
        return it->second.maximum;
    if (attribute == QLatin1String("enumNames"))
        return it->second.enumNames;
    return QVariant();
}

// Changes the limits of an int or the names of an enum and brings the current value back into what
// is allowed. Other combinations of type and attribute are ignored without a refresh.
void QtVariantPropertyManager::setAttribute(QtProperty* property, const QString& attribute, const QVariant& value)
{
    const auto it = data.find(property);
    if (it == data.end())
        return;
    Data& d = it->second;
    if (d.type == QMetaType::Int && attribute == QLatin1String("minimum")) {
        d.minimum = value.toInt();
        // The limit set last wins and pushes the other along. With a range of 0 to 100 and a value
        // of 50, a minimum of 120 moves the maximum to 120, and storing the value again clamps it
        // to 120.
        d.maximum = std::max(d.maximum, d.minimum);
        storeValue(property, d.value, true);
    } else if (d.type == QMetaType::Int && attribute == QLatin1String("maximum")) {
        d.maximum = value.toInt();
        d.minimum = std::min(d.minimum, d.maximum);
        storeValue(property, d.value, true);
    } else if (d.type == PropertyBrowserDetail::EnumType && attribute == QLatin1String("enumNames")) {
        d.enumNames = value.toStringList();
        const int index = d.value.toInt();
        // A choice that is still valid keeps its index, even if the name at that index is now a
        // different one. An invalid one falls back to the first name, so the first list given to a
        // new enum moves it from -1 to 0 and emits valueChanged.
        if (index < 0 || index >= d.enumNames.size()) {
            if (d.enumNames.isEmpty())
                d.value = -1;
            else
                storeValue(property, 0, true);
        }
    } else {
        return;
    }
    // Needed even when the value stayed the same, because the text of an enum row depends on the
    // names.
    notifyChanged(property);
}

// Produces the text of the value column and of the color and font editors. It is for display only;
// storeValue does not parse it back.
QString QtVariantPropertyManager::valueText(const QtProperty* property) const
{
    using namespace PropertyBrowserDetail;
    const auto it = data.find(property);
    if (it == data.end())
        return QString();
    const Data& d = it->second;
    switch (d.type) {
    case QMetaType::Bool:
        return d.value.toBool() ? tr("True") : tr("False");
    case QMetaType::Int:
        return QString::number(d.value.toInt());
    case QMetaType::Double:
        // Rounded for display to two decimals with the locale's separators; the stored number
        // keeps its full precision.
        return QLocale().toString(d.value.toDouble(), 'f', 2);
    case QMetaType::QString:
        return d.value.toString();
    case QMetaType::QColor: {
        const QColor c = d.value.value<QColor>();
        // An opaque red reads as [255, 0, 0] (255), with alpha in the round brackets.
        return QStringLiteral("[%1, %2, %3] (%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    }
    case QMetaType::QFont: {
        const QFont f = d.value.value<QFont>();
        return QStringLiteral("[%1, %2]").arg(f.family()).arg(f.pointSize());
    }
    case QMetaType::QKeySequence:
        return d.value.value<QKeySequence>().toString(QKeySequence::NativeText);
    case EnumType: {
        const int index = d.value.toInt();
        return index >= 0 && index < d.enumNames.size() ? d.enumNames[index] : QString();
    }
    default:
        return QString();
    }
}

// Registering twice has no effect, otherwise a browser would add two rows for one inserted
// property.
void QtVariantPropertyManager::attach(QtTreePropertyBrowser* browser)
{
    if (!browsers.contains(browser))
        browsers.append(browser);
}

void QtVariantPropertyManager::detach(QtTreePropertyBrowser* browser)
{
    browsers.removeAll(browser);
}

void QtVariantPropertyManager::notifyInserted(QtProperty* property, QtProperty* parent, QtProperty* after)
{
    for (QtTreePropertyBrowser* browser : browsers)
        browser->propertyInserted(property, parent, after);
}

void QtVariantPropertyManager::notifyRemoved(QtProperty* property, QtProperty* parent)
{
    for (QtTreePropertyBrowser* browser : browsers)
        browser->propertyRemoved(property, parent);
}

void QtVariantPropertyManager::notifyChanged(QtProperty* property)
{
    for (QtTreePropertyBrowser* browser : browsers)
        browser->propertyChanged(property);
}

// ---------------------------------------------------------------- factory

QtVariantEditorFactory::QtVariantEditorFactory(QObject* parent) : QObject(parent) {}

QtVariantEditorFactory::~QtVariantEditorFactory() = default;

void QtVariantEditorFactory::managerDestroyed(const QtVariantPropertyManager* manager)
{
    managers.removeIf([manager](const QtVariantPropertyManager* m) { return m == manager; });
}

// Builds the editor for a value cell and connects it so that it writes to the manager by itself.
// Each editor gets its start value before its signal is connected, so opening one does not count
// as an edit. Returns null for a manager this factory was not registered with and for types
// without an editor.
QWidget* QtVariantEditorFactory::createEditor(QtVariantPropertyManager* manager, QtProperty* property, QWidget* parent)
{
    using namespace PropertyBrowserDetail;
    if (!manager || !managers.contains(manager))
        return nullptr;
    // The manager checks that the property still exists before it takes a value.
    QPointer<QtVariantPropertyManager> guard(manager);
    // Captured by value, since it outlives this call inside the editor's connections. The guard
    // turns null when the manager is destroyed, and a late write then does nothing.
    auto store = [guard, property](const QVariant& value) {
        if (guard)
            guard->setValue(property, value);
    };
    const QVariant value = manager->value(property);
    switch (manager->propertyType(property)) {
    case QMetaType::Int: {
        auto* editor = new QSpinBox(parent);
        // The range has to come before the value, because a spin box clamps a new value to its
        // current range, by default 0 to 99.
        editor->setRange(manager->attributeValue(property, QStringLiteral("minimum")).toInt(),
                         manager->attributeValue(property, QStringLiteral("maximum")).toInt());
        editor->setValue(value.toInt());
        // Typing 120 is then written once, on Enter or when focus leaves, and not as 1, 12 and
        // 120.
        editor->setKeyboardTracking(false);
        connect(editor, &QSpinBox::valueChanged, editor, [store](int v) { store(v); });
        return editor;
    }
    case QMetaType::Double: {
        auto* editor = new QDoubleSpinBox(parent);
        // Lifts the default limits of 0 to 99.99, which would clamp the start value.
        editor->setRange(-DBL_MAX, DBL_MAX);
        editor->setDecimals(2);
        editor->setSingleStep(1.0);
        // The box rounds to its two decimals, so 1.239 appears as 1.24. The manager keeps 1.239
        // until the number in the box changes.
        editor->setValue(value.toDouble());
        editor->setKeyboardTracking(false);
        connect(editor, &QDoubleSpinBox::valueChanged, editor, [store](double v) { store(v); });
        return editor;
    }
    case QMetaType::QString: {
        auto* editor = new QLineEdit(value.toString(), parent);
        // The signal can come on Enter and again when focus leaves; the second write finds an
        // equal text and ends in storeValue.
        connect(editor, &QLineEdit::editingFinished, editor, [store, editor] { store(editor->text()); });
        return editor;
    }
    case EnumType: {
        auto* editor = new QComboBox(parent);
        editor->addItems(manager->attributeValue(property, QStringLiteral("enumNames")).toStringList());
        editor->setCurrentIndex(value.toInt());
        connect(editor, &QComboBox::currentIndexChanged, editor, [store](int v) { store(v); });
        return editor;
    }
    case QMetaType::QColor: {
        auto* editor = new ButtonEditor(manager->valueText(property), parent);
        // The name is copied now, so that a later click can show it without dereferencing the
        // property, which may be gone by then.
        const QString title = property->propertyName();
        connect(editor->button, &QToolButton::clicked, editor, [guard, property, editor, title, store] {
            if (!guard)
                return;
            const QColor chosen = prompter().getColor(editor, guard->value(property).value<QColor>(), title);
            // An invalid color leaves the value as it was.
            if (chosen.isValid()) {
                store(chosen);
                // The manager is checked again because storing emits valueChanged, and a slot may
                // have destroyed it. The label is read back from the manager, so it shows what was
                // really stored.
                if (guard)
                    editor->label->setText(guard->valueText(property));
            }
        });
        return editor;
    }
    case QMetaType::QFont: {
        auto* editor = new ButtonEditor(manager->valueText(property), parent);
        const QString title = property->propertyName();
        connect(editor->button, &QToolButton::clicked, editor, [guard, property, editor, title, store] {
            if (!guard)
                return;
            // A font has no invalid state that could stand for a cancelled choice, so acceptance
            // is reported separately.
            bool ok = false;
            const QFont chosen = prompter().getFont(editor, guard->value(property).value<QFont>(), title, &ok);
            if (ok) {
                store(chosen);
                if (guard)
                    editor->label->setText(guard->valueText(property));
            }
        });
        return editor;
    }
    case QMetaType::QKeySequence: {
        auto* editor = new ShortcutKeyEdit(value.value<QKeySequence>(), parent);
        // A chord sequence counts once the user has stopped typing.
        connect(editor, &QKeySequenceEdit::editingFinished, editor,
                [store, editor] { store(QVariant::fromValue(editor->keySequence())); });
        return editor;
    }
    default:
        // Bools are check boxes in the row itself; groups have no value.
        return nullptr;
    }
}

// ---------------------------------------------------------------- browser

QtTreePropertyBrowser::QtTreePropertyBrowser(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree = new QTreeWidget(this);
    tree->setColumnCount(2);
    tree->setHeaderLabels({tr("Property"), tr("Value")});
    tree->setAlternatingRowColors(true);
    // Making a row current already opens its editor; clicking a selected row, a double click and
    // the edit key do so as well. The delegate limits this to the value column.
    tree->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    tree->setItemDelegate(new PropertyBrowserDetail::PropertyDelegate(this));
    tree->header()->setSectionResizeMode(QHeaderView::Interactive);
    tree->header()->setStretchLastSection(true);
    tree->setColumnWidth(0, 260);
    layout->addWidget(tree);
    setFocusProxy(tree);

    connect(tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { emit currentItemChanged(itemOf(current)); });
    // Check boxes have no editor widget, so a tick reaches the manager through this signal. It
    // also fires when the code changes a row, which settingCheck filters out during refreshItem.
    connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* treeItem, int column) {
        if (settingCheck || column != 1)
            return;
        QtBrowserItem* item = itemOf(treeItem);
        if (!item)
            return;
        QtProperty* property = item->property();
        QtVariantPropertyManager* manager = property->propertyManager();
        if (manager->propertyType(property) == QMetaType::Bool)
            manager->setValue(property, treeItem->checkState(1) == Qt::Checked);
    });
}

// Detaching comes first, so no manager can call back into a browser whose rows are being deleted.
// The rows go through deleteItem because the QtBrowserItem objects are not part of the Qt object
// tree.
QtTreePropertyBrowser::~QtTreePropertyBrowser()
{
    for (QtVariantPropertyManager* manager : managers)
        manager->detach(this);
    managers.clear();
    const QList<QtBrowserItem*> tops = topItems;
    for (QtBrowserItem* item : tops)
        deleteItem(item);
}

// Lets the factory create editors for this manager and makes it the browser's factory. The browser
// holds one factory at a time, so the latest call applies to rows of its other managers too; null
// turns editors off.
void QtTreePropertyBrowser::setFactoryForManager(QtVariantPropertyManager* manager, QtVariantEditorFactory* factory)
{
    if (!manager)
        return;
    if (!managers.contains(manager)) {
        managers.append(manager);
        manager->attach(this);
    }
    editorFactory = factory;
    if (factory && !factory->managers.contains(manager)) {
        factory->managers.append(manager);
        // The typed pointer is captured while the manager is whole.
        connect(manager, &QObject::destroyed, factory, [factory, manager]() { factory->managerDestroyed(manager); });
    }
}

void QtTreePropertyBrowser::forgetManager(QtVariantPropertyManager* manager)
{
    managers.removeAll(manager);
    if (editorFactory)
        editorFactory->managers.removeAll(manager);
}

// Appends a property with its whole subtree as a top-level row. Returns null if it is null or
// already at the top level; being shown below another property does not matter. The manager is
// attached on demand, so rows follow changes even without a factory.
QtBrowserItem* QtTreePropertyBrowser::addProperty(QtProperty* property)
{
    if (!property || topLevelItem(property))
        return nullptr;
    QtVariantPropertyManager* manager = property->propertyManager();
    if (!managers.contains(manager)) {
        managers.append(manager);
        manager->attach(this);
    }
    return createItem(property, nullptr, topItems.isEmpty() ? nullptr : topItems.last());
}

// Removes the rows only; the properties and their values stay with their managers. The list is
// copied because deleteItem takes entries out of topItems.
void QtTreePropertyBrowser::clear()
{
    const QList<QtBrowserItem*> tops = topItems;
    for (QtBrowserItem* item : tops)
        deleteItem(item);
}

QList<QtProperty*> QtTreePropertyBrowser::properties() const
{
    QList<QtProperty*> result;
    for (QtBrowserItem* item : topItems)
        result.append(item->property());
    return result;
}

QList<QtBrowserItem*> QtTreePropertyBrowser::topLevelItems() const
{
    return topItems;
}

QtBrowserItem* QtTreePropertyBrowser::topLevelItem(QtProperty* property) const
{
    for (QtBrowserItem* item : topItems)
        if (item->property() == property)
            return item;
    return nullptr;
}

// One property can have several rows, one for each place where it is shown.
QList<QtBrowserItem*> QtTreePropertyBrowser::items(QtProperty* property) const
{
    return itemsByProperty.value(property);
}

QtBrowserItem* QtTreePropertyBrowser::itemOf(QTreeWidgetItem* treeItem) const
{
    return treeItem ? itemsByTree.value(treeItem, nullptr) : nullptr;
}

bool QtTreePropertyBrowser::isExpanded(QtBrowserItem* item) const
{
    return item && item->treeItem && item->treeItem->isExpanded();
}

void QtTreePropertyBrowser::setExpanded(QtBrowserItem* item, bool expanded)
{
    if (item && item->treeItem)
        item->treeItem->setExpanded(expanded);
}

QtBrowserItem* QtTreePropertyBrowser::currentItem() const
{
    return itemOf(tree->currentItem());
}

void QtTreePropertyBrowser::setCurrentItem(QtBrowserItem* item)
{
    // Null clears the current row.
    tree->setCurrentItem(item ? item->treeItem : nullptr);
}

void QtTreePropertyBrowser::setPropertiesWithoutValueMarked(bool mark)
{
    markWithoutValue = mark;
    for (auto it = itemsByTree.cbegin(); it != itemsByTree.cend(); ++it)
        refreshItem(it.value());
}

void QtTreePropertyBrowser::setRootIsDecorated(bool show)
{
    tree->setRootIsDecorated(show);
}

// Creates the row for a property behind the given sibling, then the rows of its children. The
// sibling list and the tree must keep the same order, since one index is used for both.
QtBrowserItem* QtTreePropertyBrowser::createItem(QtProperty* property, QtBrowserItem* parent, QtBrowserItem* after)
{
    auto* item = new QtBrowserItem;
    item->prop = property;
    item->parentItem = parent;
    item->owner = this;
    QList<QtBrowserItem*>& siblings = parent ? parent->kids : topItems;
    // No predecessor means index 0. With siblings A, B, C and B as predecessor the index is 2, and
    // C moves back by one.
    const int index = after ? int(siblings.indexOf(after)) + 1 : 0;
    siblings.insert(index, item);
    item->treeItem = new QTreeWidgetItem;
    // Set while the row is still outside the tree, so that itemChanged does not fire and the
    // delegate finds the address from the start.
    item->treeItem->setData(1, PropertyBrowserDetail::ItemRole, QVariant::fromValue(quintptr(item)));
    if (parent)
        parent->treeItem->insertChild(index, item->treeItem);
    else
        tree->insertTopLevelItem(index, item->treeItem);
    // Both maps are filled before the refresh and the children: the first leads from a tree row to
    // its item, the second from a property to its rows.
    itemsByTree.insert(item->treeItem, item);
    itemsByProperty[property].append(item);
    refreshItem(item);
    QtBrowserItem* previous = nullptr;
    for (QtProperty* sub : property->subProperties())
        previous = createItem(sub, item, previous);
    return item;
}

// Deletes a row from the bottom up. Children must go first, because deleting a QTreeWidgetItem
// also deletes the tree rows below it, and their items would be left with dead pointers. The
// property serves only as a map key here and is not dereferenced.
void QtTreePropertyBrowser::deleteItem(QtBrowserItem* item)
{
    const QList<QtBrowserItem*> kids = item->kids;
    for (QtBrowserItem* kid : kids)
        deleteItem(kid);
    QList<QtBrowserItem*>& siblings = item->parentItem ? item->parentItem->kids : topItems;
    siblings.removeOne(item);
    itemsByTree.remove(item->treeItem);
    // The empty entry created or left here is removed again, so the map lists only properties that
    // are on display.
    QList<QtBrowserItem*>& shown = itemsByProperty[item->prop];
    shown.removeOne(item);
    if (shown.isEmpty())
        itemsByProperty.remove(item->prop);
    delete item->treeItem;
    delete item;
}

// Writes name, value text, check state, icon and shading anew from the manager. Called for a new
// row and after changes to the property.
void QtTreePropertyBrowser::refreshItem(QtBrowserItem* item)
{
    QtProperty* property = item->prop;
    QtVariantPropertyManager* manager = property->propertyManager();
    QTreeWidgetItem* row = item->treeItem;
    const int type = manager->propertyType(property);
    // Keeps the itemChanged handler from taking the following changes for ticks by the user.
    settingCheck = true;
    row->setText(0, property->propertyName());
    row->setToolTip(0, property->propertyName());
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Bool rows get a check box in place of the editable flag, so the view does not ask the
    // delegate for an editor. Groups get neither.
    if (type == QMetaType::Bool) {
        flags |= Qt::ItemIsUserCheckable;
        row->setCheckState(1, manager->value(property).toBool() ? Qt::Checked : Qt::Unchecked);
    } else if (type != QtVariantPropertyManager::groupTypeId()) {
        flags |= Qt::ItemIsEditable;
    }
    row->setFlags(flags);
    const QString text = manager->valueText(property);
    row->setText(1, text);
    row->setToolTip(1, text);
    if (type == QMetaType::QColor) {
        QPixmap swatch(14, 14);
        swatch.fill(manager->value(property).value<QColor>());
        row->setIcon(1, QIcon(swatch));
    }
    const bool shaded = markWithoutValue && type == QtVariantPropertyManager::groupTypeId();
    // An empty brush restores the normal background when marking is turned off.
    const QBrush background = shaded ? palette().brush(QPalette::Midlight) : QBrush();
    row->setBackground(0, background);
    row->setBackground(1, background);
    settingCheck = false;
}

// Adds the new property below each row that shows its parent; a parent without rows needs nothing.
// The predecessor is looked up among each row's own children, because every place has separate
// items.
void QtTreePropertyBrowser::propertyInserted(QtProperty* property, QtProperty* parent, QtProperty* after)
{
    const QList<QtBrowserItem*> parents = items(parent);
    for (QtBrowserItem* parentItem : parents) {
        QtBrowserItem* afterItem = nullptr;
        if (after)
            for (QtBrowserItem* kid : parentItem->kids)
                if (kid->prop == after)
                    afterItem = kid;
        createItem(property, parentItem, afterItem);
    }
}

// With a parent, only the rows directly below that parent go and the property stays visible
// elsewhere. Null, as passed by the manager's clear, removes its rows everywhere.
void QtTreePropertyBrowser::propertyRemoved(QtProperty* property, QtProperty* parent)
{
    const QList<QtBrowserItem*> shown = items(property);
    for (QtBrowserItem* item : shown) {
        // Items inside a removed ancestor are gone already.
        if (!itemsByTree.contains(item->treeItem))
            continue;
        if (!parent || (item->parentItem && item->parentItem->prop == parent))
            deleteItem(item);
    }
}

void QtTreePropertyBrowser::propertyChanged(QtProperty* property)
{
    for (QtBrowserItem* item : items(property))
        refreshItem(item);
}
