/*
 * Tests how export records build output file names and how they are stored as XML. A context
 * supplies the recording's folder and name, and for data exports also the sample range and rate;
 * the record's flags decide which of these enter the path. The tests of data file names work in a
 * temporary folder, because a unique name depends on the files already there. The XML tests cover
 * defaults, overlay reading and the values a reader replaces.
 */
#include "options/ExportOptions.h"

#include "OptionsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Options::ExportDataOptions;
using Options::ImageExportOptions;
using OptionsTest::Attributes;
using OptionsTest::Written;
using OptionsTest::readRecord;

namespace {

// Opening for writing creates an empty file, and the QFile closes it on leaving the function. A
// failed ASSERT returns only from this helper, so the calling test goes on with the failure
// recorded.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// The context the export builds for a recording read from its own writable file: the name keeps
// the recording's extension (take1.wav.xlsx).
ExportDataOptions::ExportDataContext writableContext(const QString& recording, int start, int end, int rate)
{
    // recordingName receives a full path here, not a bare name. The tests pass recordings that
    // have a folder, so "/fallback/" must not show up in a result.
    ExportDataOptions::ExportDataContext context(recording, QStringLiteral("/fallback/"), start, end, rate);
    context.recordingName = recording + QStringLiteral(".xlsx");
    return context;
}

TEST(ExportDataOptions, FreshRecordHasNoContentAndIsNotValid)
{
    ExportDataOptions options;
    EXPECT_FALSE(options.hasContent());
    EXPECT_FALSE(options.isValid());
    EXPECT_EQ(options.baseName, QStringLiteral("dataExport"));
    // A fresh record has the long-term tab chosen, so short-term bits do not count as content yet.
    // isValid already turns true, as it does not depend on the chosen tab in this case.
    options.shortTermContent = ExportDataOptions::ShortTermSpectrum;
    EXPECT_FALSE(options.hasContent()) << "only the chosen tab's bits count";
    EXPECT_TRUE(options.isValid());
    options.useLongTermContent = false;
    EXPECT_TRUE(options.hasContent());
}

TEST(ExportFileNames, DefaultExtensionRules)
{
    struct Case
    {
        QStringList accepted;
        QString name;
        QString expected;
    };
    // A missing extension is added, an accepted one is kept in any letter case, and another one is
    // replaced. With an empty accepted list, "take.csv" keeps its own extension although a default
    // is set.
    const Case cases[] = {
        {{"xlsx"}, "take", "take.xlsx"},
        {{"xlsx"}, "Take.XLSX", "Take.XLSX"},
        {{"xlsx"}, "take.csv", "take.xlsx"},
        {{"xlsx"}, "/a/b/take.csv", "/a/b/take.xlsx"},
        {{}, "take.csv", "take.csv"},
    };
    for (const Case& c : cases) {
        ExportFileNames names;
        names.defaultExtension = QStringLiteral("xlsx");
        names.acceptedExtensions = c.accepted;
        EXPECT_EQ(names.withDefaultExtension(c.name), c.expected) << c.name.toStdString();
        // setBaseName applies the same rule as withDefaultExtension, so the stored name already
        // carries its extension.
        names.setBaseName(c.name);
        EXPECT_EQ(names.baseName, c.expected);
    }
    // Without a default extension there is nothing to add, and the name comes back as given.
    ExportFileNames none;
    EXPECT_EQ(none.withDefaultExtension(QStringLiteral("take")), QStringLiteral("take"));
}

TEST(ExportFileNames, ContextFromPathUsesFirstDotAndFallbackFolder)
{
    // The name ends at the first dot, not the last: "take1.v2.wav" gives "take1". The folder keeps
    // its trailing slash, so a name can be appended directly.
    const ExportFileNames::ExportContext withFolder(QStringLiteral("/rec/take1.v2.wav"), QStringLiteral("/fb/"));
    EXPECT_EQ(withFolder.recordingFolder, QStringLiteral("/rec/"));
    EXPECT_EQ(withFolder.recordingName, QStringLiteral("take1"));
    // A path without a folder takes the fallback folder.
    const ExportFileNames::ExportContext bare(QStringLiteral("take1.wav"), QStringLiteral("/fb/"));
    EXPECT_EQ(bare.recordingFolder, QStringLiteral("/fb/"));

    ExportFileNames names;
    names.defaultExtension = QStringLiteral("png");
    EXPECT_EQ(names.filePathFor(withFolder), QStringLiteral("/rec/take1.png"));
    // With both flags off, the recording no longer affects the path. The export path has no
    // trailing slash here, so filePathFor must put one between "/out" and "shot.png".
    names.useRecordingFolder = false;
    names.useRecordingFilename = false;
    names.exportPath = QStringLiteral("/out");
    names.baseName = QStringLiteral("shot");
    EXPECT_EQ(names.filePathFor(withFolder), QStringLiteral("/out/shot.png"));
    EXPECT_EQ(names.baseNameFor(withFolder), QStringLiteral("shot"));
}

TEST(ExportDataOptions, OutputNamesByFormatAndRange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The rec folder does not exist yet. The last check of this test relies on outputFileNames
    // creating it.
    const QString rec = dir.path() + QStringLiteral("/rec/take1.wav");
    const int rate = 44100;
    struct Case
    {
        const char* what;
        bool longTerm;
        // 0 adds a running number, 1 sample frames and 2 the time. 7 is unknown and adds nothing.
        int nameFormat;
        // For long-term content, 1 brings the start and end into the name, while 2 stands for the
        // entire recording and leaves them out.
        int range;
        // Positions are in samples: 66150 / 44100 = 1.500 s and 187425 / 44100 = 4.250 s.
        // Short-term names carry one position; for frames 10 to 21 the middle is 15.5, which gives
        // 16.
        int start;
        // The larger time sets the form of both. An end at 75 s gives 1m15.000 and turns the start
        // into 0m05.000; an end at 3725 s gives 1h02m05.000 and the start becomes 0h00m05.000.
        int end;
        bool readOnly;
        QString sheet;
    };
    const Case cases[] = {
        {"seconds", true, 2, 1, 66150, 187425, false, "take1.wav-1.500-4.250.xlsx"},
        {"frames", true, 1, 1, 66150, 187425, false, "take1.wav-66150-187425.xlsx"},
        {"running number", true, 0, 1, 66150, 187425, false, "take1.wav_1.xlsx"},
        {"entire recording", true, 2, 2, 0, 187425, false, "take1.wav.xlsx"},
        {"read-only recording", true, 2, 1, 66150, 187425, true, "take1-1.500-4.250.xlsx"},
        {"short-term cursor", false, 2, 1, 88200, 88200, false, "take1.wav-2.000.xlsx"},
        {"short-term frames give the middle", false, 1, 1, 10, 21, false, "take1.wav-16.xlsx"},
        {"minutes", true, 2, 1, 5 * rate, 75 * rate, false, "take1.wav-0m05.000-1m15.000.xlsx"},
        {"hours", true, 2, 1, 5 * rate, 3725 * rate, false, "take1.wav-0h00m05.000-1h02m05.000.xlsx"},
        {"unknown format has no time part", true, 7, 1, 0, rate, false, "take1.wav.xlsx"},
    };
    for (const Case& c : cases) {
        ExportDataOptions options;
        options.useLongTermContent = c.longTerm;
        options.nameFormat = c.nameFormat;
        options.longTermRange = c.range;
        options.saveAudio = true;
        ExportDataOptions::ExportDataContext context = writableContext(rec, c.start, c.end, rate);
        // A read-only recording uses a name without the recording's own extension, so "take1.wav"
        // does not appear in the result.
        if (c.readOnly)
            context.recordingName = dir.path() + QStringLiteral("/rec/take1.xlsx");
        QString sheet, audio;
        options.outputFileNames(context, sheet, audio);
        EXPECT_EQ(sheet, dir.path() + QStringLiteral("/rec/") + c.sheet) << c.what;
        // Removing the four letters "xlsx" leaves the dot in place, so adding "wav" gives the
        // audio file the same name as the sheet.
        EXPECT_EQ(audio, sheet.left(sheet.size() - 4) + QStringLiteral("wav")) << c.what;
        options.saveAudio = false;
        // audio still holds the path from the call above. It must be cleared when no audio is
        // saved, not just left alone.
        options.outputFileNames(context, sheet, audio);
        EXPECT_TRUE(audio.isEmpty());
    }
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/rec")).exists()) << "the folder is made when missing";
}

TEST(ExportDataOptions, ExistingNamesAreMadeUniqueWithoutRewritingTheTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString rec = dir.path() + QStringLiteral("/take1.wav");
    struct Case
    {
        int nameFormat;
        int range;
        QStringList existing;
        QString expected;
    };
    // The suffix goes behind the complete name, so the time part stays readable: "-1.500-4.250"
    // becomes "-1.500-4.250_1". Numbers already taken are skipped, and the running-number format
    // moves from _1 to _2.
    const Case cases[] = {
        {0, 1, {"take1.wav_1.xlsx"}, "take1.wav_2.xlsx"},
        {2, 2, {"take1.wav.xlsx"}, "take1.wav_1.xlsx"},
        {2, 2, {"take1.wav.xlsx", "take1.wav_1.xlsx"}, "take1.wav_2.xlsx"},
        {2, 1, {"take1.wav-1.500-4.250.xlsx"}, "take1.wav-1.500-4.250_1.xlsx"},
        {2, 1, {"take1.wav-1.500-4.250.xlsx", "take1.wav-1.500-4.250_1.xlsx"}, "take1.wav-1.500-4.250_2.xlsx"},
        {1, 1, {"take1.wav-66150-187425.xlsx"}, "take1.wav-66150-187425_1.xlsx"},
    };
    for (const Case& c : cases) {
        for (const QString& name : c.existing)
            touch(dir.path() + QLatin1Char('/') + name);
        ExportDataOptions options;
        options.nameFormat = c.nameFormat;
        options.longTermRange = c.range;
        QString sheet, audio;
        options.outputFileNames(writableContext(rec, 66150, 187425, 44100), sheet, audio);
        EXPECT_EQ(sheet, dir.path() + QLatin1Char('/') + c.expected);
        // Each case needs a folder without the files of the one before. The "_1" file of the first
        // case, for example, would push the second case from _1 to _2.
        for (const QString& name : c.existing)
            QFile::remove(dir.path() + QLatin1Char('/') + name);
    }
}

TEST(ExportDataOptions, NameFormatSetterAndEnumerationReading)
{
    ExportDataOptions options;
    // 1 is accepted; 3 and -1 are outside the setter's range and leave it unchanged.
    options.setNameFormat(1);
    options.setNameFormat(3);
    options.setNameFormat(-1);
    EXPECT_EQ(options.nameFormat, 1);

    struct Case
    {
        Attributes attributes;
        bool overlay;
        int nameFormat;
        int longTermRange;
        int chartSize;
    };
    // Negative numbers fall back to 2, 1 and 0, but large ones such as 7 and 9 are kept on
    // reading, unlike in the setter. With no attributes, a normal read gives the defaults and an
    // overlay read keeps the earlier values.
    const Case cases[] = {
        {{{L"nameFormat", L"-1"}, {L"longTermRange", L"-4"}, {L"chartSize", L"-2"}}, false, 2, 1, 0},
        {{{L"nameFormat", L"7"}, {L"longTermRange", L"9"}, {L"chartSize", L"5"}}, false, 7, 9, 5},
        {{}, false, 2, 1, 0},
        {{}, true, 0, 2, 2},
    };
    for (const Case& c : cases) {
        ExportDataOptions record;
        // These start values differ from the defaults 2, 1 and 0, which makes a reset
        // distinguishable from a kept field.
        record.nameFormat = 0;
        record.longTermRange = 2;
        record.chartSize = 2;
        readRecord(record, L"DataExport", c.attributes, c.overlay);
        EXPECT_EQ(record.nameFormat, c.nameFormat);
        EXPECT_EQ(record.longTermRange, c.longTermRange);
        EXPECT_EQ(record.chartSize, c.chartSize);
    }
}

TEST(ExportDataOptions, XmlRoundTripInAttributeOrder)
{
    const Attributes attributes = {
        {L"exportPath", L"/data/out"}, {L"baseName", L"x.xlsx"}, {L"makeNamesUnique", L"false"},
        {L"useRecordingFilename", L"false"}, {L"useRecordingFolder", L"true"}, {L"nameFormat", L"1"},
        {L"useLongTermContent", L"false"}, {L"longTermContent", L"33"}, {L"shortTermContent", L"1601"},
        {L"longTermRange", L"2"}, {L"longTermTimeResolution", L"6.5"}, {L"visibleFrequenciesOnly", L"false"},
        {L"addChart", L"false"}, {L"chartsUseCurrentScaleRanges", L"false"}, {L"chartSize", L"2"},
        {L"saveAudio", L"true"}, {L"joinAudio", L"true"},
    };
    OptionsTest::expectRoundTrip<ExportDataOptions>(L"DataExport", attributes);
    ExportDataOptions record;
    // Empty text is treated by type: the path keeps its earlier value, which is not empty in a
    // fresh record, while the flag ends up false.
    readRecord(record, L"DataExport", {{L"exportPath", L""}, {L"saveAudio", L""}}, false);
    EXPECT_FALSE(record.exportPath.isEmpty()) << "an empty attribute keeps the field";
    EXPECT_FALSE(record.saveAudio);
}

TEST(ImageExportOptions, DefaultsXmlAndSourceModeRange)
{
    ImageExportOptions record;
    EXPECT_EQ(record.baseName, QStringLiteral("screenshot"));
    EXPECT_EQ(record.acceptedExtensions, (QStringList{"png", "jpg", "jpeg", "webp"}));
    record.captureCursor = true;
    record.lastRequestedWidth = 1920;
    record.lastRequestedHeight = 1080;
    record.sourceMode = 1;
    // The top bit is set, so the value must be handled as unsigned throughout. A signed conversion
    // would write a negative number instead of 2147483649.
    record.sourceWindows = 0x80000001u;
    record.compressionLevel = 70;
    Written written(record);
    EXPECT_EQ(written.value(L"sourceWindows"), L"2147483649");
    // The requested size is stored in a child element with its width in cx, not as attributes of
    // the record itself.
    AdvXMLParser::Element* size = written->findChildElement(L"lastRequestedSize");
    ASSERT_FALSE(size->isNull());
    EXPECT_EQ(size->findAttribute(L"cx")->getValue(), L"1920");

    ImageExportOptions again;
    // Reading the element just written checks both directions together, including the size taken
    // from the child element.
    again.readFromNode(written.get());
    EXPECT_TRUE(again.captureCursor);
    EXPECT_EQ(again.lastRequestedHeight, 1080);
    EXPECT_EQ(again.sourceMode, 1);
    EXPECT_EQ(again.sourceWindows, 0x80000001u);
    EXPECT_EQ(again.compressionLevel, 70);

    // The record holds mode 1 from the read above, so getting 0 shows that the out-of-range 5 is
    // replaced and the old mode is not kept.
    readRecord(again, L"ImageExport", {{L"sourceMode", L"5"}}, false);
    EXPECT_EQ(again.sourceMode, 0);
}

} // namespace
