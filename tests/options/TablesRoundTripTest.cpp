// The hotkey, colour and font tables and the overtone slider read from texts with empty, absent,
// out-of-range and unknown entries, then written into a fresh element; their factory records
// written as they stand. Compared with the recorded text beside this test, which holds each
// input line ("# ...") followed by what the record writes. QD_WRITE_SETTINGS_ROUND_TRIP=1 writes
// the file instead.
#include "options/ColorTable.h"
#include "options-gui/FontTable.h"
#include "options-gui/HotkeyTable.h"
#include "options/OvertoneSlider.h"

#include "OptionsTestSupport.h"
#include "common/RecordedText.h"


#include <functional>

#include <gtest/gtest.h>

namespace TablesRoundTripTesting {

struct Case
{
    // Null for a factory record: written without reading.
    std::function<std::wstring(AdvXMLParser::Element*)> roundTrip;
    std::wstring text;
    // The document release the text is read as (the slider's two spellings), and how the
    // slider is written.
    int release = 7;
    std::wstring note;
};

template <typename Record>
std::wstring written(Record& record, AdvXMLParser::Element* element)
{
    if (element)
        record.readFromNode(element);
    return OptionsTest::Written(record).text();
}

Case hotkeys(const std::wstring& text)
{
    return Case{[](AdvXMLParser::Element* element) {
                    HotkeySchema schema;
                    return written(schema, element);
                },
                text};
}

// An overlay colour table: only the entries read are written. Its widths start at 4, so that
// a width left alone shows.
Case colours(const std::wstring& text)
{
    return Case{[](AdvXMLParser::Element* element) {
                    ColorTable::ColorTableInstance table(true, false);
                    for (int entry = 0; entry < ColorTable::EntryCount; ++entry)
                        table.setLineWidth(entry, 4.0f);
                    return written(table, element);
                },
                text};
}

Case fonts(const std::wstring& text)
{
    return Case{[](AdvXMLParser::Element* element) {
                    FontTable::FontTableInstance table;
                    return written(table, element);
                },
                text};
}

std::wstring sliderText(AdvXMLParser::Element* element, bool endEqualsNextStart)
{
    OvertoneSlider slider;
    if (element)
        slider.read(element);
    AdvXMLParser::Document document(L"Note");
    slider.write(document.getRootElement(), endEqualsNextStart);
    return AdvXMLParser::writeToString(*document.getRootElement());
}

Case slider(const std::wstring& text, bool endEqualsNextStart, int release = 7)
{
    Case c{[endEqualsNextStart](AdvXMLParser::Element* element) { return sliderText(element, endEqualsNextStart); },
           text};
    c.release = release;
    c.note = L"release " + std::to_wstring(release) + (endEqualsNextStart ? L", end is the next start: " : L": ");
    return c;
}

// Profile rows are written while a settings profile of their name exists; "Gone" has none.
struct ProfileHook
{
    ProfileHook() { HotkeyTable::settingsProfileExists() = [](const std::wstring& name) { return name != L"Gone"; }; }
    ~ProfileHook() { HotkeyTable::settingsProfileExists() = nullptr; }
};

struct ReleaseScope
{
    explicit ReleaseScope(int version) : previous(loadedReleaseVersion.load()) { loadedReleaseVersion = version; }
    ~ReleaseScope() { loadedReleaseVersion = previous; }
    int previous;
};

TEST(SettingsRoundTrip, TablesAndSlidersWriteTheRecordedText)
{
    const ProfileHook hook;
    const struct
    {
        const wchar_t* name;
        std::function<std::wstring()> write;
    } factory[] = {
        {L"HotkeySchema", [] { return hotkeys(L"").roundTrip(nullptr); }},
        {L"ColorTable",
         [] {
             ColorTable::ColorTableInstance table(false, false);
             return written(table, nullptr);
         }},
        {L"FontTable", [] { return fonts(L"").roundTrip(nullptr); }},
        {L"OvertoneSlider", [] { return sliderText(nullptr, false); }},
    };

    const Case cases[] = {
        hotkeys(
            LR"(<HotkeySchema readOnly="true" isDefault=""><Hotkeys2><Hotkey name="New" value="Ctrl+N" value1="" value2=" Ctrl+Shift+N "/><Hotkey name="Unknown" value="F1"/><Hotkey value="F2"/><Hotkey name="Record" os="mac" value="F3"/><Hotkey name="Record" os="win" value="F4" other="F9" valueX="F5"/><Hotkey value="F7" name="Screenshot Hotkey" value1="F8"/><Profile name="Mine" value="Alt+1"/><Profile name="Gone" value="Alt+2"/><Profile name="" value="Alt+3"/><Other name="New" value="F6"/><Hotkey name="File" value="F10"/><Hotkey name="Sliders" value=" " value1="Ctrl+K, Ctrl+L"/><Hotkey name="Open" value="1" value1="2" value2="3" value3="4" value4="5" value5="6" value6="7" value7="8" value8="9" value9="0" value10="A"/></Hotkeys2></HotkeySchema>)"),
        hotkeys(LR"(<HotkeySchema readOnly="" isDefault="true"/>)"),
        hotkeys(LR"(<HotkeySchema><Hotkeys2><Hotkey name="New" value="Ctrl+N"/></Hotkeys2><Hotkeys2><Hotkey name="Open" value="Ctrl+O"/></Hotkeys2></HotkeySchema>)"),
        colours(
            LR"(<ColorTable><Color name="Selected" value="FF8000"/><Color name="PlaybackPositionLine" value="00ff00" width="2.5"/><Color name="Background" value="" width="3"/><Color name="Playing"/><Color name="TimeCursorLine" value="12" width=""/><Color name="SpectrumLine" value="FFFFFF" width=" "/><Color name="PitchLine" value="FFFFFF"/><Color name="SpectrumFill" value="FFFFFF" width="2"/><Color name="SelectionLine" value="GG0102" width="x"/><Color name="Automatic Marker Colors" value="000001"/><Color name="Nope" value="FFFFFF"/><Color value="FFFFFF"/><Other name="WindowDivider" value="000000"/><Color name="General" value="123456"/><Color name="Image Export Area" value=" 7f7f7f "/><Color name="Selected" value="0000FF"/></ColorTable>)"),
        colours(LR"(<ColorTable><Color name="Automatic Marker Colors" value="010000"/><Color name="SpectrumLine" value="102030405060" width="-1"/></ColorTable>)"),
        colours(LR"(<ColorTable/>)"),
        fonts(
            LR"(<FontTable><Font name="Scales" face="Courier" size="11" bold="true" os="win"/><Font name="Piano" size="-16"/><Font name="Markers" size="12" os="osx"/><Font name="Staff View" size="9000" face=""/><Font name="Vowel Chart" size="-9000"/><Font name="Harmonic Vowels" size="" bold=""/><Font name="Label Harmonics" size="nan" bold="1"/><Font name="EGG Display" face="Arial" size="9" bold="false"/><Font name="Nothing" face="X"/><Font face="Y"/><Other name="Scales" face="Z"/><Font name="scales" face="W"/><Font name="Text Display" bold="false" size="12.0004"/><Font name="Slider Labels" size="-10" os="osx"/><Font name="Statistics Panel" face="Segoe UI" size="9.0005" os=""/></FontTable>)"),
        fonts(LR"(<FontTable><Font name="Scales" face="Arial" size="8" bold="false" os="win"/></FontTable>)"),
        slider(LR"(<Note f="150" o="3" u="2" b="1.5" e="2.5" l="-2, 0,,x,9,3" r="1365"/>)", false),
        slider(LR"(<Note f="150" o="3" u="2" b="1.5" e="2.5" l="-2, 0,,x,9,3" r="1365"/>)", true),
        slider(LR"(<Note f="" o="" u="" b="" e="" l="" r=""/>)", false),
        slider(LR"(<Note/>)", false),
        slider(LR"(<Note f="0" o="-4" u="5000" b="nan" e="inf" r="-1" l="1,"/>)", false),
        slider(LR"(<Note f="1e6" o="2" b="-3" e="-2" l="2,1,2"/>)", false),
        slider(LR"(<Note fundamental="150" numOvertones="2" numUndertones="1" selection="1,-1" f="999" o="7" b="3" e="4" r="5"/>)",
               false, 2),
        slider(LR"(<Note fundamental="150" numOvertones="2" numUndertones="1" selection="1,-1" f="999" o="7" b="3" e="4" r="5"/>)",
               false, 3),
        slider(LR"(<Note fundamental="" numOvertones="-1" numUndertones="2000" selection=""/>)", false, 2),
    };

    std::wstring actual;
    for (const auto& record : factory)
        actual += std::wstring(L"# factory ") + record.name + L"\n" + record.write() + L"\n";
    for (const Case& c : cases) {
        const OptionsTest::ParsedElement element(c.text);
        ASSERT_TRUE(element.get()) << QString::fromStdWString(c.text).toStdString();
        const ReleaseScope release(c.release);
        actual += L"# " + c.note + c.text + L"\n" + c.roundTrip(element.get()) + L"\n";
    }

    TestSupport::expectRecordedText(QString::fromStdWString(actual),
        QStringLiteral(QD_TEST_SOURCE_DIR "/options/TablesRoundTrip.txt"),
        "QD_WRITE_SETTINGS_ROUND_TRIP");
}

} // namespace TablesRoundTripTesting
