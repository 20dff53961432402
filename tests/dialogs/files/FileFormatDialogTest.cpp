// The file format dialog over real sessions: the description and the choice lists, the OK and
// Cancel buttons following the choices, the confirmation listing the changes, and a confirmed
// conversion that leaves the source as it was and a new document in the new format, or, when
// it fails or is cancelled, no new document.
#include "fakes/FilesDialogFixture.h"

#include "dialogs/files/FileFormatDialog.h"
#include "engine/store/storage/FileManager.h"
#include "widgets/FontStyleComboBox.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace FilesDialogTests {

using FileFormatDialogs = FilesDialogFixture;

// A row without a font of its own gives an invalid variant, which counts as not bold.
bool isBold(const QComboBox* combo, int row)
{
    const QVariant font = combo->itemData(row, Qt::FontRole);
    return font.isValid() && font.value<QFont>().bold();
}

// Gives the first marked row, or -1 when none is marked. itemText(-1) is an empty string, so a
// missing mark fails the text comparisons below without a crash.
int boldRow(const QComboBox* combo)
{
    for (int i = 0; i < combo->count(); ++i)
        if (isBold(combo, i))
            return i;
    return -1;
}

// The samples are interleaved, so the buffer needs frames * channels floats: 44100 stereo frames
// take 88200.
std::vector<float> allFrames(FileManager& files)
{
    std::vector<float> samples(static_cast<size_t>(files.frameCount()) * static_cast<size_t>(files.channelCount()));
    files.readFrames(samples.data(), 0, files.frameCount(), false, false);
    return samples;
}

// The frequency of a steady tone from its rising zero crossings in the middle 80 %.
double measuredFrequency(const std::vector<float>& mono, int rate)
{
    // A tenth is left out at either end, where resampling may disturb the tone. Of 44100 samples,
    // those from 4410 up to 39690 are searched.
    const size_t a = mono.size() / 10;
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (size_t i = a; i + 1 < mono.size() - a; ++i) {
        // Strictly below zero, then zero or above: a sample of exactly zero is counted once, and
        // the divisor in the next line cannot become zero.
        if (mono[i] < 0.0f && mono[i + 1] >= 0.0f) {
            // Places the crossing between the two samples by linear interpolation. With -0.1
            // followed by 0.3 the fraction is -0.1 / -0.4 = 0.25, so the crossing lies at i +
            // 0.25. Whole sample positions would be too coarse for the tolerance used below.
            const double t = static_cast<double>(i) + mono[i] / (mono[i] - mono[i + 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // n crossings enclose n - 1 periods: 441 crossings spanning 22050 samples at 22050 Hz give 440
    // Hz. Fewer than two enclose none and would divide by zero, so the result is 0.
    return crossings < 2 ? 0.0 : (crossings - 1) / ((last - first) / rate);
}

// Selects by the stored value and not by row, as the two differ: 32 Bit Float has the value 2 but
// stands in row 3, behind "no change". An unknown value gives -1 and clears the selection.
void choose(QComboBox* combo, int value)
{
    combo->setCurrentIndex(combo->findData(value));
}

TEST_F(FileFormatDialogs, DescribesTheFileAndMarksItsFormatInTheLists)
{
    FileSession* s = openSession(QStringLiteral("take1.wav"), 44100, 2, 44100, 440.0, SF_FORMAT_PCM_16);
    ASSERT_NE(s, nullptr);
    FileFormatDialog dialog(nullptr, s);
    EXPECT_EQ(dialog.m_fileName->text(), QDir::toNativeSeparators(dir.path()) + QStringLiteral("/<b>take1.wav</b>"));
    EXPECT_EQ(dialog.m_samplingRate->text(), QStringLiteral("44100 Hz"));
    EXPECT_EQ(dialog.m_bits->text(), QStringLiteral("16 Bit"));
    EXPECT_EQ(dialog.m_channels->text(), QStringLiteral("Stereo"));
    // The casts give the list one element type, as the loop needs a common pointer type for the
    // three boxes.
    for (QComboBox* combo : {static_cast<QComboBox*>(dialog.m_newSamplingRate), static_cast<QComboBox*>(dialog.m_newBitDepth),
                             static_cast<QComboBox*>(dialog.m_newChannelFormat)}) {
        EXPECT_EQ(combo->currentIndex(), 0);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("no change"));
        EXPECT_TRUE(combo->itemData(0, Qt::FontRole).value<QFont>().italic());
    }
    // Eight rates and the "no change" entry.
    EXPECT_EQ(dialog.m_newSamplingRate->count(), 9);
    EXPECT_EQ(dialog.m_newSamplingRate->itemText(boldRow(dialog.m_newSamplingRate)), QStringLiteral("44100 Hz"));
    EXPECT_EQ(dialog.m_newBitDepth->itemText(boldRow(dialog.m_newBitDepth)), QStringLiteral("16 Bit"));
    EXPECT_EQ(dialog.m_newChannelFormat->itemText(boldRow(dialog.m_newChannelFormat)), QStringLiteral("Stereo"));
    EXPECT_EQ(dialog.m_newBitDepth->itemText(3), QStringLiteral("32 Bit Float"));
}

TEST_F(FileFormatDialogs, OkOffersAConversionOnlyWhileAChoiceDiffers)
{
    FileSession* s = openSession(QStringLiteral("take1.wav"), 44100, 2, 4410, 440.0, SF_FORMAT_PCM_16);
    ASSERT_NE(s, nullptr);
    FileFormatDialog dialog(nullptr, s);
    QPushButton* ok = dialog.buttonBox->button(QDialogButtonBox::Ok);
    const QString firstText = ok->text();
    // Picks the row of the current rate and not row 0. Both must count as no change, so comparing
    // the index with 0 would not be enough to detect a conversion.
    choose(dialog.m_newSamplingRate, 44100);
    EXPECT_EQ(ok->text(), firstText) << "the current rate is no change";
    EXPECT_EQ(dialog.buttonBox->button(QDialogButtonBox::Cancel), nullptr);
    choose(dialog.m_newChannelFormat, 1);
    EXPECT_EQ(ok->text(), QStringLiteral("Change file format"));
    EXPECT_NE(dialog.buttonBox->button(QDialogButtonBox::Cancel), nullptr);
    dialog.m_newChannelFormat->setCurrentIndex(0);
    // Asks the button box again and does not reuse the earlier pointer, so the check does not
    // depend on the old button having been kept.
    EXPECT_EQ(dialog.buttonBox->button(QDialogButtonBox::Ok)->text(), firstText);
    EXPECT_EQ(dialog.buttonBox->button(QDialogButtonBox::Cancel), nullptr);
}

TEST_F(FileFormatDialogs, TheQuestionListsTheChangesInOrderAndARefusalKeepsTheChoices)
{
    FileSession* s = openSession(QStringLiteral("take1.wav"), 44100, 2, 4410, 440.0, SF_FORMAT_PCM_16);
    ASSERT_NE(s, nullptr);
    const int sessions = engine->fileSessionCount();
    FileFormatDialog dialog(nullptr, s);
    choose(dialog.m_newChannelFormat, 1);
    prompts.answerYes = false;
    dialog.accept();
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions[0], QStringLiteral("Convert File Format|Convert audio file to new format with following "
                                                   "changes:<br/>Channels: Stereo &rarr; Mono"));
    // Rejected is also the initial result of a dialog, so this shows that accept() did not go
    // through.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.m_newChannelFormat->currentData().toInt(), 1);
    EXPECT_EQ(engine->fileSessionCount(), sessions);
    EXPECT_EQ(app->newWindows, 0);

    // Rate and depth are chosen after the channels, yet the question lists rate, channels, depth:
    // the order is fixed and does not follow the user's clicks.
    choose(dialog.m_newSamplingRate, 22050);
    choose(dialog.m_newBitDepth, 2);
    dialog.accept();
    // The refused question is still recorded, so the new one is the last.
    EXPECT_EQ(prompts.questions.last(),
              QStringLiteral("Convert File Format|Convert audio file to new format with following changes:<br/>"
                             "Sampling Rate: 44100 Hz &rarr; 22050 Hz<br/>Channels: Stereo &rarr; Mono<br/>"
                             "Bit Depth: 16 Bit &rarr; 32 Bit Float"));
}

TEST_F(FileFormatDialogs, AConfirmedConversionMakesANewDocumentAndLeavesTheSource)
{
    const int frames = 44100 * 2;
    FileSession* source = openSession(QStringLiteral("sine.wav"), 44100, 2, frames, 440.0, SF_FORMAT_PCM_16);
    ASSERT_NE(source, nullptr);
    // Read before the conversion, to compare the source sample by sample afterwards.
    const std::vector<float> before = allFrames(*source->fileManager());
    const int sessions = engine->fileSessionCount();

    FileFormatDialog dialog(nullptr, source);
    choose(dialog.m_newSamplingRate, 22050);
    choose(dialog.m_newChannelFormat, 1);
    choose(dialog.m_newBitDepth, 1);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.warnings.isEmpty()) << prompts.warnings.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(engine->fileSessionCount(), sessions + 1);
    FileSession* converted = engine->currentFileSession();
    // The new document becomes the current session, which is how the test gets hold of it.
    ASSERT_NE(converted, source);

    FileManager& files = *converted->fileManager();
    int rate = 0;
    int channels = 0;
    // These start values differ from what the converted file must report, so a call that left them
    // alone would be noticed.
    BitDepthType type = BitDepthType::Int16;
    ASSERT_TRUE(files.fileFormatTypes(rate, channels, type));
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(type, BitDepthType::Int24);
    // Half the rate gives half the frames, 88200 / 2 = 44100. One frame either way is allowed for
    // rounding.
    EXPECT_NEAR(files.frameCount(), frames / 2, 1);
    EXPECT_EQ(converted->samplingRate(), 22050u);
    // Shows that the samples were really resampled. Had the old ones just been labelled 22050 Hz,
    // the tone would measure 220 Hz. The helper expects a single channel, which the mono target
    // provides.
    EXPECT_NEAR(measuredFrequency(allFrames(files), 22050), 440.0, 0.05);

    // The source: same format, same frames.
    ASSERT_TRUE(source->fileManager()->fileFormatTypes(rate, channels, type));
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(type, BitDepthType::Int16);
    EXPECT_EQ(allFrames(*source->fileManager()), before);
    EXPECT_EQ(mainWindow.progressDialogs, 1);
}

// Fails the conversion from within: the second progress report throws, after frames were
// written into the new document.
class FailingListener : public WaveViewLoadListener
{
public:
    void start(const QString&, bool) override {}
    void startWithStringId(unsigned) override {}
    bool progress(double) override
    {
        // The first report passes and the second throws through the conversion code, which has to
        // clean up after it. The count ignores cancel, so a cancelled conversion must stop before
        // it reports twice.
        if (++reports == 2)
            throw std::logic_error("disk gone");
        return !cancel;
    }
    bool isCancelled() override { return cancel; }
    // Keeps each call and not just the last value, so comparing with a one-element vector also
    // proves that finish was called exactly once.
    void finish(bool success) override { finished.push_back(success); }
    int reports = 0;
    bool cancel = false;
    std::vector<bool> finished;
};

TEST_F(FileFormatDialogs, AFailedConversionTellsTheUserAndLeavesNoDocument)
{
    FileSession* source = openSession(QStringLiteral("sine.wav"), 44100, 2, 44100, 440.0, SF_FORMAT_PCM_16);
    ASSERT_NE(source, nullptr);
    const std::vector<float> before = allFrames(*source->fileManager());
    const int sessions = engine->fileSessionCount();
    FailingListener failing;
    // The listener is a local object handed over by address, so it must live until accept() has
    // returned.
    mainWindow.listenerOverride = &failing;
    FileFormatDialog dialog(nullptr, source);
    choose(dialog.m_newSamplingRate, 22050);
    dialog.accept();
    EXPECT_EQ(failing.finished, std::vector<bool>{false});
    ASSERT_EQ(prompts.warnings.size(), 1);
    // The text of the exception is carried into the message after the colon.
    EXPECT_EQ(prompts.warnings[0], QStringLiteral("Quorindel|The file format could not be converted: disk gone"));
    EXPECT_EQ(engine->fileSessionCount(), sessions) << "the half-filled document is gone";
    // A window was opened, so the conversion did get as far as a new document. Together with the
    // unchanged session count this shows that the document was removed again.
    EXPECT_EQ(app->newWindows, 1);
    EXPECT_EQ(engine->currentFileSession(), source);
    EXPECT_EQ(allFrames(*source->fileManager()), before);
}

TEST_F(FileFormatDialogs, ACancelledConversionLeavesNoDocumentAndNoMessage)
{
    FileSession* source = openSession(QStringLiteral("sine.wav"), 44100, 1, 44100, 440.0, SF_FORMAT_PCM_16);
    ASSERT_NE(source, nullptr);
    const int sessions = engine->fileSessionCount();
    FailingListener cancelling;
    // progress() now returns false from the first report on, which asks the conversion to stop.
    cancelling.cancel = true;
    mainWindow.listenerOverride = &cancelling;
    FileFormatDialog dialog(nullptr, source);
    choose(dialog.m_newChannelFormat, 2);
    dialog.accept();
    EXPECT_EQ(cancelling.finished, std::vector<bool>{false});
    // Cancelling was the user's own wish, so unlike a failure it needs no warning.
    EXPECT_TRUE(prompts.warnings.isEmpty());
    EXPECT_EQ(engine->fileSessionCount(), sessions);
}

TEST_F(FileFormatDialogs, WithoutANewDocumentNothingIsWrittenIntoTheSource)
{
    FileSession* source = openSession(QStringLiteral("sine.wav"), 44100, 1, 4410, 440.0, SF_FORMAT_PCM_16);
    ASSERT_NE(source, nullptr);
    // The conversion gets no document to write into, while the source is still the open session.
    // Writing to whatever is current would then hit the source.
    app->refuseNewWindow = true;
    FileFormatDialog dialog(nullptr, source);
    choose(dialog.m_newChannelFormat, 2);
    dialog.accept();
    // Frame and channel count as opened: nothing was appended and the source was not turned into
    // stereo.
    EXPECT_EQ(source->fileManager()->frameCount(), 4410);
    EXPECT_EQ(source->fileManager()->channelCount(), 1);
    ASSERT_EQ(prompts.warnings.size(), 1);
    // The refusal comes before the work starts, so no progress dialog may appear.
    EXPECT_EQ(mainWindow.progressDialogs, 0);
}

TEST_F(FileFormatDialogs, AnUndescribedRecordingKeepsThePlaceholdersAndOkOnlyCloses)
{
    // A session created without a file, so there is no format to describe.
    FileSession* empty = engine->createFileSession(true, nullptr, nullptr);
    const int sessions = engine->fileSessionCount();
    FileFormatDialog dialog(nullptr, empty);
    // The label keeps its initial text, and the list of rates stays empty.
    EXPECT_EQ(dialog.m_samplingRate->text(), QStringLiteral("rate"));
    EXPECT_EQ(dialog.m_newSamplingRate->count(), 0);
    // With nothing to choose there can be no change, so accepting closes the dialog without a
    // question or a new window.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(app->newWindows, 0);
    EXPECT_EQ(engine->fileSessionCount(), sessions);
}

} // namespace FilesDialogTests
