// The smaller settings records read from texts with every attribute, with empty, absent and
// out-of-range values and with unknown entries, then written into a fresh element: compared with
// the recorded text beside this test, which holds each input line ("# ...") followed by what the
// record writes. QD_WRITE_SETTINGS_ROUND_TRIP=1 writes the file instead.
#include "options/AuxWindowLayout.h"
#include "options-gui/ColorGradient.h"
#include "options/ExpansionState.h"
#include "options/FrequencyConverter.h"
#include "options/FrequencyFilterData.h"
#include "options/LinLogConverter.h"
#include "options/RulerData.h"
#include "options/SearchHistoryData.h"
#include "options/SettingsSchema.h"
#include "options/ToneGeneratorOptions.h"
#include "options/ToolbarTable.h"
#include "options/VowelChartData.h"

#include "OptionsTestSupport.h"
#include "common/RecordedText.h"

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace RecordsRoundTripTesting {

using namespace Options;

struct Case
{
    std::function<std::wstring(AdvXMLParser::Element*)> roundTrip;
    std::wstring text;
    bool overlay = false;
};

template <typename Record>
std::wstring written(AdvXMLParser::Element* element)
{
    Record record;
    record.readFromNode(element);
    return OptionsTest::Written(record).text();
}

template <typename Record>
Case item(const std::wstring& text, bool overlay = false)
{
    return Case{&written<Record>, text, overlay};
}

TEST(SettingsRoundTrip, SmallerRecordsWriteTheRecordedText)
{
    const Case cases[] = {
        item<AuxWindowLayout>(LR"(<AuxWindowLayout2 geometry="10,20" stateData="AAAA/w=="/>)"),
        item<AuxWindowLayout>(LR"(<AuxWindowLayout2 geometry=" "/>)"),
        item<SearchHistoryData>(
            LR"(<SearchTerms flags="7" types="5"><Term term="abc" flags="3"/><Term term="" flags=""/><Other term="x"/><Term/><Term term=" d e " flags="-1"/></SearchTerms>)"),
        item<SearchHistoryData>(LR"(<SearchTerms flags="" types=""/>)"),
        item<SearchHistoryData>(LR"(<SearchTerms/>)"),
        item<ExpansionState>(
            LR"(<ExpansionState2><Node name="b" scrollPos="5"><Nodes n0="1" n3="0" x2="7" n="1" n4096="1" n12="2" n-1="2" n0x10="3" n4="" n010="4"/></Node><Node name="a"/><Node scrollPos=""/></ExpansionState2>)"),
        item<ExpansionState>(LR"(<ExpansionState2/>)"),
        item<ToneGeneratorOptions>(
            LR"(<ToneGeneratorOptions overtoneAmplitudeType="4"><CustomAmplitudes h0="0.5" h3="1.5" h-1="0.2" hx="0.3" h2="" h0x4="0.125" h1="1.0" h9="0.25" h100="0.5"/></ToneGeneratorOptions>)"),
        item<ColorGradientModel>(
            LR"(<ColorGradient readOnly="true" isDefault="false" interpolateColors="true" useGenerator="true" generator="-3" gamma="2.0" offset="0.1" range="0.8"><Sliders><Slider pos="0.5" color="255"/><Slider pos="0.2" r="0.1" g="0.2" b="0.3"/><Other pos="0.7"/></Sliders></ColorGradient>)"),
        item<ColorGradientModel>(LR"(<ColorGradient interpolateColors="-2" gamma="1.0" useGenerator="false" generator="4"/>)"),
        item<ColorGradientModel>(LR"(<ColorGradient interpolateColors="3"><Sliders><Slider pos="0.0" r="1" g="0" b="0"/><Slider pos="1.0" color="16711680"/></Sliders></ColorGradient>)"),
        item<ColorGradientModel>(LR"(<ColorGradient readOnly="true"/>)", true),
        item<FrequencyConverter>(LR"(<Freq a1Freq="50" notation="7" useSharpAccidental=""/>)"),
        item<FrequencyConverter>(LR"(<Freq a1Freq="abc" notation="" useSharpAccidental="true"/>)"),
        item<FrequencyConverter>(LR"(<Freq a1Freq="415.3" notation="3" useSharpAccidental="false"/>)"),
        item<FrequencyConverter>(LR"(<Freq notation="2"/>)", true),
        item<FrequencyConverter>(LR"(<Freq/>)"),
        item<LinLogConverter>(LR"(<LinLog scaleMode="5" requiredMin="100" requiredMax="5000" adjustPianoKeys="1"/>)"),
        item<LinLogConverter>(LR"(<LinLog scaleMode="" requiredMin="" adjustPianoKeys="true"/>)"),
        item<LinLogConverter>(LR"(<LinLog scaleMode="0" requiredMin="20" requiredMax="2000" adjustPianoKeys="false"/>)"),
        item<FileFormatData>(LR"(<FileFormat channelType="9"/>)"),
        item<FileFormatData>(LR"(<FileFormat channelType=""/>)"),
        item<FileFormatData>(LR"(<FileFormat channelType="3"/>)"),
        item<FileFormatData>(LR"(<FileFormat/>)", true),
        item<RulerData>(
            LR"(<RulerData><Ruler f="440" i="2" d="-20"/><Ruler f="220" i="1"/><Ruler f="330" i="3" d="nan"/><Ruler f="100"/><Ruler f="50" i="-1" d="3"/><Ruler f="0" i="4"/><Ruler f="-5"/><Ruler f="nan" i="5"/><Ruler f="" i="6"/><Other f="99"/><Ruler f="660" i="" d=""/></RulerData>)"),
        item<RulerData>(LR"(<RulerData/>)"),
        item<IPAChartData>(
            LR"(<IPAChart description="Vowels" category="Mine" readOnly="true" isDefault="false"><Vowel c="i" f1="280" f2="2250"/><V c="" f1="" f2="1e3"/><Vowel/><Any c="ɑ" f1="710.5"/></IPAChart>)"),
        item<IPAChartData>(LR"(<IPAChart description="" readOnly=""/>)"),
        item<ToolbarSchema>(
            LR"(<ToolbarSchema readOnly="true" isDefault="true" name="x"><Toolbars><Toolbar><Row0><Tool id="ID_FILE_NEW"/><Separator/><Separator width="2"/><Spacer/><Tool id="NO_SUCH_COMMAND"/><Tool/></Row0><Row1/><Other><Tool id="ID_FILE_SAVE"/></Other></Toolbar><Toolbar><Row2><Spacer/></Row2></Toolbar></Toolbars></ToolbarSchema>)"),
        item<ToolbarSchema>(LR"(<ToolbarSchema readOnly="" isDefault="TRUE"/>)"),
        item<ToolbarSchema>(LR"(<ToolbarSchema/>)"),
        item<SettingsSchema>(
            LR"(<SettingsSchema readOnly="true" isDefault="true" isVisible="false" type="2" included="5" category="Mine" description="one &amp; two" tag="{1}" other="x"><Profile name="p" included="1"><LinLog scaleMode="1"/></Profile><ContentDescription frequencyScale="f" timeZoom="" colorMap="c" unknown="u"/><Other/></SettingsSchema>)"),
        item<SettingsSchema>(
            LR"(<SettingsSchema readOnly="" isDefault="yes" isVisible="" type="" included="" category="" description="" tag=""><ContentDescription/></SettingsSchema>)"),
        item<SettingsSchema>(LR"(<SettingsSchema type="-3" included="99999999999999999999999" isVisible="TRUE"/>)"),
        item<SettingsSchema>(LR"(<SettingsSchema type="7" included="-4" isVisible="false" category=" x "/>)", true),
        item<SettingsSchema>(LR"(<SettingsSchema/>)"),
    };

    std::wstring actual;
    for (const Case& c : cases) {
        const OptionsTest::ParsedElement element(c.text);
        ASSERT_TRUE(element.get()) << QString::fromStdWString(c.text).toStdString();
        const OptionsTest::OverlayScope scope(c.overlay);
        actual += (c.overlay ? L"# overlay " : L"# ") + c.text + L"\n" + c.roundTrip(element.get()) + L"\n";
    }

    TestSupport::expectRecordedText(QString::fromStdWString(actual),
        QStringLiteral(QD_TEST_SOURCE_DIR "/options/RecordsRoundTrip.txt"),
        "QD_WRITE_SETTINGS_ROUND_TRIP");
}

} // namespace RecordsRoundTripTesting
