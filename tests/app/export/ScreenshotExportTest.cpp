// Screenshots on the virtual display: the chosen document views as rendered, the whole window
// without its tool windows, the file formats and names, a full disk, the export window's area
// list and hotkey confirmation, the size read-out and the file fields against what is written,
// and the screenshot key.
#include "../core/AppTestSupport.h"

#include "app/export/ExportImageDialog.h"
#include "app/export/WindowCapture.h"
#include "engine/control/session/ViewUpdateHub.h"
#include "foundation/Log.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/ExportOptions.h"
#include "options-gui/HotkeyTable.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/SessionUpdateHub.h"
#include "views/document/EngineViewAdapter.h"
#include "widgets/SettingsCheckBox.h"
#include "widgets/SmallButtons.h"
#include "widgets/TopLevelDialogStack.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>

#include <sndfile.h>

#include <sys/resource.h>
#include <csignal>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace ScreenshotExportTestDetail {

bool writeTone(const QString& path)
{
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> samples(32000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / 16000.0));
    const sf_count_t written = sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
    return written == sf_count_t(samples.size());
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One painted frame of the drawing window, as the screen gets it.
QImage renderFrame(MultiOpenGLMdiParentWindow& window)
{
    QImage frame;
    window.grabTarget = &frame;
    window.update();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &request);
    window.grabTarget = nullptr;
    return frame.convertToFormat(QImage::Format_RGB32);
}

// Mean absolute difference of two equally sized images over the colour channels.
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0.0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

// The hide and show events of a window, in order.
class VisibilityLog : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            events << QStringLiteral("hide");
        else if (event->type() == QEvent::Show)
            events << QStringLiteral("show");
        return QObject::eventFilter(watched, event);
    }
    QStringList events;
};

class ScreenshotExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousProvider = Options::DisplayModeProvider::installed();
        AnalyzerDisplayModes::installProvider();
        registerSessionUpdateHubs();
        db = std::make_unique<MarkerDB>();
        ASSERT_TRUE(db->openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
        engine = std::make_unique<AppEngine>(false, true);
        engine->createImplementation(false, db.get());
        optionsAccess = std::make_unique<AppEngineOptionsAccess>(*engine);
        engine->setMainApp(&mainApp);
        viewEngine = std::make_unique<EngineViewAdapter>(engine.get());
        render::AppEngine::setInstance(viewEngine.get());
        engine->deviceOptions().setRecordingTempFolder(dir.filePath(QStringLiteral("temp/")).toStdWString());
        engine->options().showExportedFilesInExplorer = false;
        window = std::make_unique<MainWindow>();
        mainApp.window = window.get();
        window->initAfterConstruction();
        window->resize(1000, 700);
        window->move(0, 0);
        window->connectActions();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        ASSERT_NE(window->glWindow(), nullptr) << "the virtual display offers OpenGL 3.3";
        window->OnViewHideVowelChart();
        QCoreApplication::processEvents();

        out = dir.filePath(QStringLiteral("shots"));
        ASSERT_TRUE(QDir().mkpath(out));
        Options::ImageExportOptions& o = options();
        o.exportPath = out;
        o.useRecordingFolder = false;
        o.useRecordingFilename = false;
        o.baseName = QStringLiteral("shot.png");
        o.makeNamesUnique = true;
        o.captureCursor = false;
    }

    void TearDown() override
    {
        if (ExportImageDialog* dialog = ExportImageDialog::instance())
            delete dialog;
        HotkeyTable::instance().key(11, 0) = QKeySequence();
        mainApp.window = nullptr;
        window.reset();
        viewEngine.reset();
        optionsAccess.reset();
        engine.reset();
        db.reset();
        Options::DisplayModeProvider::install(previousProvider);
        setViewUpdateHubFactory(nullptr);
    }

    void openTone()
    {
        const QString file = dir.filePath(QStringLiteral("tone.wav"));
        ASSERT_TRUE(writeTone(file));
        ASSERT_TRUE(window->openFile(file, 1, 1));
        ASSERT_TRUE(engine->hasActiveFileSession());
        ASSERT_NE(engine->currentFileSession()->mainView(), nullptr);
        settle(1000);
    }

    Options::ImageExportOptions& options() { return engine->imageExportOptions(); }
    QStringList shots() const { return QDir(out).entryList(QDir::Files, QDir::Name); }

    void trigger(const wchar_t* id)
    {
        QAction* action = window->actionById(commandIndexOf(id));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }

    // Takes a screenshot of the main window as the options say; the message it gives.
    QString capture(bool* attempted = nullptr, QString* saved = nullptr)
    {
        WindowCapture capture(window.get(), options());
        std::wstring message;
        const bool result = capture.takeScreenshot(options(), false, message);
        if (attempted)
            *attempted = result;
        if (saved)
            *saved = capture.savedPath;
        return QString::fromStdWString(message);
    }

    QTemporaryDir dir;
    QString out;
    const Options::DisplayModeProvider* previousProvider = nullptr;
    AppTest::FakePrompter prompts;
    AppTest::QuietMainApp mainApp;
    std::unique_ptr<MarkerDB> db;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<AppEngineOptionsAccess> optionsAccess;
    std::unique_ptr<EngineViewAdapter> viewEngine;
    std::unique_ptr<MainWindow> window;
};

} // namespace ScreenshotExportTestDetail

using ScreenshotExport = ScreenshotExportTestDetail::ScreenshotExport;
namespace Shot = ScreenshotExportTestDetail;

TEST_F(ScreenshotExport, ExportNowOfTheSpectrogramWritesTheChosenPanesAsRendered)
{
    openTone();
    options().baseName = QStringLiteral("views.png");
    trigger(L"ID_FILE_SAVESCREENSHOT");
    QPointer<ExportImageDialog> dialog = ExportImageDialog::instance();
    ASSERT_NE(dialog, nullptr);
    Shot::settle(50);
    dialog->m_checkNoneLabel->clicked();
    QListWidget* list = dialog->m_exportAreasControl;
    QListWidgetItem* spectrogram = list->item(0);
    ASSERT_EQ(spectrogram->text(), QStringLiteral("Spectrogram"));
    spectrogram->setCheckState(Qt::Checked);
    emit list->itemClicked(spectrogram);
    EXPECT_TRUE(dialog->m_exportSelectedViewsControl->isChecked());
    EXPECT_EQ(options().sourceMode, 1);
    EXPECT_EQ(options().sourceWindows, 0x1000000u);

    QRect area;
    engine->currentFileSession()->mainView()->captureArea(0x1000000, area, true);
    ASSERT_FALSE(area.isEmpty());
    EXPECT_EQ(dialog->m_originalSizeControl->text(), QStringLiteral("%1x%2").arg(area.width()).arg(area.height()));

    EXPECT_EQ(dialog->m_imageNameCtrl->text(), QStringLiteral("views.png"));
    EXPECT_EQ(dialog->m_imageNameCtrl->selectedText(), QStringLiteral("views")) << "typing keeps the extension";
    dialog->m_exportNowButton->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "without keep-open the window goes after the export";
    ASSERT_EQ(shots(), QStringList{QStringLiteral("views.png")});
    const QImage written(QDir(out).filePath(QStringLiteral("views.png")));
    ASSERT_FALSE(written.isNull());
    MultiOpenGLMdiParentWindow& gl = *window->glWindow();
    const double ratio = gl.devicePixelRatio;
    EXPECT_EQ(written.size(), QSize(int(area.width() * ratio), int(area.height() * ratio)));

    // The same rectangle of a frame read back from the GL window, highlight off.
    gl.hideHighlightRect();
    const QImage frame = Shot::renderFrame(gl);
    const QRect device(int(gl.highlightRect.x() * ratio), int(gl.highlightRect.y() * ratio), written.width(),
                       written.height());
    const QImage expected = frame.copy(device);
    EXPECT_LT(Shot::meanDifference(written, expected), 2.0);
    // A 440 Hz tone draws a bright band: the picture is not one colour.
    int darkest = 255;
    int brightest = 0;
    for (int y = 0; y < written.height(); ++y) {
        const int v = qGray(written.pixel(written.width() / 2, y));
        darkest = std::min(darkest, v);
        brightest = std::max(brightest, v);
    }
    EXPECT_GT(brightest - darkest, 60);
}

TEST_F(ScreenshotExport, TheAreaListStoresItsBitsAndAnEmptyChoiceIsRefused)
{
    openTone();
    ExportImageDialog::showDialog();
    ExportImageDialog* dialog = ExportImageDialog::instance();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(options().acceptedExtensions,
              (QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("webp")}));

    dialog->m_exportEntireWindowControl->click();
    dialog->m_checkAllLabel->clicked();
    EXPECT_EQ(options().sourceMode, 1);
    EXPECT_EQ(options().sourceWindows, 0x1000000u | 0x2000000u | 0x4000000u | 0x8u | 0x80u | 0x1u | 0x2u |
                                           0x8000000u | 0x4000u | 0x10000u | 0x10000000u | 0x100u | 0x20000000u);
    int checkable = 0;
    for (int i = 0; i < dialog->m_exportAreasControl->count(); ++i)
        checkable += (dialog->m_exportAreasControl->item(i)->flags() & Qt::ItemIsUserCheckable) ? 1 : 0;
    EXPECT_EQ(checkable, 13);

    dialog->m_exportEntireWindowControl->click();
    EXPECT_EQ(options().sourceMode, 0);
    const QRect frame = window->frameGeometry();
    EXPECT_EQ(dialog->m_originalSizeControl->text(), QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height()));

    dialog->m_checkNoneLabel->clicked();
    EXPECT_TRUE(dialog->m_exportSelectedViewsControl->isChecked());
    EXPECT_EQ(options().sourceWindows, 0u);
    EXPECT_EQ(dialog->m_originalSizeControl->text(), QStringLiteral("empty"));
    dialog->m_exportNowButton->click();
    ASSERT_FALSE(prompts.shown.empty());
    EXPECT_EQ(prompts.shown.back().title, QStringLiteral("Error"));
    EXPECT_EQ(prompts.shown.back().text, QStringLiteral("Please select a window area to be exported."));
    EXPECT_TRUE(shots().isEmpty());
    EXPECT_EQ(ExportImageDialog::instance(), dialog);
}

TEST_F(ScreenshotExport, TheWholeWindowIsGrabbedAtItsFrameSizeWithoutTheToolWindows)
{
    openTone();
    options().sourceMode = 0;
    // A tool window over the main window; the grab must happen while it is off the screen.
    QDialog tool(window.get());
    tool.setGeometry(100, 100, 200, 150);
    TopLevelDialogStack::add(&tool);
    tool.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    const QRect toolGeometry = tool.geometry();
    Shot::VisibilityLog log;
    tool.installEventFilter(&log);

    QString saved;
    const QString message = capture(nullptr, &saved);
    TopLevelDialogStack::remove(&tool);
    ASSERT_FALSE(saved.isEmpty()) << message.toStdString();
    const QImage image(saved);
    ASSERT_FALSE(image.isNull());
    const QRect frame = window->frameGeometry();
    EXPECT_EQ(image.size(), frame.size() * window->devicePixelRatioF());
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("hide"), QStringLiteral("show")}));
    EXPECT_TRUE(tool.isVisible());
    EXPECT_EQ(tool.geometry(), toolGeometry);
}

TEST_F(ScreenshotExport, FormatsNamesAndFolders)
{
    openTone();
    options().sourceMode = 1;
    options().sourceWindows = 0x1000000u;
    for (const char* suffix : {"png", "jpg", "webp"}) {
        options().baseName = QStringLiteral("shot.%1").arg(QLatin1String(suffix));
        QString saved;
        capture(nullptr, &saved);
        ASSERT_EQ(saved, QDir(out).filePath(options().baseName)) << suffix;
        QImageReader reader(saved);
        EXPECT_EQ(reader.format(), QByteArray(suffix == QLatin1String("jpg") ? "jpeg" : suffix)) << suffix;
        EXPECT_FALSE(reader.read().isNull()) << suffix;
    }

    // Unique names count on; without them the file is replaced.
    options().baseName = QStringLiteral("shot.png");
    QString saved;
    capture(nullptr, &saved);
    EXPECT_EQ(QFileInfo(saved).fileName(), QStringLiteral("shot_1.png"));
    options().makeNamesUnique = false;
    const QString message = capture(nullptr, &saved);
    EXPECT_EQ(QFileInfo(saved).fileName(), QStringLiteral("shot.png"));
    EXPECT_EQ(message, QStringLiteral("\n") + saved);
    EXPECT_EQ(shots().size(), 4);

    // A missing folder makes the names unusable: nothing is captured or said.
    bool attempted = true;
    options().exportPath = dir.filePath(QStringLiteral("missing"));
    EXPECT_EQ(capture(&attempted), QString());
    EXPECT_FALSE(attempted);
    // A plain file where the folder should be cannot take the image.
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    options().exportPath = plain.fileName();
    EXPECT_EQ(capture(&attempted), QStringLiteral("Failed to create target directory."));
    EXPECT_FALSE(attempted);
    EXPECT_EQ(shots().size(), 4);
}

TEST_F(ScreenshotExport, AFullDiskLeavesNoFileAndSaysSo)
{
    openTone();
    options().sourceMode = 1;
    options().sourceWindows = 0x1000000u;
    options().baseName = QStringLiteral("full.png");
    // A file-size limit stands in for a full disk: writes beyond it fail with EFBIG.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = previous;
    tight.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    bool attempted = false;
    const QString message = capture(&attempted);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(attempted);
    EXPECT_EQ(message, QStringLiteral("\nError creating: %1").arg(QDir(out).filePath(QStringLiteral("full.png"))));
    EXPECT_TRUE(shots().isEmpty()) << shots().join(QLatin1Char(' ')).toStdString() << " size "
                                   << QFileInfo(QDir(out).filePath(QStringLiteral("full.png"))).size();
}

TEST_F(ScreenshotExport, ExportWithHotkeyNeedsTheKeyAndStoresTheCursorChoice)
{
    openTone();
    ExportImageDialog::showDialog();
    ExportImageDialog* dialog = ExportImageDialog::instance();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->m_exportWithHotkeyButton->text().endsWith(QStringLiteral("(none)")));
    dialog->m_exportWithHotkeyButton->click();
    ASSERT_FALSE(prompts.shown.empty());
    EXPECT_EQ(prompts.shown.back().title, QStringLiteral("No Hotkey set"));
    EXPECT_TRUE(shots().isEmpty());

    HotkeyTable::instance().key(11, 0) = QKeySequence(Qt::Key_F9);
    QString label;
    prompts.answerDialog = [&label](QDialog& shown) {
        auto* hotkey = dynamic_cast<ExportHotkeyDialog*>(&shown);
        if (!hotkey)
            return int(QDialog::Rejected);
        label = hotkey->label->text();
        hotkey->m_captureCursorControl->setChecked(true);
        // Closed with Escape: the check box still counts.
        return int(QDialog::Rejected);
    };
    dialog->m_exportWithHotkeyButton->click();
    EXPECT_TRUE(label.contains(QStringLiteral("(F9)"))) << label.toStdString();
    EXPECT_TRUE(options().captureCursor);
    EXPECT_TRUE(shots().isEmpty()) << "the hotkey export only stores the settings";
}

TEST_F(ScreenshotExport, TheScreenshotKeyCapturesWhatTheUserLooksAt)
{
    HotkeyTable::instance().key(11, 0) = QKeySequence(Qt::Key_F9);
    window->applyHotkeys();
    ASSERT_EQ(window->screenshotKey(), QKeySequence(Qt::Key_F9));

    // No document: nothing at all.
    QTest::keyClick(window.get(), Qt::Key_F9);
    EXPECT_TRUE(shots().isEmpty());
    EXPECT_EQ(ExportImageDialog::instance(), nullptr);

    openTone();
    // Names that cannot be used open the export window instead.
    options().exportPath = dir.filePath(QStringLiteral("missing"));
    QTest::keyClick(window.get(), Qt::Key_F9);
    EXPECT_NE(ExportImageDialog::instance(), nullptr);
    EXPECT_TRUE(shots().isEmpty());
    delete ExportImageDialog::instance();
    options().exportPath = out;

    // An open modal dialog is captured instead of the main window.
    QDialog modal(window.get());
    modal.setWindowModality(Qt::ApplicationModal);
    modal.setGeometry(50, 50, 240, 130);
    modal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&modal));
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    QTest::keyClick(&modal, Qt::Key_F9);
    ASSERT_EQ(shots().size(), 1);
    const QImage dialogImage(QDir(out).filePath(shots().first()));
    EXPECT_EQ(dialogImage.size(), modal.frameGeometry().size() * modal.devicePixelRatioF());
    modal.hide();

    // Otherwise the main window; the options say selected views.
    options().sourceMode = 1;
    options().sourceWindows = 0x1000000u;
    QTest::keyClick(window.get(), Qt::Key_F9);
    ASSERT_EQ(shots().size(), 2);
}

// The chosen views are captured even when the render loop has a frame of its own pending; a
// capture that yields nothing is reported as a failure, never logged as a created file.
TEST_F(ScreenshotExport, SelectedViewsAreCapturedAndAFailedCaptureIsReported)
{
    openTone();
    options().sourceMode = 1;
    options().sourceWindows = 0x1000000u;
    options().baseName = QStringLiteral("chosen.png");
    const int savedLevel = Logger::instance().level();
    Logger::instance().setLevel(LogMessage);
    auto restoreLevel = qScopeGuard([savedLevel] { Logger::instance().setLevel(savedLevel); });
    Shot::settle(50);
    // A frame asked for just before the capture, as the running views keep doing.
    window->glWindow()->requestUpdate();
    prompts.shown.clear();
    window->captureImage(false);
    ASSERT_EQ(shots(), QStringList{QStringLiteral("chosen.png")});
    const QImage written(QDir(out).filePath(QStringLiteral("chosen.png")));
    ASSERT_FALSE(written.isNull());
    int darkest = 255;
    int brightest = 0;
    for (int y = 0; y < written.height(); ++y) {
        const int v = qGray(written.pixel(written.width() / 2, y));
        darkest = std::min(darkest, v);
        brightest = std::max(brightest, v);
    }
    EXPECT_GT(brightest - darkest, 60) << "the picture is blank";
    EXPECT_EQ(QString::fromStdWString(Logger::instance().lastText()),
              QStringLiteral("Image Export created the following file:\n") + QDir(out).filePath(QStringLiteral("chosen.png")));
    for (const AppTest::Shown& box : prompts.shown)
        EXPECT_NE(box.kind, QStringLiteral("warning")) << box.text.toStdString();

    // A choice of views none of which is shown captures nothing.
    QFile::remove(QDir(out).filePath(QStringLiteral("chosen.png")));
    options().sourceWindows = 0x4u;
    Logger::instance().write(LogMessage, L"-");
    prompts.shown.clear();
    window->captureImage(false);
    EXPECT_TRUE(shots().isEmpty());
    const QString logged = QString::fromStdWString(Logger::instance().lastText());
    EXPECT_FALSE(logged.contains(QStringLiteral("created"))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("Failed to capture window content"))) << logged.toStdString();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("Export Image"));
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("The image could not be exported:\nFailed to capture window content"));
}

// The size the export window reads out is the size of the picture written, the vowel chart
// beside the panes included, for each choice of panes.
TEST_F(ScreenshotExport, TheSizeReadOutIsTheSizeOfTheWrittenPicture)
{
    openTone();
    window->OnViewVowelchart();
    Shot::settle(200);
    ASSERT_NE(window->vowelChartCaptureWidget(), nullptr) << "the vowel chart is shown";
    trigger(L"ID_FILE_SAVESCREENSHOT");
    QPointer<ExportImageDialog> dialog = ExportImageDialog::instance();
    ASSERT_NE(dialog, nullptr);
    dialog->m_keepDialogOpen->setChecked(true);
    Shot::settle(50);
    const uint32_t chart = 0x20000000u;
    const uint32_t cases[] = {0x1000000u, 0x1000000u | chart, chart, 0x80u | 0x8u, 0x80u | 0x1000000u | 0x4000000u | chart,
                              0x100u | chart};
    QListWidget* list = dialog->m_exportAreasControl;
    for (const uint32_t mask : cases) {
        SCOPED_TRACE(mask);
        ASSERT_FALSE(dialog.isNull());
        dialog->m_checkNoneLabel->clicked();
        QListWidgetItem* last = nullptr;
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            if (item->data(Qt::UserRole).toUInt() & mask) {
                item->setCheckState(Qt::Checked);
                last = item;
            }
        }
        ASSERT_NE(last, nullptr);
        emit list->itemClicked(last);
        ASSERT_EQ(options().sourceWindows, mask);
        const QString shown = dialog->m_originalSizeControl->text();
        dialog->m_exportNowButton->click();
        QCoreApplication::processEvents();
        const QStringList files = shots();
        ASSERT_EQ(files.size(), 1);
        const QImage image(QDir(out).filePath(files.first()));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(shown, QStringLiteral("%1x%2").arg(image.width()).arg(image.height()));
        QFile::remove(QDir(out).filePath(files.first()));
    }
}

// With the recording's folder and name ticked, the fields show the folder and the name the
// capture writes to; with a typed folder, the typed folder and the recording's name.
TEST_F(ScreenshotExport, TheFolderAndNameFieldsShowThePathThatIsWritten)
{
    openTone();
    struct Case
    {
        bool recordingFolder;
        bool recordingName;
    };
    const Case cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recordingFolder << c.recordingName);
        options().useRecordingFolder = c.recordingFolder;
        options().useRecordingFilename = c.recordingName;
        options().baseName = QStringLiteral("typed.png");
        options().makeNamesUnique = false;
        options().sourceMode = 1;
        options().sourceWindows = 0x1000000u;
        trigger(L"ID_FILE_SAVESCREENSHOT");
        QPointer<ExportImageDialog> dialog = ExportImageDialog::instance();
        ASSERT_NE(dialog, nullptr);
        Shot::settle(50);
        const QString shownPath = QDir(QDir::fromNativeSeparators(dialog->m_outputFolderControl->currentText()))
                                      .filePath(dialog->m_imageNameCtrl->text());
        dialog->m_keepDialogOpen->setChecked(false);
        dialog->m_exportNowButton->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QString expected = QDir(c.recordingFolder ? dir.path() : out)
                                     .filePath(c.recordingName ? QStringLiteral("tone.png") : QStringLiteral("typed.png"));
        EXPECT_EQ(QDir::cleanPath(shownPath), QDir::cleanPath(expected));
        EXPECT_TRUE(QFile::exists(expected));
        QFile::remove(expected);
        if (dialog)
            delete dialog;
    }
}
