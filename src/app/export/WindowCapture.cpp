#include "app/export/WindowCapture.h"

#include "app/core/MainWindow.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainView.h"
#include "engine/control/session/FileSession.h"
#include "foundation/IO.h"
#include "foundation/Log.h"
#include "foundation/ScreenScale.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options/ExportOptions.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "widgets/CursorManager.h"
#include "widgets/TopLevelDialogStack.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QSaveFile>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace WindowCaptureDetail {

bool capturing = false;

// Marks a capture as running for its lifetime, so that a key pressed again during the nested
// event processing starts no second one.
struct CaptureInProgress
{
    CaptureInProgress() { capturing = true; }
    ~CaptureInProgress() { capturing = false; }
    CaptureInProgress(const CaptureInProgress&) = delete;
    CaptureInProgress& operator=(const CaptureInProgress&) = delete;
};

void processEventsFor(int ms)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::msleep(static_cast<unsigned long>(ms));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The open tool windows leave the screen for the grab of the main window and come back at their
// places afterwards; without a compositor a window of opacity 0 would still be grabbed.
class HiddenToolWindows
{
public:
    explicit HiddenToolWindows(QWidget* target)
    {
        for (QDialog* dialog : TopLevelDialogStack::dialogs()) {
            if (dialog && dialog != target && dialog->isVisible()) {
                hidden.push_back({dialog, dialog->geometry()});
                dialog->hide();
            }
        }
    }
    ~HiddenToolWindows()
    {
        for (const Entry& entry : hidden) {
            if (!entry.dialog)
                continue;
            entry.dialog->show();
            entry.dialog->setGeometry(entry.geometry);
        }
        // The main window was raised for the grab; the tool windows go back above it.
        TopLevelDialogStack::raiseAll();
    }
    HiddenToolWindows(const HiddenToolWindows&) = delete;
    HiddenToolWindows& operator=(const HiddenToolWindows&) = delete;

private:
    struct Entry
    {
        QPointer<QDialog> dialog;
        QRect geometry;
    };
    std::vector<Entry> hidden;
};

bool writeImage(const QImage& image, const QString& path, int quality)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, QFileInfo(path).suffix().toLower().toLatin1());
    writer.setQuality(quality);
    // The image handlers do not report a failed write to the device, and the commit forgets a
    // failed flush of the file's buffer: flush here, so that a full disk is seen and nothing
    // half-written replaces the file.
    if (!writer.write(image) || !file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

constexpr uint32_t kVowelChartBit = 0x20000000u;

// The vowel chart as it goes beside the views, or null when it is not chosen or not shown.
QWidget* chartBeside(MainWindow* window, const Options::ImageExportOptions& options)
{
    QWidget* side = window ? window->vowelChartCaptureWidget() : nullptr;
    const bool shown = side && (options.sourceWindows & kVowelChartBit) && side->isVisible() && !side->size().isEmpty();
    return shown ? side : nullptr;
}

// Marks the chosen panes as the drawing window's highlight; the part of a frame the capture takes,
// empty when it takes none.
QRect chosenPanesRect(MultiOpenGLMdiParentWindow* gl, const Options::ImageExportOptions& options)
{
    FileSession* session = AppEngine::runningActiveSession();
    MainView* view = session ? session->mainView() : nullptr;
    if (!gl || !view)
        return QRect();
    QRect area;
    view->captureArea(static_cast<int>(options.sourceWindows & ~kVowelChartBit), area, true);
    return area.isEmpty() ? QRect() : gl->highlightGrabRect();
}

// The views and the chart side by side, top-aligned.
QSize besideSize(const QSize& views, const QSize& chart)
{
    if (chart.isEmpty())
        return views;
    if (views.isEmpty())
        return chart;
    return QSize(views.width() + chart.width(), std::max(views.height(), chart.height()));
}

} // namespace WindowCaptureDetail

void BackgroundWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    shown = true;
}

WindowCapture::WindowCapture(QWidget* mainWindow, Options::ImageExportOptions& options)
    : window(mainWindow), exportOptions(options)
{
}

ExportFileNames::ExportContext WindowCapture::exportContextFor(FileSession* session)
{
    if (!session)
        return ExportFileNames::ExportContext();
    return ExportFileNames::ExportContext(QString::fromStdWString(session->fileName()),
                                          session->options().defaultRecordingFolder);
}

bool WindowCapture::isCapturing()
{
    return WindowCaptureDetail::capturing;
}

bool WindowCapture::takeScreenshot(Options::ImageExportOptions& options, bool includeCursor, std::wstring& message,
                                   QWidget* target)
{
    using namespace WindowCaptureDetail;
    savedPath.clear();
    if (capturing || !window || !options.isValid())
        return false;
    const CaptureInProgress running;
    const QPointer<QWidget> captured = target ? target : window;
    const WaitCursorGuard waitCursor;
    if (!captured)
        return false;
    QPoint mouse = captured->mapFromGlobal(QCursor::pos());
    QImage image;
    if (captured == window && options.sourceMode == 1)
        image = captureFramebuffer(options);
    else
        image = captureScreen(mouse, captured);
    if (image.isNull()) {
        message += L"\nError: Failed to capture window content";
        return false;
    }
    if (includeCursor && options.captureCursor) {
        ScreenScale& scale = ScreenScale::instance();
        const QSize size(static_cast<int>(scale.scaleX(12.0)), static_cast<int>(scale.scaleY(19.0)));
        const QImage cursor = QImage(QStringLiteral(":/res/WindowsMouseCursor.png"))
                                  .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QRect logical(QPoint(0, 0), image.deviceIndependentSize().toSize());
        if (logical.contains(mouse)) {
            QPainter painter(&image);
            painter.drawImage(mouse, cursor);
        }
    }
    FileSession* session = AppEngine::runningActiveSession();
    if (!session)
        return false;
    QString path = options.filePathFor(exportContextFor(session));
    if (!IO::makeParentFolder(path, true)) {
        message += L"Failed to create target directory.";
        logError(QStringLiteral("Imageexport failed to create dir '%1' or dir is not writeable.").arg(path));
        return false;
    }
    if (options.makeNamesUnique)
        path = IO::uniqueFileName(path);
    message += L"\n";
    if (writeImage(image, path, options.compressionLevel)) {
        message += path.toStdWString();
        savedPath = path;
        AppEngine* engine = AppEngine::running();
        if (engine && engine->options().showExportedFilesInExplorer)
            IO::showInExplorer(path);
    } else {
        message += QCoreApplication::translate("WindowCapture", "Error creating: %1").arg(path).toStdWString();
    }
    return true;
}

QImage WindowCapture::captureScreen(QPoint& mouse, QWidget* target)
{
    using namespace WindowCaptureDetail;
    QWidget* captured = target ? target : window;
    QScreen* screen = captured ? captured->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen || !captured) {
        logError("Could not initialize screen capture.");
        return QImage();
    }
    const double ratio = captured->devicePixelRatioF();
    const QRect bounds = MainWindow::windowFrameBounds(captured);
    mouse.ry() += std::abs(captured->frameGeometry().top() - captured->geometry().top());
    mouse.rx() += std::abs(captured->frameGeometry().left() - captured->geometry().left());

    std::unique_ptr<HiddenToolWindows> toolWindows;
    if (captured == window)
        toolWindows = std::make_unique<HiddenToolWindows>(captured);

    QPointer<BackgroundWidget> backdrop = new BackgroundWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    backdrop->setAttribute(Qt::WA_TranslucentBackground, false);
    backdrop->setAttribute(Qt::WA_NoSystemBackground, false);
    QPalette palette = backdrop->palette();
    palette.setColor(QPalette::Window, Qt::white);
    backdrop->setPalette(palette);
    backdrop->setAutoFillBackground(true);
    backdrop->setGeometry(bounds);
    backdrop->show();
    if (!backdrop->shown) {
        QElapsedTimer timer;
        timer.start();
        while (backdrop && !backdrop->shown && timer.elapsed() < 750) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QThread::msleep(10);
        }
        if (!backdrop || !backdrop->shown)
            logWarning("Background widget show timeout - capture may include artifacts");
    }
    QImage image;
    // The window may have been closed while events were processed.
    QPointer<QWidget> guard(captured);
    if (guard) {
        guard->raise();
        guard->activateWindow();
        processEventsFor(250);
    }
    if (guard) {
        const QPixmap pixmap = screen->grabWindow(0, bounds.x(), bounds.y(), bounds.width(), bounds.height());
        if (!pixmap.isNull()) {
            image = pixmap.toImage();
            image.setDevicePixelRatio(ratio);
        }
    }
    if (backdrop) {
        backdrop->close();
        backdrop->deleteLater();
    }
    return image;
}

QImage WindowCapture::captureFramebuffer(Options::ImageExportOptions& options)
{
    using namespace WindowCaptureDetail;
    auto* mainWindow = qobject_cast<MainWindow*>(window);
    MultiOpenGLMdiParentWindow* gl = mainWindow ? mainWindow->glWindow() : nullptr;
    if (!gl) {
        logError("Could not access OpenGL window for framebuffer capture.");
        return QImage();
    }
    // The chosen panes become the highlight rectangle; the grab takes that rectangle without the
    // highlight, and the highlight is shown afterwards as it was before.
    const bool highlightWasVisible = gl->highlightVisible;
    const bool glEmpty = chosenPanesRect(gl, options).isEmpty();
    QWidget* side = chartBeside(mainWindow, options);
    QImage glImage;
    if (!glEmpty)
        glImage = gl->grabHighlightRect();
    gl->highlightVisible = highlightWasVisible;
    gl->requestUpdate();
    if (!side)
        return glImage;
    QImage sideImage = side->grab().toImage();
    if (glImage.isNull())
        return sideImage;
    glImage.setDevicePixelRatio(1.0);
    sideImage.setDevicePixelRatio(1.0);
    const QSize size = besideSize(glImage.size(), sideImage.size());
    QImage both(size, QImage::Format_RGB32);
    both.setDevicePixelRatio(glImage.devicePixelRatio());
    both.fill(tableQColor(7));
    QPainter painter(&both);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, glImage);
    painter.drawImage(glImage.width(), 0, sideImage);
    return both;
}

QSize WindowCapture::framebufferCaptureSize(QWidget* window, const Options::ImageExportOptions& options)
{
    using namespace WindowCaptureDetail;
    auto* mainWindow = qobject_cast<MainWindow*>(window);
    MultiOpenGLMdiParentWindow* gl = mainWindow ? mainWindow->glWindow() : nullptr;
    if (!gl)
        return QSize();
    const QSize views = chosenPanesRect(gl, options).size();
    QWidget* side = chartBeside(mainWindow, options);
    // A widget's grab has its size in device pixels.
    const QSize chart = side ? side->size() * side->devicePixelRatioF() : QSize();
    return besideSize(views, chart);
}
