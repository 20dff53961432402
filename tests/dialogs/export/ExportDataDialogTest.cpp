// The data export window over a real recording: what it stores in the engine's record and when,
// the names of the files an export would write, its refusals, and an export through the real
// processor.
#include "../files/fakes/FilesDialogFixture.h"

#include "dialogs/export/ExportDataDialog.h"
#include "engine/control/facade/AppEngine.h"
#include "export/data/ExportDataProcessor.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ExportOptions.h"
#include "options-gui/HotkeyTable.h"
#include "widgets/SettingsCheckBox.h"
#include "widgets/SmallButtons.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace ExportDataDialogTests {

using Options::ExportDataOptions;

class ExportDataDialogTest : public FilesDialogTests::FilesDialogFixture
{
protected:
    void SetUp() override
    {
        FilesDialogFixture::SetUp();
        QSettings().remove(QStringLiteral("ExportDataDialog"));
        QSettings().remove(QStringLiteral("exportDataOutputFolder"));
        engine->options().showExportedFilesInExplorer = false;
        session = openSession(QStringLiteral("take1.wav"), 8000, 1, 16000, 220.0, SF_FORMAT_PCM_16);
        ASSERT_NE(session, nullptr);
        recordingPath = dir.filePath(QStringLiteral("take1.wav"));
        savedHotkey = HotkeyTable::instance().key(12, 0);
        AppEngine::setDataExportRunner([](const ExportDataOptions& o, FileSession& s) {
            ExportDataProcessor processor(o, &s);
            processor.setShowInFileManager(false);
            processor.run();
        });
    }

    void TearDown() override
    {
        delete dialog.data();
        AppEngine::setDataExportRunner(nullptr);
        HotkeyTable::instance().key(12, 0) = savedHotkey;
        FilesDialogFixture::TearDown();
    }

    ExportDataDialog* open()
    {
        dialog = new ExportDataDialog(nullptr);
        dialog->m_keepDialogOpen->setChecked(true);
        return dialog.data();
    }

    static QListWidgetItem* itemWithBit(QListWidget* list, int bit)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == bit)
                return list->item(i);
        return nullptr;
    }

    static void click(QListWidget* list, int bit)
    {
        QListWidgetItem* item = itemWithBit(list, bit);
        ASSERT_NE(item, nullptr);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        emit list->itemClicked(item);
    }

    FileSession* session = nullptr;
    QString recordingPath;
    QKeySequence savedHotkey;
    QPointer<ExportDataDialog> dialog;
};

TEST_F(ExportDataDialogTest, OnlyTheCurrentTabsContentCountsAndARefusedExportStoresNothing)
{
    ExportDataDialog* d = open();
    for (QListWidget* list : {d->m_exportLongTermContentList, d->m_exportShortTermContentList})
        for (int i = 0; i < list->count(); ++i)
            EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked) << list->item(i)->text().toStdString();

    d->m_exportNowButton->click();
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_EQ(prompts.warnings.last(), QStringLiteral("Error|Please select some content to be exported."));

    click(d->m_exportLongTermContentList, ExportDataOptions::LongTermPitch);
    EXPECT_EQ(d->dialogOptions().longTermContent, ExportDataOptions::LongTermPitch);
    d->m_exportContentWidget->setCurrentIndex(1);
    d->m_exportNowButton->click();
    ASSERT_EQ(prompts.warnings.size(), 2);
    EXPECT_EQ(prompts.warnings.last(), QStringLiteral("Error|Please select some content to be exported."));
    EXPECT_EQ(engine->exportDataOptions().longTermContent, 0);
    EXPECT_TRUE(engine->exportDataOptions().useLongTermContent);
    EXPECT_FALSE(QFile::exists(recordingPath + QStringLiteral(".xlsx")));
}

TEST_F(ExportDataDialogTest, ListsShowTheStoredBitsAndAClickDropsBitsNoItemOffers)
{
    engine->options().windowLayout.windowVisibility &=
        ~uint32_t(Options::WindowLayout::ShortTermAudioBit | Options::WindowLayout::ShortTermEggBit |
                  Options::WindowLayout::EggHistoryBit);
    engine->exportDataOptions().shortTermContent = ExportDataOptions::ShortTermEgg | ExportDataOptions::ShortTermLtas;
    engine->exportDataOptions().longTermContent = ExportDataOptions::LongTermVibrato | 0x100;
    ExportDataDialog* d = open();
    EXPECT_EQ(itemWithBit(d->m_exportShortTermContentList, ExportDataOptions::ShortTermEgg), nullptr);
    ASSERT_NE(itemWithBit(d->m_exportShortTermContentList, ExportDataOptions::ShortTermLtas), nullptr);
    EXPECT_EQ(itemWithBit(d->m_exportShortTermContentList, ExportDataOptions::ShortTermLtas)->checkState(),
              Qt::Checked);
    EXPECT_EQ(itemWithBit(d->m_exportLongTermContentList, ExportDataOptions::LongTermVibrato)->checkState(),
              Qt::Checked);
    EXPECT_TRUE(d->m_exportShortTermContentList->item(0)->toolTip().startsWith(
        QStringLiteral("<span>Export the current results shown in the Statistics Panel.")));

    click(d->m_exportShortTermContentList, ExportDataOptions::ShortTermSpectrum);
    EXPECT_EQ(d->dialogOptions().shortTermContent, ExportDataOptions::ShortTermLtas | ExportDataOptions::ShortTermSpectrum);
    EXPECT_EQ(d->dialogOptions().longTermContent, ExportDataOptions::LongTermVibrato);
    // The engine's record changes only when the dialog stores its copy.
    EXPECT_EQ(engine->exportDataOptions().longTermContent, ExportDataOptions::LongTermVibrato | 0x100);

    emit d->m_checkLongTermAll->clicked();
    EXPECT_EQ(d->dialogOptions().longTermContent, ExportDataOptions::LongTermPitch |
                                                      ExportDataOptions::LongTermMeanPitch |
                                                      ExportDataOptions::LongTermVibrato);
    emit d->m_checkShortTermNone->clicked();
    EXPECT_EQ(d->dialogOptions().shortTermContent, 0);

    engine->options().windowLayout.windowVisibility |= Options::WindowLayout::EggHistoryBit;
    d->onOptionsChanged();
    EXPECT_NE(itemWithBit(d->m_exportShortTermContentList, ExportDataOptions::ShortTermEgg), nullptr);
}

// A recording without a statistics panel, an average spectrum or a smoothed curve: those items
// are greyed out with the reason in their tip (their choice kept); the others stay available.
TEST_F(ExportDataDialogTest, ShortTermItemsWithoutDataAreGreyedOutWithTheReason)
{
    engine->exportDataOptions().shortTermContent = ExportDataOptions::ShortTermLtas;
    ExportDataDialog* d = open();
    for (const int bit : {int(ExportDataOptions::ShortTermStatistics), int(ExportDataOptions::ShortTermLtas),
                          int(ExportDataOptions::ShortTermMarkerSpectra), int(ExportDataOptions::ShortTermSmoothedSpectra)}) {
        SCOPED_TRACE(bit);
        const QListWidgetItem* item = itemWithBit(d->m_exportShortTermContentList, bit);
        ASSERT_NE(item, nullptr);
        const QString reason = ExportDataProcessor::missingShortTermData(bit, session, nullptr);
        ASSERT_FALSE(reason.isEmpty());
        EXPECT_FALSE(item->flags() & Qt::ItemIsEnabled);
        EXPECT_TRUE(item->toolTip().contains(reason)) << item->toolTip().toStdString();
    }
    EXPECT_EQ(itemWithBit(d->m_exportShortTermContentList, ExportDataOptions::ShortTermLtas)->checkState(), Qt::Checked);
    for (const int bit : {int(ExportDataOptions::ShortTermSpectrum), int(ExportDataOptions::ShortTermMarkerList)}) {
        const QListWidgetItem* item = itemWithBit(d->m_exportShortTermContentList, bit);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->flags() & Qt::ItemIsEnabled) << bit;
        EXPECT_TRUE(ExportDataProcessor::missingShortTermData(bit, session, nullptr).isEmpty()) << bit;
    }

    // "all" ticks only what can be exported; the kept choice stays as it was.
    emit d->m_checkShortTermAll->clicked();
    QListWidget* list = d->m_exportShortTermContentList;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        const int bit = item->data(Qt::UserRole).toInt();
        SCOPED_TRACE(item->text().toStdString());
        const bool enabled = item->flags() & Qt::ItemIsEnabled;
        const bool kept = bit == ExportDataOptions::ShortTermLtas;
        EXPECT_EQ(item->checkState(), enabled || kept ? Qt::Checked : Qt::Unchecked);
        EXPECT_EQ((d->dialogOptions().shortTermContent & bit) != 0, enabled || kept);
    }
}

TEST_F(ExportDataDialogTest, FileLabelsNameTheFilesTheExportWrites)
{
    engine->exportDataOptions().longTermRange = 2;
    engine->exportDataOptions().saveAudio = false;
    ExportDataDialog* d = open();
    EXPECT_TRUE(d->m_radioEntireRecording->isChecked());
    // The folder and name fields are where the export writes; the label adds what the range and
    // the counter add.
    EXPECT_EQ(d->m_outputFolderControl->currentText(), QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(d->m_fileNameCtrl->text(), QStringLiteral("take1.wav.xlsx"));
    EXPECT_EQ(d->m_fileNameCtrl->selectedText(), QStringLiteral("take1.wav"));
    EXPECT_EQ(d->m_sheetFileLabel->text(), QStringLiteral("take1.wav.xlsx"));
    EXPECT_EQ(d->m_audioFileLabel->text(), QStringLiteral("don't export audio"));
    EXPECT_TRUE(d->m_audioFileLabel->font().italic());

    d->m_saveAudio->click();
    EXPECT_EQ(d->m_audioFileLabel->text(), QStringLiteral("take1.wav.wav"));
    EXPECT_FALSE(d->m_audioFileLabel->font().italic());
    // Short-term content is taken at the cursor: no sound is promised.
    d->m_exportContentWidget->setCurrentIndex(1);
    EXPECT_EQ(d->m_audioFileLabel->text(), QStringLiteral("no audio at one time position"));
    EXPECT_TRUE(d->m_audioFileLabel->font().italic());
    d->m_exportContentWidget->setCurrentIndex(0);
    EXPECT_EQ(d->m_audioFileLabel->text(), QStringLiteral("take1.wav.wav"));

    // Names are unique already in the labels.
    QFile existing(recordingPath + QStringLiteral(".xlsx"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    d->m_radioVisibleRange->click();
    d->m_radioEntireRecording->click();
    EXPECT_EQ(d->m_sheetFileLabel->text(), QStringLiteral("take1.wav_1.xlsx"));

    // A selection puts its times into the name.
    session->setSelection(FrameRange(8000, 12000));
    d->onCursorOrSelectionChanged(session);
    EXPECT_TRUE(d->m_radioSelectedRange->isEnabled());
    d->m_radioSelectedRange->click();
    EXPECT_EQ(d->dialogOptions().longTermRange, 0);
    EXPECT_TRUE(d->m_sheetFileLabel->text().startsWith(QStringLiteral("take1.wav-1.000-1.500")))
        << d->m_sheetFileLabel->text().toStdString();
}

TEST_F(ExportDataDialogTest, AnEmptySelectionDisablesItsRangeAndShowsTheVisibleOne)
{
    engine->exportDataOptions().longTermRange = 0;
    session->setSelection(FrameRange(0, 0));
    ExportDataDialog* d = open();
    EXPECT_EQ(d->m_selectedRangeLabel->text(), QStringLiteral("empty"));
    EXPECT_TRUE(d->m_selectedRangeLabel->font().italic());
    EXPECT_FALSE(d->m_radioSelectedRange->isEnabled());
    EXPECT_TRUE(d->m_radioVisibleRange->isChecked());
    EXPECT_EQ(d->dialogOptions().longTermRange, 0);
    EXPECT_FALSE(d->m_entireRangeLabel->text().isEmpty());
}

TEST_F(ExportDataDialogTest, ExportNowStoresTheRecordAndWritesTheWorkbook)
{
    ExportDataDialog* d = open();
    d->m_exportContentWidget->setCurrentIndex(1);
    click(d->m_exportShortTermContentList, ExportDataOptions::ShortTermMarkerList);
    d->m_openDestFolder->setChecked(false);
    session->setCursor(8000);
    d->onCursorOrSelectionChanged(session);
    const QString expected = d->m_sheetFileLabel->text();
    EXPECT_EQ(expected, QStringLiteral("take1.wav-1.000.xlsx"));

    d->m_exportNowButton->click();
    EXPECT_TRUE(prompts.warnings.isEmpty()) << prompts.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(expected)));
    const ExportDataOptions& stored = engine->exportDataOptions();
    EXPECT_FALSE(stored.useLongTermContent);
    EXPECT_EQ(stored.shortTermContent, ExportDataOptions::ShortTermMarkerList);
    EXPECT_FALSE(engine->options().showExportedFilesInExplorer);
    EXPECT_EQ(QSettings().value(QStringLiteral("exportDataOutputFolder")).toStringList().value(0),
              QDir::toNativeSeparators(dir.path()));
    // "keep dialog open" keeps it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog.isNull());

    // Without it the export closes and destroys the dialog.
    d->m_keepDialogOpen->setChecked(false);
    d->show();
    d->m_exportNowButton->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(ExportDataDialog::instance, nullptr);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("take1.wav-1.000_1.xlsx"))));
}

TEST_F(ExportDataDialogTest, TheHotkeyButtonNeedsTheExportDataHotkey)
{
    HotkeyTable::instance().key(12, 0) = QKeySequence();
    ExportDataDialog* d = open();
    EXPECT_EQ(d->m_exportWithHotkeyButton->text(), QStringLiteral("Export with Hotkey (none)"));
    click(d->m_exportLongTermContentList, ExportDataOptions::LongTermPitch);
    d->m_exportWithHotkeyButton->click();
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings[0].startsWith(QStringLiteral("No Hotkey set|")));
    EXPECT_EQ(engine->exportDataOptions().longTermContent, 0);

    HotkeyTable::instance().key(12, 0) = QKeySequence(QStringLiteral("F9"));
    d->m_exportWithHotkeyButton->click();
    ASSERT_EQ(prompts.infos.size(), 1);
    EXPECT_EQ(prompts.infos[0], QStringLiteral("Export Data|Your settings have been saved.\nYou can now press (F9) "
                                               "whenever you want to save a new data point."));
    EXPECT_EQ(engine->exportDataOptions().longTermContent, ExportDataOptions::LongTermPitch);
    EXPECT_TRUE(engine->exportDataOptions().isValid());
    EXPECT_EQ(prompts.warnings.size(), 1);
}

TEST_F(ExportDataDialogTest, ASecondRequestRaisesTheOpenDialogAndClosingStoresTheCopy)
{
    ExportDataDialog::showExportDataDialog(nullptr);
    dialog = ExportDataDialog::instance;
    ASSERT_FALSE(dialog.isNull());
    dialog->showMinimized();
    ExportDataDialog::showExportDataDialog(nullptr);
    EXPECT_EQ(ExportDataDialog::instance, dialog.data());
    EXPECT_FALSE(dialog->isMinimized());

    click(dialog->m_exportLongTermContentList, ExportDataOptions::LongTermMeanPitch);
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(engine->exportDataOptions().longTermContent, ExportDataOptions::LongTermMeanPitch);
}

} // namespace ExportDataDialogTests
