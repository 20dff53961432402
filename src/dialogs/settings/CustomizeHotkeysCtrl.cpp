/*
 * Shows a hotkey profile as editable key lines and keeps each key with one command as the user
 * edits. setHotkeySchema copies the profile into working and addKeyProperty binds each line to one
 * slot of that table, tagging it with row and slot packed into one index. OnPropertyChanged
 * unpacks the tag, looks for another holder of the key and asks before moving it. The updating
 * flag marks the grid's own changes so that they are not treated as edits. Bindings must be
 * flushed with dataFromProperty before the table is read as the lines' current state.
 */
#include "dialogs/settings/CustomizeHotkeysCtrl.h"

#include "foundation/StringTable.h"
#include "options-gui/HotkeyTable.h"
#include "options-gui/ProgramObjects.h"
#include "widgets/Prompter.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <string>

namespace CustomizeHotkeysDetail {

// Rows 0 to 161 are headers and commands; rows above hold settings profiles, whose names come from
// the table itself.
constexpr int LastMenuRow = 161;
// The text is a template whose %s places take the key, its present holder and the line being
// edited, in that order.
constexpr unsigned DuplicateQuestionId = 208;

// "%s" of the template replaced in order.
QString fillPercentS(const QString& text, const QStringList& values)
{
    // With "%s: %s" and the values A and B, the first pass finds 0 and sets from to 2; the second
    // finds 4, adds ": B" and sets from to 6, giving "A: B". Inserted values are not searched
    // again, so a %s inside a value stays. Surplus values are dropped and surplus places remain.
    QString result;
    int from = 0;
    for (const QString& value : values) {
        const int at = int(text.indexOf(QLatin1String("%s"), from));
        if (at < 0)
            break;
        result += text.mid(from, at - from) + value;
        from = at + 2;
    }
    return result + text.mid(from);
}

// The key as the user sees it typed, so that equal keys compare equal however they were made.
QKeySequence normalised(const QVariant& value)
{
    QKeySequence key;
    if (value.canConvert<QKeySequence>())
        key = value.value<QKeySequence>();
    else
        key = QKeySequence(value.toString());
    return QKeySequence::fromString(key.toString(QKeySequence::PortableText), QKeySequence::NativeText);
}

} // namespace CustomizeHotkeysDetail

CustomizeHotkeysCtrl::CustomizeHotkeysCtrl(QWidget* parent) : CustomizeUIPropertyCtrl(parent) {}

CustomizeHotkeysCtrl::~CustomizeHotkeysCtrl() = default;

// Matches by row name, so it works for headers as well as commands. For a header, setHotkeySchema
// leaves out the whole group beneath it.
bool CustomizeHotkeysCtrl::isHiddenRow(int row)
{
    // The rows the page does not list, by the names the settings documents give them.
    static const wchar_t* const hiddenRows[] = {L"Select Add Left", L"Select Add Right", L"Create Spectrum Filters",
                                                L"UseVideo",        L"Video",            L"Go To Previous Frame",
                                                L"Go To Next Frame"};
    const std::wstring name = HotkeyTable::rowName(row);
    return std::any_of(std::begin(hiddenRows), std::end(hiddenRows),
                       [&name](const wchar_t* hidden) { return name == hidden; });
}

QString CustomizeHotkeysCtrl::lineLabel(int row) const
{
    if (row <= CustomizeHotkeysDetail::LastMenuRow)
        return HotkeyTable::rowDisplayName(row);
    return QString::fromStdWString(working.table.profileNameOfRow(row));
}

// Lines, bindings, tags and both lookup tables refer to each other by pointer, so all are emptied
// before working is overwritten and new lines are made. Pointers obtained from keyLine earlier are
// invalid afterwards.
void CustomizeHotkeysCtrl::setHotkeySchema(const HotkeySchema& schema)
{
    const bool wasUpdating = updating;
    // The old value is saved rather than assuming false, so that a nested call does not end the
    // caller's silent phase.
    updating = true;
    clear();
    manager->clear();
    clearBindings();
    clearPropertyTags();
    keyIndex.clear();
    bindingOf.clear();
    clearPropertyIds();
    working = schema;

    QtProperty* group = nullptr;
    bool skipping = false;
    for (int row = 0; row <= CustomizeHotkeysDetail::LastMenuRow; ++row) {
        // A hidden header sets skipping until the next header; group then still names the last
        // shown group, which is why skipping is tested separately.
        if (working.table.isGroupHeader[std::size_t(row)]) {
            skipping = isHiddenRow(row);
            if (!skipping)
                group = addGroupProperty(nullptr, HotkeyTable::rowDisplayName(row));
            continue;
        }
        if (skipping || isHiddenRow(row) || !group)
            continue;
        // Slot 0 gets a line even when empty, so that a command without keys can be given one.
        // Later slots get a line only when they hold a key.
        for (int slot = 0; slot < HotkeyTable::ColumnCount; ++slot)
            if (slot == 0 || !working.table.key(row, slot).isEmpty())
                addKeyProperty(group, row, slot, nullptr, QString());
    }
    // The profile lines go into the last group shown, which group still names after the loop.
    if (group)
        addProfileRows(group);
    updating = wasUpdating;
}

void CustomizeHotkeysCtrl::addProfileRows(QtProperty* group)
{
    ProgramObjects* objects = ProgramObjects::instance();
    if (!objects)
        return;
    // Counts the profiles looked at, including those that get no row, so the loop ends after
    // ProfileRowCount entries.
    int visited = 0;
    for (const auto& entry : objects->settingsProfiles.profiles) {
        if (visited++ >= HotkeyTable::ProfileRowCount)
            break;
        const std::wstring& name = entry.first;
        // The name is given a row in the working table first; the lookup after it tells whether
        // there was one to give.
        working.table.assignProfileRow(name);
        const int row = working.table.profileRow(name);
        if (row == HotkeyTable::NoProfileRow)
            continue;
        for (int slot = 0; slot < HotkeyTable::ColumnCount; ++slot)
            if (slot == 0 || !working.table.key(row, slot).isEmpty())
                addKeyProperty(group, row, slot, nullptr, QString::fromStdWString(name));
    }
}

// Adds one line for a slot, below after if given and otherwise at the end of the group. Returns
// null, with nothing added, for a slot out of range, a missing group or an empty label.
QtVariantProperty* CustomizeHotkeysCtrl::addKeyProperty(QtProperty* group, int row, int slot, QtProperty* after,
                                                        const QString& label)
{
    if (slot < 0 || slot >= HotkeyTable::ColumnCount || !group)
        return nullptr;
    const QString name = label.isEmpty() ? lineLabel(row) : label;
    if (name.isEmpty())
        return nullptr;
    QtVariantProperty* line = manager->addProperty(QMetaType::QKeySequence, name);
    if (after)
        group->insertSubProperty(line, after);
    else
        group->addSubProperty(line);
    // A reference, not a copy: the binding keeps this address, so working's table must stay in
    // place as long as the binding exists.
    QKeySequence& key = working.table.key(row, slot);
    // If two slots hold the same key, the line added later replaces the earlier one in the index.
    if (!key.isEmpty())
        keyIndex.insert(key.toString(QKeySequence::PortableText), line);
    const bool wasUpdating = updating;
    updating = true;
    line->setValue(QVariant::fromValue(key));
    updating = wasUpdating;
    auto binding = std::make_unique<KeySequencePropertyDataBinding>(&key, line);
    // bindingOf keeps a plain pointer for later removal; ownership passes to the binding list in
    // the next step.
    bindingOf.insert(line, binding.get());
    addBinding(std::move(binding));
    // With ten slots, row 12 and slot 3 give 123; dividing by 10 returns 12 and the remainder is
    // 3. The last menu row ends at 1619, well within 16 bits.
    setPropertyTag(line, KeySequenceKind, int16_t(row * HotkeyTable::ColumnCount + slot));
    registerPropertyId(line);
    return line;
}

QtVariantProperty* CustomizeHotkeysCtrl::keyLine(int row, int slot) const
{
    const int index = row * HotkeyTable::ColumnCount + slot;
    for (QtProperty* property : manager->properties()) {
        const auto tag = propertyTag(property);
        if (hasPropertyTag(property) && tag.first == KeySequenceKind && tag.second == index)
            return static_cast<QtVariantProperty*>(property);
    }
    return nullptr;
}

// Changes what a line shows without OnPropertyChanged treating it as an edit.
void CustomizeHotkeysCtrl::setSilently(QtProperty* line, const QKeySequence& key)
{
    const bool wasUpdating = updating;
    updating = true;
    manager->setValue(line, QVariant::fromValue(key));
    updating = wasUpdating;
}

void CustomizeHotkeysCtrl::OnPropertyChanged(QtProperty* property, const QVariant& value)
{
    using namespace CustomizeHotkeysDetail;
    if (updating)
        return;
    const auto tag = propertyTag(property);
    if (!hasPropertyTag(property) || tag.first != KeySequenceKind) {
        CustomizeUIPropertyCtrl::OnPropertyChanged(property, value);
        return;
    }
    const int row = tag.second / HotkeyTable::ColumnCount;
    const int slot = tag.second % HotkeyTable::ColumnCount;
    // Read before the base class handles the change, so it can be put back if the user declines.
    const QKeySequence previous = working.table.key(row, slot);
    const QKeySequence key = normalised(value);
    const QString text = key.toString(QKeySequence::PortableText);

    if (!key.isEmpty()) {
        // Who holds the key now: a shown line (through the index, which may be stale) or a row the
        // grid does not show.
        QtProperty* other = keyIndex.value(text, nullptr);
        int otherRow = -1, otherSlot = -1;
        if (other && other != property && hasPropertyTag(other)) {
            const int index = propertyTag(other).second;
            // Index entries are not removed when a line changes its key, so the table decides
            // whether the line still holds it. Lines removed by clearKey have lost their tag and
            // fail the test above.
            if (working.table.key(index / HotkeyTable::ColumnCount, index % HotkeyTable::ColumnCount) == key) {
                otherRow = index / HotkeyTable::ColumnCount;
                otherSlot = index % HotkeyTable::ColumnCount;
            } else {
                other = nullptr;
            }
        } else {
            other = nullptr;
        }
        // Searched only when no shown line holds the key. The break leaves just the slot loop;
        // otherRow then ends the outer one.
        for (int hidden = 0; !other && otherRow < 0 && hidden <= LastMenuRow; ++hidden) {
            if (!isHiddenRow(hidden) || working.table.isGroupHeader[std::size_t(hidden)])
                continue;
            for (int s = 0; s < HotkeyTable::ColumnCount; ++s)
                if (working.table.key(hidden, s) == key) {
                    otherRow = hidden;
                    otherSlot = s;
                    break;
                }
        }
        if (otherRow >= 0) {
            const QString otherLabel = other ? other->propertyName() : HotkeyTable::rowDisplayName(otherRow);
            const QString question = fillPercentS(uiString(DuplicateQuestionId),
                                                  {key.toString(QKeySequence::NativeText), otherLabel, property->propertyName()});
            if (!prompter().question(this, QString(), question)) {
                // The line keeps the key it had; nothing changed, so nothing is reported.
                setSilently(property, previous);
                return;
            }
            // A shown holder is emptied through the manager, so its line changes too and passes
            // through this function with an empty key, which skips the search. A hidden row has no
            // line, so its slot is cleared directly.
            if (other)
                manager->setValue(other, QVariant::fromValue(QKeySequence()));
            else
                working.table.key(otherRow, otherSlot) = QKeySequence();
        }
        // Reached only when the key was free or the user agreed, so a refusal leaves the index
        // with the former holder.
        keyIndex.insert(text, property);
    }
    // The base class gets the normalised key, not the raw value.
    CustomizeUIPropertyCtrl::OnPropertyChanged(property, QVariant::fromValue(key));
}

void CustomizeHotkeysCtrl::storeHotkeySchema(HotkeySchema& out)
{
    // Lines are written to the table before it is copied; otherwise edits still held in the lines
    // could be missing from out.
    for (const auto& binding : dataBindings())
        binding->dataFromProperty();
    out.table = working.table;
    out.readOnly = working.readOnly;
    out.isDefault = working.isDefault;
}

void CustomizeHotkeysCtrl::addKey()
{
    QtBrowserItem* item = currentItem();
    if (!item)
        return;
    QtProperty* line = item->property();
    const auto tag = propertyTag(line);
    if (!hasPropertyTag(line) || tag.first != KeySequenceKind)
        return;
    const int row = tag.second / HotkeyTable::ColumnCount;
    QtProperty* group = parentProperty(line);
    if (!group)
        return;
    // One empty line per command is enough, so a second request does nothing while one is waiting
    // for a key.
    for (QtProperty* sub : group->subProperties()) {
        const auto subTag = propertyTag(sub);
        if (hasPropertyTag(sub) && subTag.second / HotkeyTable::ColumnCount == row &&
            manager->value(sub).value<QKeySequence>().isEmpty())
            return;
    }
    // Slots already edited in lines count as used.
    for (const auto& binding : dataBindings())
        binding->dataFromProperty();
    // addKeyProperty rejects a slot outside the valid range, in which case no line appears.
    const int slot = working.table.firstFreeColumn(row);
    const bool wasUpdating = updating;
    updating = true;
    addKeyProperty(group, row, slot, line, row > CustomizeHotkeysDetail::LastMenuRow ? line->propertyName() : QString());
    updating = wasUpdating;
}

void CustomizeHotkeysCtrl::clearKey()
{
    QtBrowserItem* item = currentItem();
    if (!item)
        return;
    QtProperty* line = item->property();
    const auto tag = propertyTag(line);
    if (!hasPropertyTag(line) || tag.first != KeySequenceKind)
        return;
    // Sent without raising updating, so clearing counts as an edit.
    manager->setValue(line, QVariant::fromValue(QKeySequence()));
    for (const auto& binding : dataBindings())
        binding->dataFromProperty();
    const int row = tag.second / HotkeyTable::ColumnCount;
    QtProperty* group = parentProperty(line);
    if (!group)
        return;
    // The first empty line of the command stays and the next one goes. With a key in slot 0, slot
    // 1 just cleared and slot 2 empty, slot 1 stays and slot 2 is removed; if slot 0 was already
    // empty, clearing slot 1 removes the current line itself.
    bool seenEmpty = false;
    for (QtProperty* sub : group->subProperties()) {
        if (!hasPropertyTag(sub))
            continue;
        const int index = propertyTag(sub).second;
        if (index / HotkeyTable::ColumnCount != row ||
            !working.table.key(row, index % HotkeyTable::ColumnCount).isEmpty())
            continue;
        if (!seenEmpty) {
            seenEmpty = true;
            continue;
        }
        group->removeSubProperty(sub);
        removePropertyTag(sub);
        // take drops the plain pointer from the map before the binding is removed, so no stale
        // entry is left.
        removeBinding(bindingOf.take(sub));
        break;
    }
}
