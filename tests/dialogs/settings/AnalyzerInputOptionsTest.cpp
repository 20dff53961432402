// The "Analyzer Settings" page at 44100 Hz: the read-outs of its combos and labels, the rules
// between the controls, the apply half a second after the last edit (which re-analyses the open
// recordings), the sampling rate of the current recording, and the analysis profiles, whose
// saves, renames and deletions reach the program with the next apply.
#include "fakes/SettingsFixture.h"

#include "dialogs/settings/AnalyzerInputOptionsDialog.h"
#include "dialogs/settings/OptionsSheet.h"
#include "widgets/AdjustedControls.h"
#include "widgets/NumericEdit.h"
#include "widgets/SaveSchemaDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

namespace AnalyzerInputOptionsTestDetail {

using SettingsFakes::SettingsFixture;

class AnalysesCounter : public AppEngineListener
{
public:
    void onAnalyzersInitialized() override { ++count; }
    int count = 0;
};

class AnalyzerPage : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The settings of the "Singing" profile that the reads-outs below are taken from.
        Options::AnalyzerData& data = options().analyzerData;
        data.setNumPointsPerTransform(8192, true);
        data.setNumPointsPerHDTransform(16384, true);
        data.windowSizeType = 0;
        data.updatesPerSecond = 12;
        data.pitchUpdatesPerSecond = 50;
        sheet = std::make_unique<OptionsSheet>(QStringLiteral("Settings"), nullptr, 3);
        page = sheet->page<AnalyzerInputOptionsDialog>();
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        sheet.reset();
        SettingsFixture::TearDown();
    }

    static QStringList texts(const QComboBox* combo)
    {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i);
        return list;
    }
    int rowOf(const wchar_t* profile) const
    {
        for (int i = 0; i < page->schemeListCombo->count(); ++i)
            if (page->schemeListCombo->itemData(i, SchemaEditorRoles::ProfileName).toString().toStdWString() == profile)
                return i;
        return -1;
    }
    void choose(const wchar_t* profile)
    {
        const int row = rowOf(profile);
        ASSERT_GE(row, 0);
        page->schemeListCombo->setCurrentIndex(row);
        emit page->schemeListCombo->activated(row);
    }

    std::unique_ptr<OptionsSheet> sheet;
    AnalyzerInputOptionsDialog* page = nullptr;
};

TEST_F(AnalyzerPage, ResolutionCombosReadOutTheirFrequencyStepsAndPoints)
{
    const QComboBox* spectrogram = page->m_frequencyResolution;
    ASSERT_EQ(spectrogram->count(), 13);
    EXPECT_EQ(spectrogram->itemText(0), QStringLiteral("172.3 Hz"));
    EXPECT_EQ(spectrogram->itemText(12), QStringLiteral("0.04 Hz")) << "two decimals at or below 1 Hz";
    EXPECT_EQ(spectrogram->itemData(0, Qt::UserRole + 104).toString(), QStringLiteral("256 points"));
    EXPECT_EQ(spectrogram->itemData(12, Qt::UserRole + 104).toString(), QStringLiteral("1048576 points"));
    EXPECT_EQ(spectrogram->currentIndex(), 5);
    EXPECT_EQ(page->m_pointsPerTransform->text(), QStringLiteral("(8192 points per transform)"));
    EXPECT_EQ(page->m_samplingRate->text(), QStringLiteral("44100"));

    // The spectrum offers the sizes below the spectrogram's grey and never highlighted.
    const QComboBox* spectrum = page->m_frequencyResolutionHD;
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(spectrum->itemData(i, Qt::UserRole + 100).toBool(), i < 5) << i;
        EXPECT_EQ(spectrum->itemData(i, Qt::ForegroundRole).isValid(), i < 5) << i;
    }
    EXPECT_EQ(page->m_pointsPerTransformHDCtrl->text(), QStringLiteral("(16384 points per transform)"));
}

TEST_F(AnalyzerPage, TimeWindowReadsOutAsUpdatesMillisecondsOrLongestWindow)
{
    EXPECT_EQ(page->m_samplesPerBufferCtrl->text(), QStringLiteral("12.0 updates / second (83.4 ms, 3676 samples)"));
    EXPECT_DOUBLE_EQ(page->m_updatesPerSecondCtrl->value(), 12);

    page->m_timeResolutionType->setCurrentIndex(1);
    const NumericEditSpinBox* edit = page->m_updatesPerSecondCtrl->spinBox();
    EXPECT_FALSE(page->m_updatesPerSecondCtrl->isHidden());
    EXPECT_DOUBLE_EQ(edit->minimum(), 1);
    EXPECT_DOUBLE_EQ(edit->maximum(), 185.76) << "8192 samples at 44100 Hz";
    EXPECT_DOUBLE_EQ(edit->singleStep(), 0.1);
    EXPECT_NEAR(edit->value(), 83.33, 0.005);

    page->m_timeResolutionType->setCurrentIndex(2);
    EXPECT_TRUE(page->m_updatesPerSecondCtrl->isHidden());
    EXPECT_EQ(page->m_samplesPerBufferCtrl->text(), QStringLiteral("5.4 updates / second (185.8 ms, 8192 samples)"))
        << "the smaller of the two transform sizes";
    EXPECT_TRUE(page->isModified());
}

TEST_F(AnalyzerPage, PitchWindowsFromFiveToTwoHundredHertz)
{
    const QComboBox* pitch = page->m_pitchResolutionCombo;
    ASSERT_EQ(pitch->count(), 6);
    EXPECT_EQ(pitch->itemText(0), QStringLiteral("172.3 Hz min"));
    EXPECT_EQ(pitch->itemText(5), QStringLiteral("5.4 Hz min"));
    EXPECT_EQ(pitch->itemData(0).toInt(), 256);
    EXPECT_EQ(pitch->itemData(5).toInt(), 8192);
    EXPECT_EQ(pitch->itemData(2, Qt::UserRole + 104).toString(), QStringLiteral("1024 samples"));
    EXPECT_EQ(pitch->currentIndex(), 2) << "50 per second: 882 samples, taken up to 1024";
    EXPECT_EQ(page->m_pitchSamplesPerBufferCtrl->text(), QStringLiteral("23.2 ms, 1024 samples"));

    page->m_pitchResolutionCombo->setCurrentIndex(4);
    EXPECT_DOUBLE_EQ(page->m_analyzerData.pitchUpdatesPerSecond, 44100.0 / 4096);
    EXPECT_EQ(page->m_pitchSamplesPerBufferCtrl->text(), QStringLiteral("92.9 ms, 4096 samples"));
}

TEST_F(AnalyzerPage, ControlsKeepTheirRules)
{
    page->m_frequencyResolution->setCurrentIndex(8); // 65536, above the spectrum's 16384
    EXPECT_EQ(page->m_analyzerData.numPointsPerHDTransform, 65536);
    EXPECT_EQ(page->m_frequencyResolutionHD->currentIndex(), 8) << "the spectrum follows";
    page->m_frequencyResolutionHD->setCurrentIndex(2); // below the spectrogram: accepted as it is
    EXPECT_EQ(page->m_analyzerData.numPointsPerHDTransform, 1024);
    EXPECT_EQ(page->m_analyzerData.numPointsPerTransform, 65536);

    page->m_highestFrequency->setValueQuietly(300);
    page->m_lowestFrequency->spinBox()->setValue(500);
    EXPECT_DOUBLE_EQ(page->m_lowestFrequency->value(), 300);
    EXPECT_DOUBLE_EQ(page->m_highestFrequency->value(), 500) << "lowest above highest: the two swap";
}

TEST_F(AnalyzerPage, EditsReachTheEngineHalfASecondLaterAndReanalyseTheRecordings)
{
    ASSERT_NE(openSession(44100, 44100), nullptr);
    AnalysesCounter analyses;
    page->m_frequencyResolution->setCurrentIndex(6);      // 16384
    page->m_windowFunction->setCurrentIndex(3);            // "Hann"
    page->m_minimumClarity->spinBox()->setValue(40);
    page->m_preferHarmonicFundamental->click();
    EXPECT_EQ(options().analyzerData.numPointsPerTransform, 8192) << "nothing before the timer";
    EXPECT_EQ(analyses.count, 0);

    SettingsFakes::fire(page->applyTimer);
    const Options::AnalyzerData& data = options().analyzerData;
    EXPECT_EQ(data.numPointsPerTransform, 16384);
    EXPECT_EQ(data.windowFunction2, 2u);
    EXPECT_DOUBLE_EQ(data.minimumClarity, 0.4);
    EXPECT_FALSE(data.preferHarmonicFundamental);
    EXPECT_GE(analyses.count, 1) << "the open recording was analysed again";
    EXPECT_FALSE(page->isModified());
    EXPECT_TRUE(engine->isWaiting());
}

TEST_F(AnalyzerPage, TheCurrentRecordingsRateCountsWhenItHasSound)
{
    openEmptySession();
    page->onDeviceOptionsChanged();
    EXPECT_EQ(page->m_samplingRate->text(), QStringLiteral("44100")) << "an empty recording: the device's rate";
    ASSERT_NE(openSession(96000, 9600), nullptr);
    EXPECT_EQ(page->m_samplingRate->text(), QStringLiteral("96000")) << "activating a recording with sound";
    EXPECT_EQ(page->m_pitchResolutionCombo->itemData(0).toInt(), 512);
    EXPECT_EQ(page->m_pitchResolutionCombo->itemData(page->m_pitchResolutionCombo->count() - 1).toInt(), 16384);
}

TEST_F(AnalyzerPage, AChosenProfileReachesTheEngineHalfASecondLater)
{
    choose(L"Speech");
    EXPECT_DOUBLE_EQ(page->m_highestFrequency->value(), 400);
    EXPECT_DOUBLE_EQ(options().analyzerData.highestFrequency, 1400) << "not before the timer";
    SettingsFakes::fire(page->applyTimer);
    EXPECT_DOUBLE_EQ(options().analyzerData.highestFrequency, 400);
    EXPECT_DOUBLE_EQ(options().analyzerData.minimumClarity, 0.85);
    EXPECT_EQ(objects.analyzerProfiles.currentName, L"Speech");
    EXPECT_FALSE(page->m_deleteAction->isEnabled()) << "a factory profile cannot be deleted";

    page->m_highestFrequency->spinBox()->setValue(900);
    page->onReloadProfile();
    EXPECT_DOUBLE_EQ(page->m_highestFrequency->value(), 400) << "reload returns to the stored profile";
}

// Saving, renaming and deleting change only the page's copy of the profile list; each marks the
// page modified, so that the list reaches the program with the next apply even when nothing else
// changed.
TEST_F(AnalyzerPage, ProfileChangesReachTheProgramWithTheNextApply)
{
    auto answer = [this](const QString& name, bool copy) {
        answers.runner = [name, copy](QDialog& dialog) {
            auto& save = dynamic_cast<SaveSchemaDialog&>(dialog);
            save.form().m_schemaName->setText(name);
            if (copy)
                save.form().m_copyAction->click();
            return int(QDialog::Accepted);
        };
    };
    page->m_highestFrequency->spinBox()->setValue(1200);
    SettingsFakes::fire(page->applyTimer);

    answer(QStringLiteral("Choir"), false);
    page->onSaveProfile();
    EXPECT_FALSE(objects.analyzerProfiles.profiles.count(L"Choir"));
    SettingsFakes::fire(page->applyTimer);
    ASSERT_TRUE(objects.analyzerProfiles.profiles.count(L"Choir"));
    EXPECT_DOUBLE_EQ(objects.analyzerProfiles.profiles.at(L"Choir").highestFrequency, 1200);
    EXPECT_EQ(objects.analyzerProfiles.currentName, L"Choir");
    EXPECT_TRUE(page->m_deleteAction->isEnabled());

    answer(QStringLiteral("Chamber Choir"), false);
    page->onRenameOrCopyProfile();
    SettingsFakes::fire(page->applyTimer);
    EXPECT_FALSE(objects.analyzerProfiles.profiles.count(L"Choir"));
    EXPECT_TRUE(objects.analyzerProfiles.profiles.count(L"Chamber Choir"));

    answers.answerYes = false;
    page->onDeleteProfile();
    EXPECT_EQ(answers.questions.back(), QStringLiteral("Confirm Deletion|Delete 'Chamber Choir'?"));
    EXPECT_FALSE(page->applyTimer.isActive()) << "declined: nothing happened";
    answers.answerYes = true;
    page->onDeleteProfile();
    SettingsFakes::fire(page->applyTimer);
    EXPECT_FALSE(objects.analyzerProfiles.profiles.count(L"Chamber Choir"));
    EXPECT_FALSE(objects.analyzerProfiles.currentName.empty());

    choose(L"Singing");
    const size_t questions = answers.questions.size();
    page->onDeleteProfile();
    EXPECT_EQ(answers.questions.size(), questions) << "a factory profile is not offered for deletion";
    EXPECT_TRUE(objects.analyzerProfiles.profiles.count(L"Singing"));
}

} // namespace AnalyzerInputOptionsTestDetail
