// The engine's settings records read from texts with every attribute, with empty, absent and
// out-of-range values, then written into a fresh element: compared with the recorded text beside
// this test, which holds each input line ("# ...") followed by what the record writes.
// QD_WRITE_SETTINGS_ROUND_TRIP=1 writes the file instead.
#include "engine/store/database/FileMarker.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/readouts/AnalysisViewData.h"

#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"
#include "foundation/XmlWriter.h"
#include "common/RecordedText.h"

#include <QFile>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace EngineRecordsRoundTripTesting {

// One input text paired with the function that takes it through its record. The std::function
// hides the record's type, so cases for different records can share one array.
struct Case
{
    std::function<void(AdvXMLParser::Element* from, AdvXMLParser::Element* to)> roundTrip;
    std::wstring text;
    // Value of userSettingsOverlay while the case runs. The markerList cases are braced without it
    // and so get false.
    bool overlay = false;
};

// Record needs a default constructor, readFromNode and writeToNode. Each call builds a new record,
// so whatever reading leaves untouched is written as the constructor set it, not as an earlier
// case left it.
template <typename Record>
void readAndWrite(AdvXMLParser::Element* from, AdvXMLParser::Element* to)
{
    Record record;
    record.readFromNode(from);
    record.writeToNode(to);
}

// Record appears only in the return expression and cannot be deduced from the text, so each call
// has to name it, as in item<FileMarker>(...).
template <typename Record>
Case item(const std::wstring& text, bool overlay = false)
{
    return Case{&readAndWrite<Record>, text, overlay};
}

// The envelope's attributes with the markers of the same element.
void markerList(AdvXMLParser::Element* from, AdvXMLParser::Element* to)
{
    // Declared before the envelope, which is given its address, so the list is destroyed after it.
    // This constructor argument is why readAndWrite cannot serve here.
    FileMarkerData list;
    FileMarkerDBXMLContent envelope(&list, false);
    envelope.readFromNode(from);
    envelope.writeToNode(to);
}

TEST(SettingsRoundTrip, EngineRecordsWriteTheRecordedText)
{
    // The order here is the order of the recorded text, so adding, moving or editing a case means
    // the recorded file must change too. The bare DeviceOptions element is listed with and without
    // the overlay, which records both results for the same input.
    const Case cases[] = {
        item<AnalysisViewData>(
            LR"(<AnalysisViewData activeTypes="12" showMarkersOnly="true" expandControlPanel="false" maxNumPeaks="7" minIntensity="-42.5" sortByFrequency="true" sortFrequencyAscending="false" sortIntensityAscending="true" showNoteName="false" showFrequency="true" showIntensity="false" showPlanetaryTones="true" scientificHarmonicNotation="true" maxNumHarmonics="33" showVibratoCycles="true"/>)"),
        item<AnalysisViewData>(LR"(<AnalysisViewData activeTypes="" maxNumPeaks="" minIntensity="" showNoteName="" sortByFrequency="yes"/>)"),
        item<DeviceOptionsManager>(
            LR"(<DeviceOptions inputDevice="Mic" inputFirstChannel="3" inputSamplingRate2="48000" inputBitDepthType="2" inputChannelFormat3="4" inputBuffers="9" inputLatencyWin="120" outputLatency="80" midiVelocity="100" playbackVolume="0.5" enableWASAPI_Loopback="true" enableASIO="true" enableDirectSound="false" waveGeneratorSamplingRate2="96000" waveGeneratorLatency="30" outputDevice="Speakers" signalOutDevice="Line" midiOutDevice3="Synth" midiInDevice="Keys" midiOutInstrument="12" tonePlayerInstrument="40"/>)"),
        item<DeviceOptionsManager>(
            LR"(<DeviceOptions inputDevice="" inputFirstChannel="" inputSamplingRate2="12345" inputBitDepthType="" inputChannelFormat3="9" inputBuffers="100" inputLatencyWin="-5" outputLatency="20000" midiVelocity="300" playbackVolume="nan" midiOutDevice3="" midiOutInstrument="-1" tonePlayerInstrument="200"/>)"),
        item<DeviceOptionsManager>(LR"(<DeviceOptions inputBitDepthType="-1" playbackVolume="-2" inputBuffers="0"/>)"),
        item<DeviceOptionsManager>(LR"(<DeviceOptions/>)", true),
        item<DeviceOptionsManager>(LR"(<DeviceOptions/>)"),
        item<DeviceOptionsManager>(
            LR"(<DeviceOptions enableASIO="" enableDirectSound="yes" outputDevice="" midiInDevice="" playbackVolume="" waveGeneratorLatency="abc" inputChannelFormat3="x" inputBitDepthType="" inputSamplingRate="48000" unknown="7"><Child inputDevice="Mic"/></DeviceOptions>)",
            true),
        item<FileMarker>(
            LR"(<Marker color="65280" compare="true" start="100" end="250" traceIndex="2" peakPos="15" peakDistance="0.25" peakFreq="440.5" peakInt="-12.125">a &lt;b&gt; &amp; c</Marker>)"),
        item<FileMarker>(LR"(<Marker color="" compare="false" start="5" end="" traceIndex="-4" peakPos="" peakDistance="-1" peakFreq="0"/>)"),
        item<FileMarker>(LR"(<Marker/>)"),
        Case{&markerList,
             LR"(<FileMarkers tag="{abc}" computer="pc" user="me" saveTime="1700000000123"><Marker color="3" start="0" end="10">one</Marker><Other/><Marker start="20" end="30"/></FileMarkers>)"},
        Case{&markerList, LR"(<FileMarkers tag="" computer="" saveTime="x"/>)"},
    };

    std::wstring actual;
    for (const Case& c : cases) {
        AdvXMLParser::Parser parser;
        // Owns the parsed tree. The plain pointer taken from it below is valid only until the end
        // of this pass of the loop.
        const std::unique_ptr<AdvXMLParser::Document> input = parser.parse(c.text);
        ASSERT_TRUE(input && input->getRootElement()) << QString::fromStdWString(c.text).toStdString();
        AdvXMLParser::Element* from = input->getRootElement();
        // The new root takes the input root's name, for example DeviceOptions, but none of its
        // attributes: those in the result come from writeToNode.
        AdvXMLParser::Document output(from->getName());
        // The flag lives outside the case, so it is set only around the round trip and cleared
        // before the next case. A failed parse leaves the test above this line, with the flag not
        // yet set.
        userSettingsOverlay.store(c.overlay);
        c.roundTrip(from, output.getRootElement());
        userSettingsOverlay.store(false);
        // The overlay case of the bare element gives the line "# overlay <DeviceOptions/>", then
        // the written element on the next. Without the extra word its heading would match that of
        // the plain case.
        actual += (c.overlay ? L"# overlay " : L"# ") + c.text + L"\n" +
                  AdvXMLParser::writeToString(*output.getRootElement()) + L"\n";
    }

    // One comparison after the loop covers all cases together. QD_TEST_SOURCE_DIR is joined to the
    // literal at compile time, so the path does not depend on the working directory of the run.
    TestSupport::expectRecordedText(QString::fromStdWString(actual),
        QStringLiteral(QD_TEST_SOURCE_DIR "/engine/control/facade/SettingsRecordsRoundTrip.txt"),
        "QD_WRITE_SETTINGS_ROUND_TRIP");
}

} // namespace EngineRecordsRoundTripTesting
