// The main window's screenshots: the export window's command, the screenshot key, the captures
// of the main window and of dialogs, and the vowel chart as a capture source.
#include "app/core/MainWindow.h"
#include "app/export/ExportImageDialog.h"
#include "app/export/WindowCapture.h"
#include "app/window/WindowDocks.h"
#include "dialogs/vowelchart/IPAChartView.h"
#include "dialogs/vowelchart/IPAChartViewFrame.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSession.h"
#include "foundation/Log.h"
#include "foundation/NMException.h"
#include "options/ExportOptions.h"
#include "widgets/Prompter.h"
#include "widgets/TopLevelDialogStack.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <vector>

namespace MainWindowScreenshotsDetail {

// The engine when a recording with a document view is active.
AppEngine* engineWithDocument()
{
    AppEngine* engine = AppEngine::running();
    if (!engine || !engine->hasActiveFileSession())
        return nullptr;
    FileSession* session = engine->currentFileSession();
    return session && session->mainView() ? engine : nullptr;
}

QString createdText()
{
    return QCoreApplication::translate("MainWindow", "Image Export created the following file:") + QLatin1Char('\n');
}

// Logs a written file as created; anything else is a failure the user is told about, with the
// reason the capture gave.
void reportCapture(QWidget* parent, const WindowCapture& capture, const std::wstring& detail)
{
    if (!capture.savedPath.isEmpty()) {
        logMessage(createdText() + capture.savedPath);
        return;
    }
    QString reason = QString::fromStdWString(detail).trimmed();
    if (reason.startsWith(QStringLiteral("Error: ")))
        reason = reason.mid(7);
    if (reason.isEmpty())
        reason = QCoreApplication::translate("MainWindow", "Nothing could be captured.");
    const QString text = QCoreApplication::translate("MainWindow", "The image could not be exported:\n%1").arg(reason);
    logError(QStringLiteral("Image Export failed: %1").arg(reason));
    prompter().warning(parent, QCoreApplication::translate("MainWindow", "Export Image"), text);
}

} // namespace MainWindowScreenshotsDetail

void MainWindow::OnFileSavescreenshot()
{
    ExportImageDialog::showDialog();
}

QRect MainWindow::windowFrameBounds(QWidget* widget, QRect* copy, QRect* inner)
{
    const QRect frame = widget ? widget->frameGeometry() : QRect();
    if (copy)
        *copy = frame;
    if (inner)
        *inner = QRect();
    return frame;
}

void MainWindow::captureWidgetToImage(QWidget* widget)
{
    using namespace MainWindowScreenshotsDetail;
    AppEngine* engine = engineWithDocument();
    if (!engine || !widget || WindowCapture::isCapturing())
        return;
    const QPointer<QWidget> target(widget);
    try {
        WindowCapture capture(this, engine->imageExportOptions());
        std::wstring message;
        capture.takeScreenshot(engine->imageExportOptions(), true, message, widget);
        reportCapture(target, capture, message);
    } catch (const NMException& error) {
        prompter().warning(target, tr("Export Image"), QString::fromStdWString(error.getMessage()));
    }
    if (target)
        target->setFocus();
}

void MainWindow::captureMainWindowToImage(bool fromScreenshotKey)
{
    using namespace MainWindowScreenshotsDetail;
    AppEngine* engine = engineWithDocument();
    if (!engine || WindowCapture::isCapturing())
        return;
    try {
        FileSession* session = engine->currentFileSession();
        Options::ImageExportOptions& options = engine->imageExportOptions();
        if (!options.isValid() || !options.prepareFolderFor(WindowCapture::exportContextFor(session))) {
            ExportImageDialog::showDialog();
            return;
        }
        WindowCapture capture(this, options);
        std::wstring message;
        capture.takeScreenshot(options, fromScreenshotKey, message);
        reportCapture(this, capture, message);
    } catch (const NMException& error) {
        prompter().warning(this, tr("Error"), QString::fromStdWString(error.getMessage()));
    }
}

bool MainWindow::isScreenshotKey(const QKeyEvent* event) const
{
    if (m_screenshotKey.isEmpty() || !event)
        return false;
    return event->keyCombination() == m_screenshotKey[0];
}

void MainWindow::takeScreenshotByKey()
{
    using namespace MainWindowScreenshotsDetail;
    AppEngine* engine = engineWithDocument();
    if (!engine || WindowCapture::isCapturing())
        return;
    if (!engine->imageExportOptions().isValid()) {
        ExportImageDialog::showDialog();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        captureWidgetToImage(modal);
        return;
    }
    const QList<QDialog*>& tools = TopLevelDialogStack::dialogs();
    if (!tools.isEmpty() && tools.last() && tools.last() == QApplication::activeWindow()) {
        captureWidgetToImage(tools.last());
        return;
    }
    clearVowelChartCaptureMark();
    std::vector<QPointer<QDialog>> faded;
    for (QDialog* dialog : tools) {
        dialog->setWindowOpacity(0.0);
        faded.emplace_back(dialog);
    }
    captureMainWindowToImage(true);
    for (const QPointer<QDialog>& dialog : faded) {
        if (dialog)
            dialog->setWindowOpacity(1.0);
    }
}

void MainWindow::setVowelChartCaptureMark(int value)
{
    m_vowelChartCaptureMark = value;
    if (IPAChartViewFrame* frame = m_docks ? m_docks->vowelChartPanel() : nullptr) {
        if (IPAChartView* chart = frame->view())
            chart->setHighlighted(value == 1);
    }
}

void MainWindow::clearVowelChartCaptureMark()
{
    if (IPAChartViewFrame* frame = m_docks ? m_docks->vowelChartPanel() : nullptr) {
        if (IPAChartView* chart = frame->view())
            chart->setHighlighted(false);
    }
}

QWidget* MainWindow::vowelChartCaptureWidget() const
{
    IPAChartViewFrame* frame = m_docks ? m_docks->vowelChartPanel() : nullptr;
    return frame && frame->isVisible() ? frame->view() : nullptr;
}

QRect MainWindow::vowelChartCaptureRect() const
{
    QWidget* chart = vowelChartCaptureWidget();
    if (!chart || chart->visibleRegion().isEmpty())
        return QRect();
    return QRect(0, 0, chart->width(), chart->height());
}

void MainWindow::connectVowelChartToExportDialog(QDialog* dialog)
{
    auto* exportDialog = qobject_cast<ExportImageDialog*>(dialog);
    IPAChartViewFrame* frame = m_docks ? m_docks->vowelChartPanel() : nullptr;
    if (!exportDialog || !frame)
        return;
    if (IPAChartView* chart = frame->view())
        connect(chart, &IPAChartView::sizeChanged, exportDialog, &ExportImageDialog::updateSizeDisplay);
    connect(frame, &QDockWidget::visibilityChanged, exportDialog, &ExportImageDialog::updateSizeDisplay);
}
