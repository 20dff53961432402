/*
 * Keeps the key sequences of a fixed list of rows, in several columns per row, and moves them
 * between memory and settings XML. Rows gives each row its stored name and its command. Profile
 * rows have no fixed owner: a profile name is bound to the first free one, and two maps plus a
 * used flag per row record the binding and must change together. readFromNode empties the table
 * and then finds or binds a row for each entry, while writeToNode goes through the rows in order.
 * rowDisplayName gives text only once the label source has been set.
 */
#include "options/HotkeyTable.h"

#include "foundation/StringUtils.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/CommandIds.h"
#include "options/XmlFieldRules.h"

#include <QCoreApplication>
#include <QDebug>

#include <unordered_map>

namespace HotkeyTableData {

// A row's index in Rows is its identity: the keys, rowCommand and the numbers written out in
// rowDisplayName all go by it. Inserting a row in the middle shifts those after it, so the
// literals there and the profile row constants have to move too.
struct Row
{
    // Matched exactly when a document is read, so changing a spelling here drops the keys saved
    // under the old one.
    const wchar_t* name;
    const wchar_t* command; // null for a group header
};

// The rows in order: the names settings documents use, and each row's command.
const Row Rows[HotkeyTable::RowCount] = {
    {L"File", nullptr}, // 0
    {L"New", L"ID_FILE_NEW"}, // 1
    {L"Open", L"ID_FILE_OPEN"}, // 2
    {L"Close", L"ID_FILE_CLOSE"}, // 3
    {L"LoadedFileInfo", L"ID_FILE_FILEINFO"}, // 4
    {L"Save", L"ID_FILE_SAVE"}, // 5
    {L"Save As", L"ID_FILE_SAVE_AS"}, // 6
    {L"Save All", L"ID_FILE_SAVEALL"}, // 7
    {L"Save Slider Layout", L"ID_FILE_SAVESLIDERLAYOUT"}, // 8
    {L"Export Image", L"ID_FILE_SAVESCREENSHOT"}, // 9
    {L"Export Data", L"ID_FILE_EXPORTDATA"}, // 10
    {L"Screenshot Hotkey", L"ID_TAKE_SCREENSHOT"}, // 11
    {L"Export Data Hotkey", L"ID_FILE_SAVEDATAPOINT"}, // 12
    {L"Exit", L"ID_APP_EXIT"}, // 13
    {L"Edit", nullptr}, // 14
    {L"Undo", L"ID_EDIT_UNDO"}, // 15
    {L"Redo", L"ID_EDIT_REDO"}, // 16
    {L"Cut", L"ID_EDIT_CUT"}, // 17
    {L"Copy", L"ID_EDIT_COPY"}, // 18
    {L"Paste", L"ID_EDIT_PASTE"}, // 19
    {L"Delete selection", L"ID_EDIT_CLEAR"}, // 20
    {L"Delete All", L"ID_EDIT_CLEAR_ALL"}, // 21
    {L"Crop to selection", L"ID_EDIT_CROPTOSELECTION"}, // 22
    {L"Select All", L"ID_EDIT_SELECT_ALL"}, // 23
    {L"Select Visible", L"ID_SELECTVISIBLERANGE"}, // 24
    {L"Select Add Left", L"ID_SHIFTADDSELECTIONLEFT"}, // 25
    {L"Select Add Right", L"ID_SHIFTADDSELECTIONRIGHT"}, // 26
    {L"Set selection", L"ID_EDIT_SETSELECTION"}, // 27
    {L"Reset selection", L"ID_TOOLS_CLEARSELECTION"}, // 28
    {L"Lock selection", L"ID_EDIT_LOCKSELECTION"}, // 29
    {L"Normalize", L"ID_EDIT_NORMALIZEVOLUME"}, // 30
    {L"FadeIn", L"ID_EDIT_FADEIN"}, // 31
    {L"FadeOut", L"ID_EDIT_FADEOUT"}, // 32
    {L"Replace with silence", L"ID_EDIT_REPLACEWITHSILENCE"}, // 33
    {L"Insert silence", L"ID_EDIT_INSERTSILENCE"}, // 34
    {L"Reinsert silence", L"ID_EDIT_REINSERTSILENCE"}, // 35
    {L"Combine mono to stereo", L"ID_EDIT_COMBINE_STEREO"}, // 36
    {L"Split stereo to mono", L"ID_EDIT_SPLIT_STEREO"}, // 37
    {L"Generate sound", L"ID_EDIT_GENERATESOUND"}, // 38
    {L"View", nullptr}, // 39
    {L"Zoom in", L"ID_TOOLS_ZOOMIN"}, // 40
    {L"Zoom out", L"ID_TOOLS_ZOOMOUT"}, // 41
    {L"Zoom to fit selection", L"ID_TOOLS_ZOOMTOSELECTION"}, // 42
    {L"Zoom out fully", L"ID_VIEW_ZOOMOUTFULLY"}, // 43
    {L"Center on reticule", L"ID_TOOLS_CENTER_ON_RETICULE"}, // 44
    {L"Timeline", L"ID_VIEW_TIMERULER"}, // 45
    {L"Waveform", L"ID_VIEW_WAVEVIEW"}, // 46
    {L"Staff View", L"ID_VIEW_AMBITUSVIEW"}, // 47
    {L"Piano View", L"ID_VIEW_PIANO"}, // 48
    {L"Status Bar", L"ID_VIEW_STATUSBAR"}, // 49
    {L"FileMarkerList", L"ID_VIEW_MARKERLIST"}, // 50
    {L"VowelChart", L"ID_VIEW_VOWELCHART"}, // 51
    {L"AnalysisView", L"ID_VIEW_ANALYSIS"}, // 52
    {L"Secondary Time Scales", L"ID_VIEW_SECONDARYTIMESCALES"}, // 53
    {L"Frequency Scale", L"ID_VIEW_FREQUENCYSCALE"}, // 54
    {L"Spectrum Intensity Scale", L"ID_VIEW_INTENSITYSCALE"}, // 55
    {L"Spectrogram Time Scale", L"ID_VIEW_FREQVIEWSCALE"}, // 56
    {L"Reset Window Layout", L"ID_VIEW_RESETWINDOWLAYOUT"}, // 57
    {L"Delete All Rulers", L"ID_FREQSCALE_DELETEALLRULERS"}, // 58
    {L"Toggle Language", L"ID_TOGGLE_LANGUAGE"}, // 59
    {L"Reload Language", L"ID_HELP_RELOAD_TRANSLATION"}, // 60
    {L"Full Screen", L"ID_VIEW_FULLSCREEN"}, // 61
    {L"Filters", nullptr}, // 62
    {L"Add Filter", L"ID_FILTER_ADD_FILTER"}, // 63
    {L"Delete All Filters", L"ID_FILTER_DELETEALL"}, // 64
    {L"Enable All Filters", L"ID_FILTER_ENABLEALL"}, // 65
    {L"Disable All Filters", L"ID_FILTER_DISABLEALL"}, // 66
    {L"Enable Realtime Preview", L"ID_FILTER_FILTERPLAYBACK"}, // 67
    {L"Apply Filters Permanently", L"ID_FILTER_APPLYFILTERS"}, // 68
    {L"Filter Additively", L"ID_FILTER_ISINCLUSIVE"}, // 69
    {L"Filter Subtractively", L"ID_FILTER_ISEXCLUSIVE"}, // 70
    {L"Create Spectrum Filters", L"ID_FILTER_CREATE_LTAS_FILTERS"}, // 71
    {L"Average Spectrum", nullptr}, // 72
    {L"Set Average Spectrum", L"ID_MARKER_SET_LTAS"}, // 73
    {L"Reset Average Spectrum", L"ID_MARKER_RESET_LTAS"}, // 74
    {L"Sync Average Spectrum with Selection", L"ID_MARKER_SYNC_LTAS"}, // 75
    {L"Markers", nullptr}, // 76
    {L"Add and edit Marker", L"ID_MARKER_ADDANDEDIT"}, // 77
    {L"Add Marker", L"ID_MARKER_ADD"}, // 78
    {L"Add Range Marker", L"ID_MARKER_INSERTRANGEMARKER"}, // 79
    {L"Add Thumb up Marker", L"ID_MARKER_THUMB_UP"}, // 80
    {L"Add Thumb down Marker", L"ID_MARKER_THUMB_DOWN"}, // 81
    {L"Delete Marker", L"ID_MARKER_DELETE"}, // 82
    {L"Go To Previous Marker", L"ID_MARKER_PREVIOUS"}, // 83
    {L"Go To Next Marker", L"ID_MARKER_NEXT"}, // 84
    {L"Zoom To Previous Marker", L"ID_MARKERS_ZOOMTOPREVIOUSMARKER"}, // 85
    {L"Zoom To Next Marker", L"ID_MARKERS_ZOOMTONEXTMARKER"}, // 86
    {L"Merge Markers", L"ID_MARKERS_MERGE"}, // 87
    {L"Search Markers", L"ID_MARKER_SEARCH"}, // 88
    {L"Edit Current Marker", L"ID_MARKER_EDITCURRENT"}, // 89
    {L"Edit File Description", L"ID_MARKER_EDITFILEDESCRIPTION"}, // 90
    {L"Zoom to Current Marker", L"ID_MARKERS_ZOOMTOCURRENTMARKER"}, // 91
    {L"Tools", nullptr}, // 92
    {L"Rewind to start of file", L"ID_TOOLS_REWIND_START_OF_FILE"}, // 93
    {L"Rewind to start", L"ID_TOOLS_REWIND_TO_START"}, // 94
    {L"Rewind page", L"ID_TOOLS_REWIND_PAGE"}, // 95
    {L"Rewind", L"ID_TOOLS_REWIND"}, // 96
    {L"Play and Stop", L"ID_TOOLS_PLAY"}, // 97
    {L"Stop", L"ID_TOOLS_STOPANALYZER"}, // 98
    {L"Record", L"ID_TOOLS_STARTANALYZER"}, // 99
    {L"Forward", L"ID_TOOLS_FORWARD"}, // 100
    {L"Forward page", L"ID_TOOLS_FORWARD_PAGE"}, // 101
    {L"Forward to end", L"ID_TOOLS_FORWARD_TO_END"}, // 102
    {L"Forward to end of file", L"ID_TOOLS_FORWARD_END_OF_FILE"}, // 103
    {L"Replay last take", L"ID_REPLAYLASTTAKE"}, // 104
    {L"UseVideo", L"ID_TOOLS_USE_VIDEO"}, // 105
    {L"Loop playback", L"ID_TOOLS_LOOPSELECTION"}, // 106
    {L"Play Selected Tones", L"ID_TOOLS_STARTTONEGENERATOR"}, // 107
    {L"Stop Playing Tones", L"ID_TOOLS_STOPTONEGENERATOR"}, // 108
    {L"Deselect all Tones", L"ID_TOOLS_DESELECTALLTONES"}, // 109
    {L"ProfileManager", L"ID_TOOLS_MANAGEPROFILES"}, // 110
    {L"Options", L"ID_TOOLS_OPTIONS"}, // 111
    {L"Volume", nullptr}, // 112
    {L"Increase input volume", L"ID_VOLUME_INCREASEINPUT"}, // 113
    {L"Decrease input volume", L"ID_VOLUME_DECREASEINPUT"}, // 114
    {L"Increase output volume", L"ID_VOLUME_INCREASEOUTPUT"}, // 115
    {L"Decrease output volume", L"ID_VOLUME_DECREASEOUTPUT"}, // 116
    {L"Video", nullptr}, // 117
    {L"Go To Previous Frame", L"ID_VIDEO_GOTO_PREVIOUS_FRAME"}, // 118
    {L"Go To Next Frame", L"ID_VIDEO_GOTO_NEXT_FRAME"}, // 119
    {L"Window", nullptr}, // 120
    {L"NewWindowOnCurrentSelection", L"ID_WINDOW_NEWWINDOWOFCURRENTFILE"}, // 121
    {L"Tile horizontally", L"ID_WINDOW_TILEHORIZONTALLY"}, // 122
    {L"Tile vertically", L"ID_WINDOW_TILEVERTICALLY"}, // 123
    {L"Maximize current window", L"ID_WINDOW_TILING_OFF"}, // 124
    {L"Close all", L"ID_WINDOW_CLOSE_ALL"}, // 125
    {L"Close all but active", L"ID_WINDOW_CLOSEALLBUTACTIVE"}, // 126
    {L"Activate Next Window", L"ID_WINDOW_NEXT"}, // 127
    {L"Activate Previous Window", L"ID_WINDOW_PREVIOUS"}, // 128
    {L"Overtone Sliders", nullptr}, // 129
    {L"Show Sliders", L"ID_SLIDERS_SHOWSLIDERS"}, // 130
    {L"Select All Sliders", L"ID_SLIDERS_SELECTALL"}, // 131
    {L"Insert Overtone Slider", L"ID_INSERTNOTESLIDER"}, // 132
    {L"Use Note Transcription Tool", L"ID_USE_TRANSCRIBE_TOOL"}, // 133
    {L"Fix Sliders on Screen", L"ID_TOOLBAR_FIXSLIDERSONSCREEN"}, // 134
    {L"Display", nullptr}, // 135
    {L"Toggle Spectrum", L"ID_TOOLBAR_ANALYZER_SPECTRUM"}, // 136
    {L"Toggle Spectrogram", L"ID_DISPLAY_SPECTROGRAM"}, // 137
    {L"Toggle Average Spectrum", L"ID_DISPLAY_AVERAGESPECTRUM"}, // 138
    {L"Toggle Normalized Spectrum", L"ID_NORMALIZESPECTRUM"}, // 139
    {L"Disable Analyzer Display", L"ID_DISPLAY_ANALYZER_OFF"}, // 140
    {L"Show Spectrogram", L"ID_DISPLAY_SHOWONLYSPECTROGRAM"}, // 141
    {L"Show Spectrum", L"ID_DISPLAY_SHOWONLYSPECTRUM"}, // 142
    {L"Show Spectrogram and Spectrum", L"ID_DISPLAY_SHOW_SPECTROGRAM_SPECTRUM"}, // 143
    {L"Linear Scale", L"ID_TOOLBAR_SCALELINEAR"}, // 144
    {L"Log Scale", L"ID_TOOLBAR_SCALELOG"}, // 145
    {L"Show Notename", L"ID_TOOLBAR_SHOW_NOTENAME"}, // 146
    {L"Show Frequency", L"ID_TOOLBAR_SHOW_FREQUENCY"}, // 147
    {L"Use sharp accidental", L"ID_USESHARPACCIDENTAL"}, // 148
    {L"Transparent Sliders", L"ID_TOOLBAR_DRAW_TRANSPARENT"}, // 149
    {L"Snap to tempered", L"ID_TOOLBAR_SNAPTOTEMPERED"}, // 150
    {L"Draw tempered lines", L"ID_TOOLBAR_DRAWTEMPERED"}, // 151
    {L"Track current note", L"ID_SHOW_CURRENT_NOTE"}, // 152
    {L"Settings", nullptr}, // 153
    {L"Recording Settings", L"ID_OPTIONS_AUDIO"}, // 154
    {L"Playback Settings", L"ID_OPTIONS_DEVICE"}, // 155
    {L"Analyzer Settings", L"ID_OPTIONS_ANALYZER"}, // 156
    {L"Analyzer View", L"ID_OPTIONS_ANALYZERVIEW"}, // 157
    {L"Colormap Editor", L"ID_OPTIONS_COLORMAP"}, // 158
    {L"Scale", L"ID_OPTIONS_SCALE"}, // 159
    {L"Sliders", L"ID_OPTIONS_SLIDERS"}, // 160
    {L"Profiles", nullptr}, // 161
    {L"SelectProfile00", L"ID_PROFILES_PROFILE00"}, // 162
    {L"SelectProfile01", L"ID_PROFILES_PROFILE01"}, // 163
    {L"SelectProfile02", L"ID_PROFILES_PROFILE02"}, // 164
    {L"SelectProfile03", L"ID_PROFILES_PROFILE03"}, // 165
    {L"SelectProfile04", L"ID_PROFILES_PROFILE04"}, // 166
    {L"SelectProfile05", L"ID_PROFILES_PROFILE05"}, // 167
    {L"SelectProfile06", L"ID_PROFILES_PROFILE06"}, // 168
    {L"SelectProfile07", L"ID_PROFILES_PROFILE07"}, // 169
    {L"SelectProfile08", L"ID_PROFILES_PROFILE08"}, // 170
    {L"SelectProfile09", L"ID_PROFILES_PROFILE09"}, // 171
    {L"SelectProfile10", L"ID_PROFILES_PROFILE10"}, // 172
    {L"SelectProfile11", L"ID_PROFILES_PROFILE11"}, // 173
    {L"SelectProfile12", L"ID_PROFILES_PROFILE12"}, // 174
};

// Built on the first call and kept, since readFromNode looks up a name for each hotkey entry.
// Group headers are in the map as well.
const std::unordered_map<std::wstring, int>& rowsByName()
{
    static const std::unordered_map<std::wstring, int> lookup = [] {
        std::unordered_map<std::wstring, int> map;
        // emplace keeps the first row if a name occurs twice, so a second row of the same name
        // could not be found by it.
        for (int row = 0; row < HotkeyTable::RowCount; ++row)
            map.emplace(Rows[row].name, row);
        return map;
    }();
    return lookup;
}

bool isProfileRow(int row)
{
    // The range is half-open: the row at FirstProfileRow + ProfileRowCount is already outside.
    return row >= HotkeyTable::FirstProfileRow && row < HotkeyTable::FirstProfileRow + HotkeyTable::ProfileRowCount;
}

} // namespace HotkeyTableData

// The header flags are set once here because they depend on Rows alone. clear leaves them and
// rowCommand as they are, so an emptied table still knows the command of each row.
HotkeyTable::HotkeyTableInstance::HotkeyTableInstance()
{
    rowCommand.fill(CommandCount);
    for (int row = 0; row < RowCount; ++row)
        isGroupHeader[std::size_t(row)] = HotkeyTableData::Rows[row].command == nullptr;
    setDefaultRowCommands();
    clear();
}

// Turns the command names of Rows into indices. CommandCount serves as the value for no command,
// which is what the header rows get.
void HotkeyTable::HotkeyTableInstance::setDefaultRowCommands()
{
    for (int row = 0; row < RowCount; ++row) {
        const wchar_t* command = HotkeyTableData::Rows[row].command;
        rowCommand[std::size_t(row)] = command ? commandIndexOf(command) : CommandCount;
    }
}

// Keys and profile bindings go together: keys left on a row whose binding is gone would pass to
// the next profile placed there.
void HotkeyTable::HotkeyTableInstance::clear()
{
    for (QKeySequence& sequence : keys)
        sequence = QKeySequence();
    profileRowByName.clear();
    profileNameByRow.clear();
    profileRowUsed.fill(false);
}

// Replaces the table instead of merging into it. The clearing comes before the null check, so a
// null node leaves an empty table. Profile rows are handed out in the order of the entries and
// their numbers are not stored, so a profile can come back on another row: if the first of three
// is removed and the other two are saved with keys, the second takes the first row on the next
// read.
void HotkeyTable::HotkeyTableInstance::readFromNode(AdvXMLParser::Element* node)
{
    const auto& lookup = HotkeyTableData::rowsByName();
    clear();
    if (!node)
        return;
    for (const auto& child : node->getChildren()) {
        // The cast below is valid only for element nodes, so other kinds of child are passed over.
        if (!child->isNodeType(AdvXMLParser::ElementNode))
            continue;
        auto* element = static_cast<AdvXMLParser::Element*>(child.get());
        std::wstring name;
        XmlFieldRules::readString(element, L"name", name);
        std::wstring os;
        // An entry marked for another system is skipped; one without the mark is kept.
        if (XmlFieldRules::attributeText(element, L"os", os) && os != L"win")
            continue;
        int row = -1;
        if (element->getName() == L"Hotkey") {
            const auto found = lookup.find(name);
            // An unknown name is not an error: its entry is dropped and reading goes on.
            if (found == lookup.end())
                continue;
            row = found->second;
        } else if (element->getName() == L"Profile") {
            // Does nothing for a name that is already bound, so a repeated profile entry lands on
            // the same row. Once the profile rows are used up the name stays unbound, and the
            // check below skips the entry.
            assignProfileRow(name);
            row = profileRow(name);
            if (row == NoProfileRow)
                continue;
        } else {
            continue;
        }
        // The first attribute is the name; the keys are the "value…" attributes after it.
        int column = 0;
        const auto& attributes = element->getAttributes();
        // column advances only for a value with text in it, so the keys close up to the left: an
        // empty value followed by a value1 of Ctrl+N puts Ctrl+N into column 0. Keys beyond
        // ColumnCount are ignored.
        for (std::size_t i = 1; i < attributes.size() && column < ColumnCount; ++i) {
            // Only the first five characters count, which lets value, value1 and value2 through
            // and passes over os.
            if (attributes[i]->getName().compare(0, 5, L"value") != 0)
                continue;
            const std::wstring text = trimWhitespace(attributes[i]->getValue());
            if (text.empty())
                continue;
            // PortableText has to match the format in writeToNode. Unlike NativeText it does not
            // vary with platform or language, so a document can be read on a different system.
            key(row, column++) = QKeySequence::fromString(QString::fromStdWString(text), QKeySequence::PortableText);
        }
    }
}

// Writes only rows that hold a key and are not headers. As reading starts from an empty table, a
// row absent from the document simply comes back without keys.
void HotkeyTable::HotkeyTableInstance::writeToNode(AdvXMLParser::Element* node)
{
    // Whether a profile still exists is decided by the first source at hand: the installed hook,
    // then the profile manager, and with neither of them the used flag of the row.
    std::function<bool(const std::wstring&)> exists = settingsProfileExists();
    if (!exists && settingsProfileManager)
        exists = [](const std::wstring& name) { return settingsProfileManager->profiles.count(name) > 0; };
    for (int row = 0; row < RowCount; ++row) {
        bool anyKey = false;
        for (int column = 0; column < ColumnCount && !anyKey; ++column)
            anyKey = !key(row, column).isEmpty();
        if (isGroupHeader[std::size_t(row)] || !anyKey)
            continue;
        const bool profile = HotkeyTableData::isProfileRow(row);
        if (profile) {
            const std::wstring bound = profileNameOfRow(row);
            // Keys bound to a profile that is gone are left out of the document; the table itself
            // is not changed.
            if (exists ? (bound.empty() || !exists(bound)) : !profileRowUsed[std::size_t(row)])
                continue;
        }
        AdvXMLParser::Element* element = node->addElement(profile ? L"Profile" : L"Hotkey");
        // The name has to be the first attribute, because readFromNode starts looking for keys at
        // the second.
        XmlFieldRules::writeString(element, L"name", profile ? profileNameOfRow(row) : std::wstring(HotkeyTableData::Rows[row].name));
        int written = 0;
        for (int column = 0; column < ColumnCount; ++column) {
            if (key(row, column).isEmpty())
                continue;
            // Later keys are numbered by how many were written, not by their column: keys in
            // columns 0 and 2 become value and value1, and are read back into columns 0 and 1.
            const std::wstring attribute = column == 0 ? std::wstring(L"value") : L"value" + std::to_wstring(++written);
            XmlFieldRules::writeString(element, attribute.c_str(),
                                       key(row, column).toString(QKeySequence::PortableText).toStdWString());
        }
    }
}

// Finds the lowest empty column, which may be a gap in front of filled ones. The result is -1 when
// the row is full, so test it before using it as an index.
int HotkeyTable::HotkeyTableInstance::firstFreeColumn(int row) const
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (key(row, column).isEmpty())
            return column;
    }
    return -1;
}

// A plain lookup that binds nothing: NoProfileRow means that assignProfileRow has not given this
// name a row.
int HotkeyTable::HotkeyTableInstance::profileRow(const std::wstring& name) const
{
    const auto found = profileRowByName.find(name);
    return found == profileRowByName.end() ? NoProfileRow : found->second;
}

// An empty string stands for a row without a profile; profileOfRow and writeToNode both test for
// it.
std::wstring HotkeyTable::HotkeyTableInstance::profileNameOfRow(int row) const
{
    const auto found = profileNameByRow.find(row);
    return found == profileNameByRow.end() ? std::wstring() : found->second;
}

// Goes from the row to the name and on to the manager's entry, and gives null where a link is
// missing: no manager, an unbound row, or a name the manager does not hold. The result points at
// the manager's own entry, so it must not be kept past the removal of that profile.
SettingsSchema* HotkeyTable::HotkeyTableInstance::profileOfRow(int row) const
{
    if (!settingsProfileManager)
        return nullptr;
    const std::wstring name = profileNameOfRow(row);
    if (name.empty())
        return nullptr;
    auto found = settingsProfileManager->profiles.find(name);
    return found == settingsProfileManager->profiles.end() ? nullptr : &found->second;
}

// Binds name to the lowest free profile row. It returns silently when the name is bound already or
// no row is left, so ask profileRow for the outcome. Removals can leave a free row in the middle:
// with the first and third taken, a new name gets the second.
void HotkeyTable::HotkeyTableInstance::assignProfileRow(const std::wstring& name)
{
    if (profileRowByName.size() >= std::size_t(ProfileRowCount) || profileRowByName.count(name))
        return;
    for (int row = FirstProfileRow; row < FirstProfileRow + ProfileRowCount; ++row) {
        if (!profileRowUsed[std::size_t(row)]) {
            // The flag and both maps change as one. Without the flag the row could be given away
            // twice, and without either map entry it could not be found from that side.
            profileRowUsed[std::size_t(row)] = true;
            profileRowByName[name] = row;
            profileNameByRow[row] = name;
            return;
        }
    }
}

// Frees the row of a profile; an unbound name changes nothing. The keys are cleared as well, so
// that the next profile on this row does not inherit them.
void HotkeyTable::HotkeyTableInstance::removeProfileName(const std::wstring& name)
{
    const auto found = profileRowByName.find(name);
    if (found == profileRowByName.end())
        return;
    const int row = found->second;
    for (int column = 0; column < ColumnCount; ++column)
        key(row, column) = QKeySequence();
    profileRowUsed[std::size_t(row)] = false;
    profileNameByRow.erase(row);
    profileRowByName.erase(found);
}

// The keys stay where they are, since they belong to the row and only the name in the two maps
// changes. A new name that is already bound is refused, because taking it over would leave two
// rows claiming one name.
void HotkeyTable::HotkeyTableInstance::renameProfileName(const std::wstring& oldName, const std::wstring& newName)
{
    const auto found = profileRowByName.find(oldName);
    if (found == profileRowByName.end() || oldName == newName || profileRowByName.count(newName))
        return;
    // Copied out first, as erasing the entry invalidates found.
    const int row = found->second;
    profileRowByName.erase(found);
    profileRowByName[newName] = row;
    profileNameByRow[row] = newName;
}

// Clears the sequence in all rows and columns, profile rows included, and leaves the emptied
// columns as gaps. sequence must not refer to an element of keys: clearing that element would
// empty the argument in mid-loop, and later matches would be missed.
void HotkeyTable::HotkeyTableInstance::removeKeySequenceEverywhere(const QKeySequence& sequence)
{
    for (QKeySequence& key : keys) {
        if (key == sequence)
            key = QKeySequence();
    }
}

HotkeyTable::HotkeyTableInstance& HotkeyTable::instance()
{
    // Constructed on the first call, so it does not depend on the order in which other static
    // objects are set up.
    static HotkeyTableInstance table;
    return table;
}

// Looks at column 0 alone: a row whose only key sits in a later column gives an empty sequence, as
// does a row out of range.
QKeySequence HotkeyTable::firstKeySequence(int row)
{
    return row >= 0 && row < RowCount ? instance().key(row, 0) : QKeySequence();
}

std::wstring HotkeyTable::hotkeyText(int row)
{
    // NativeText is the platform's own spelling, meant for display; it is not the form that
    // writeToNode stores.
    return firstKeySequence(row).toString(QKeySequence::NativeText).toStdWString();
}

// Gives the untranslated name used in documents, or an empty string for a row out of range. For
// text to show, use rowDisplayName.
std::wstring HotkeyTable::rowName(int row)
{
    return row >= 0 && row < RowCount ? std::wstring(HotkeyTableData::Rows[row].name) : std::wstring();
}

// Returns the function object by reference, so a check is installed by assigning to it. It is
// empty until then, which writeToNode tests for.
std::function<bool(const std::wstring&)>& HotkeyTable::settingsProfileExists()
{
    static std::function<bool(const std::wstring&)> hook;
    return hook;
}

// Filled in by assignment in the same way; both callbacks have to be set before rowDisplayName
// returns any text.
HotkeyTable::RowLabelSource& HotkeyTable::rowLabelSource()
{
    static RowLabelSource source;
    return source;
}

// Tries the menu title, the text of the command and a fixed fallback in that order, and the first
// one found wins.
QString HotkeyTable::rowDisplayName(int row)
{
    const RowLabelSource& source = rowLabelSource();
    if (!source.menuTitle || !source.commandText || row < 0 || row >= RowCount)
        return QString();
    // Header rows of the menus, with the index of the menu whose title they take.
    static const std::pair<int, int> headerMenus[] = {{0, 0},  {14, 1},  {39, 2},  {62, 3},  {76, 4},
                                                      {92, 6}, {120, 7}, {129, 9}, {153, 10}};
    // Headers that are not in this list, such as 72 and 112, go on to the fallbacks below.
    for (const auto& [headerRow, menu] : headerMenus) {
        if (headerRow == row)
            return source.menuTitle(menu);
    }
    // Goes by the current rowCommand, not by the name in Rows. The remaining headers arrive with
    // CommandCount by default, and their fallback is reached only if commandText answers that with
    // an empty string.
    const QString text = source.commandText(instance().rowCommand[std::size_t(row)]);
    if (!text.isEmpty())
        return text;
    // QT_TRANSLATE_NOOP only marks the texts for the translation tools. The lookup happens in
    // translate on each call, so a language changed at run time takes effect although this table
    // is static.
    static const std::pair<int, const char*> fallbacks[] = {
        {11, QT_TRANSLATE_NOOP("HotkeyTable", "Screenshot Hotkey")},
        {72, QT_TRANSLATE_NOOP("HotkeyTable", "Average Spectrum")},
        {112, QT_TRANSLATE_NOOP("HotkeyTable", "Volume")},
        {117, QT_TRANSLATE_NOOP("HotkeyTable", "Video")},
        {135, QT_TRANSLATE_NOOP("HotkeyTable", "Display")},
        {161, QT_TRANSLATE_NOOP("HotkeyTable", "Profiles")},
    };
    for (const auto& [fallbackRow, fallback] : fallbacks) {
        if (fallbackRow == row)
            return QCoreApplication::translate("HotkeyTable", fallback);
    }
    // Last resort for a row that none of the sources could name. The text carries the stored row
    // name, and the log entry makes the gap easy to trace.
    const QString unnamed =
        QCoreApplication::translate("HotkeyTable", "*** unnamed action: %1").arg(QString::fromStdWString(rowName(row)));
    qDebug().noquote() << unnamed;
    return unnamed;
}

// When there is no Hotkeys2 child the table gets a null node and ends up empty. node itself must
// not be null.
void HotkeySchema::readFromNode(AdvXMLParser::Element* node)
{
    table.readFromNode(node->findChildElement(L"Hotkeys2"));
    XmlFieldRules::readBool(node, L"readOnly", readOnly);
    XmlFieldRules::readBool(node, L"isDefault", isDefault);
}

// Has to use the same names as readFromNode: the keys go into a child element, the two flags into
// attributes of node.
void HotkeySchema::writeToNode(AdvXMLParser::Element* node)
{
    table.writeToNode(node->getOrAddElement(L"Hotkeys2"));
    setXmlBool(node->getOrAddAttribute(L"readOnly"), readOnly);
    setXmlBool(node->getOrAddAttribute(L"isDefault"), isDefault);
}
