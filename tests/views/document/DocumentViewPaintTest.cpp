// A generated recording opened into a window session and shown by a document view controller on
// the main OpenGL window, read back: the waveform and the time ruler's overview show their
// content, and dragging the border above the ruler gives it the pixels it gained.
#include "DocumentFixture.h"

#include "Engine/storage/FileManager.h"
#include "render/MdiPaneManager.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/document/DocumentMainWindow.h"
#include "views/document/FileSessionViewAdapter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointingDevice>

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace DocumentTest {

constexpr int kRate = 16000;
constexpr int kFrames = 3 * kRate;
constexpr double kTone = 1000.0;

bool writeTone(const QString& path)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> samples(kFrames);
    for (int i = 0; i < kFrames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<short>(12000.0 * std::sin(2.0 * M_PI * kTone * i / kRate));
    const sf_count_t written = sf_writef_short(file, samples.data(), kFrames);
    sf_close(file);
    return written == kFrames;
}

// The one document's session as the main OpenGL window asks for it.
class OneDocument final : public render::FileSessionManagerBase
{
public:
    void activateFileSessionByNumber(int) override {}
    int fileSessionCount() const override { return session ? 1 : 0; }
    render::FileSession* fileSessionByNumber(int number) const override
    {
        return session && number == session->windowNumber() ? session : nullptr;
    }
    render::FileSession* fileSessionAt(int index) const override { return index == 0 ? session : nullptr; }
    bool hasCurrentFileSession() const override { return session != nullptr; }
    render::FileSession* currentFileSession() const override { return session; }
    render::FileSession* session = nullptr;
};

class GLMainWindow final : public DocumentMainWindow
{
public:
    explicit GLMainWindow(MultiOpenGLMdiParentWindow* window) : window(window) {}
    MultiOpenGLMdiParentWindow* glWindow() override { return window; }
    QWidget* mainWidget() override { return nullptr; }
    bool activatePane(int) override { return true; }
    void refreshActiveDocument() override {}
    void updateActions() override { ++updatePasses; }
    void refreshDocumentState() override {}
    void startDeferredUpdateTimer() override {}
    void startFollowUpTimer() override {}
    void pitchCacheUpdateStarted() override {}
    void pitchCacheUpdateFinished() override {}
    void activateDocumentAt(const QPoint&) override {}
    QRect dockedPanelsRect() override { return QRect(); }

    MultiOpenGLMdiParentWindow* window;
    int updatePasses = 0;
};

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

// The most frequent colour of a rectangle: the pane's background.
QRgb backgroundOf(const QImage& image, const GridRect& r)
{
    std::map<QRgb, int> counts;
    for (int y = r.top; y < r.bottom; y += 2)
        for (int x = r.left; x < r.right; x += 2)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            best = colour;
            most = count;
        }
    return best;
}

bool differs(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 24;
}

// Share of the pixels of a rectangle that differ from the pane's background.
double contentShare(const QImage& image, const GridRect& r)
{
    const QRgb background = backgroundOf(image, r);
    int differing = 0, total = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            ++total;
            differing += differs(image.pixel(x, y), background) ? 1 : 0;
        }
    return total ? double(differing) / total : 0.0;
}

using DocumentViewPaintTest = DocumentFixture;

TEST_F(DocumentViewPaintTest, OpenedRecordingShowsWaveformAndRulerAndABorderDragMovesThem)
{
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeTone(path));
    options().analyzerDisplayMode = 3;
    options().windowLayout.windowVisibility = 0x8 | 0x80;
    options().windowLayout.spectrogramFrequencyVertical = true;
    options().windowLayout.spectrumFrequencyVertical = true;
    options().windowLayout.timeRulerOnTop = false;

    OneDocument sessions;
    MdiPaneManager manager(&sessions);
    MultiOpenGLMdiParentWindow window(&manager);
    GLMainWindow mainWindow(&window);
    InstalledMainWindow installed(&mainWindow);
    // The controller goes before the window its panes draw on.
    struct DropView
    {
        BrisantoGraphView*& view;
        ~DropView()
        {
            delete view;
            view = nullptr;
        }
    } dropView{view};
    window.resize(900, 600);
    window.setPaintingEnabled(true);
    window.show();
    QElapsedTimer clock;
    clock.start();
    while (!window.isExposed() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window.isExposed());

    openDocument(900, 600);
    FileSession* session = view->session();
    ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
    sessions.session = view->viewSession();
    session->setLayoutRect(QRect(0, 0, 900, 600), false, true, 0);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    manager.rebuildFromSessions();
    ASSERT_NE(view->paneHost(), nullptr);
    EXPECT_GT(mainWindow.updatePasses, 0);

    const HitTestGrid& tree = view->layoutTree();
    const GridRect spectrogram = tree.item(PaneIds::PrimaryFrequencyView).rect;
    const GridRect spectrum = tree.item(PaneIds::SecondaryFrequencyView).rect;
    const GridRect wave = tree.item(PaneIds::WaveView).rect;
    const GridRect ruler = tree.item(PaneIds::TimeRuler).rect;
    ASSERT_GT(spectrogram.width(), 100);
    ASSERT_GT(spectrum.width(), 50);
    ASSERT_GT(wave.height(), 20);
    ASSERT_GT(ruler.height(), 20);

    QImage frame;
    for (int round = 0; round < 5; ++round) {
        view->viewSession()->updateViews();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        frame = renderFrame(window);
    }
    ASSERT_EQ(frame.size(), QSize(900, 600));
    if (const char* snapshot = std::getenv("QD_VIEW_SNAPSHOT"))
        frame.save(QString::fromLocal8Bit(snapshot));

    EXPECT_GT(contentShare(frame, wave), 0.05);
    EXPECT_GT(contentShare(frame, ruler), 0.05);

    // Dragging the frame bar above the time ruler 80 pixels up gives the ruler those pixels, and
    // it draws its overview over them.
    const GridRect bar = tree.item(PaneIds::TimelineFrame).rect;
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(at), button, buttons, Qt::NoModifier,
                          QPointingDevice::primaryPointingDevice());
        view->handleEvent(&event);
    };
    mouse(QEvent::MouseButtonPress, QPoint(400, bar.top + 2), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(400, bar.top - 78), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(400, bar.top - 78), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    const GridRect taller = tree.item(PaneIds::TimeRuler).rect;
    EXPECT_GE(taller.height(), ruler.height() + 70);
    frame = renderFrame(window);
    EXPECT_GT(contentShare(frame, taller), 0.05);
    const GridRect gained{taller.left, taller.top, taller.right, ruler.top - 20};
    EXPECT_NE(backgroundOf(frame, gained), backgroundOf(frame, tree.item(PaneIds::PrimaryFrequencyView).rect));
}

} // namespace DocumentTest
