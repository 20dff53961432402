// The records of the factory settings document read and written again: the main options, the image
// export, the data export and every tone generator preset, each read into a fresh record and written into a fresh
// element, compared with the recorded text beside this test (attribute names, order, number forms
// and child elements). QD_WRITE_SETTINGS_ROUND_TRIP=1 writes the file instead.
#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ExportOptions.h"
#include "options-gui/ProgramObjects.h"
#include "options/ToneGeneratorOptions.h"

#include "OptionsTestSupport.h"
#include "common/RecordedText.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace SettingsRoundTripTesting {

void collect(AdvXMLParser::Element* element, const std::wstring& name, std::vector<AdvXMLParser::Element*>& found)
{
    for (const auto& child : element->getChildren()) {
        auto* childElement = dynamic_cast<AdvXMLParser::Element*>(child.get());
        if (!childElement)
            continue;
        if (childElement->getName() == name)
            found.push_back(childElement);
        collect(childElement, name, found);
    }
}

template <typename Record>
std::wstring roundTrip(AdvXMLParser::Element* element)
{
    Record record;
    record.readFromNode(element);
    return OptionsTest::Written(record).text() + L"\n";
}

TEST(SettingsRoundTrip, FactoryRecordsWriteTheRecordedText)
{
    ProgramObjects objects; // registers the resource tree of the settings document
    QFile file(ProgramObjects::defaultSettingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::wstring text = QString::fromUtf8(file.readAll()).toStdWString();
    AdvXMLParser::Parser parser;
    std::unique_ptr<AdvXMLParser::Document> document = parser.parse(text.c_str(), int(text.size()));
    ASSERT_TRUE(document && document->getRootElement());

    std::wstring actual;
    std::vector<AdvXMLParser::Element*> mainOptions;
    collect(document->getRootElement(), L"Options", mainOptions);
    ASSERT_EQ(mainOptions.size(), 1u);
    actual += roundTrip<Options::BrisantoGraphOptions>(mainOptions.front());

    std::vector<AdvXMLParser::Element*> images;
    collect(document->getRootElement(), L"ImageExport", images);
    ASSERT_FALSE(images.empty());
    for (AdvXMLParser::Element* element : images)
        actual += roundTrip<Options::ImageExportOptions>(element);

    // The factory document has no data export record: one with every attribute set stands in.
    const OptionsTest::ParsedElement dataExport(OptionsTest::elementText(
        L"DataExport", {{L"exportPath", L"/data/out"}, {L"baseName", L"x.xlsx"}, {L"makeNamesUnique", L"false"},
                        {L"useRecordingFilename", L"false"}, {L"useRecordingFolder", L"true"}, {L"nameFormat", L"1"},
                        {L"useLongTermContent", L"false"}, {L"longTermContent", L"33"}, {L"shortTermContent", L"1601"},
                        {L"longTermRange", L"2"}, {L"longTermTimeResolution", L"6.5"},
                        {L"visibleFrequenciesOnly", L"false"}, {L"addChart", L"false"},
                        {L"chartsUseCurrentScaleRanges", L"false"}, {L"chartSize", L"2"}, {L"saveAudio", L"true"},
                        {L"joinAudio", L"true"}}));
    actual += roundTrip<Options::ExportDataOptions>(dataExport.get());

    std::vector<AdvXMLParser::Element*> presets;
    collect(document->getRootElement(), L"ToneGeneratorOptions", presets);
    ASSERT_GT(presets.size(), 3u);
    for (AdvXMLParser::Element* element : presets)
        actual += roundTrip<Options::ToneGeneratorOptions>(element);
    // The attributes no factory preset has: a click track, a slider per note, custom amplitudes,
    // numbers outside their editors' ranges and the flag that is read but never written.
    const OptionsTest::ParsedElement clickTrack(OptionsTest::elementText(
        L"ToneGeneratorOptions",
        {{L"overwriteAll", L"true"}, {L"fundamentalType", L"12"}, {L"addSliderPerNote", L"true"},
         {L"clickTempo", L"2000"}, {L"beatsPerMeasure", L"3"}, {L"clickDuration", L"0"},
         {L"overtoneAmplitudeType", L"4"}, {L"numHarmonics", L"250"}, {L"waveformType", L"7"},
         {L"formantModelType", L"0"}, {L"selectedModifier", L"99"}},
        L"<CustomAmplitudes h0=\"0.5\" h2=\"0.25\"/>"));
    actual += roundTrip<Options::ToneGeneratorOptions>(clickTrack.get());

    // A fresh image export record starts in the user's picture folder, which differs by machine.
    const std::wstring pictures =
        L"\"" +
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).toStdWString() +
        L"\"";
    for (std::size_t at = actual.find(pictures); at != std::wstring::npos; at = actual.find(pictures, at))
        actual.replace(at, pictures.size(), L"\"(pictures)\"");

    TestSupport::expectRecordedText(QString::fromStdWString(actual),
        QStringLiteral(QD_TEST_SOURCE_DIR "/options/SettingsRoundTrip.txt"),
        "QD_WRITE_SETTINGS_ROUND_TRIP");
}

} // namespace SettingsRoundTripTesting
