#pragma once
// Screenshots of the program: either a grab of the screen area of a window (frame and title bar
// included, with a white backdrop placed behind it) or the document views rendered off-screen,
// optionally with the vowel chart beside them. Draws the mouse cursor when asked, names the file
// from the image export options and writes it. One object per capture, GUI thread only; the
// screen grab processes events while it waits for the window to repaint.

#include "options/ExportOptions.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include <string>

class FileSession;

// The white backdrop of a screen grab; knows when it has been shown.
class BackgroundWidget : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    bool shown = false;

protected:
    void showEvent(QShowEvent* event) override;
};

class WindowCapture
{
public:
    // window: the main window (not owned); exportOptions: the engine's record (not owned).
    WindowCapture(QWidget* window, Options::ImageExportOptions& exportOptions);

    // Captures target (the main window when null) and writes the image. Appends the result to
    // message: the saved path, or the error. True when a save was attempted; false when nothing
    // was saved (names not usable, nothing captured, no recording, no folder). A dialog or tool
    // window is always grabbed from the screen; the main window as the options' source mode says.
    // A call while another capture runs (a nested event loop) does nothing and answers false.
    bool takeScreenshot(Options::ImageExportOptions& options, bool includeCursor, std::wstring& message,
                        QWidget* target = nullptr);
    // The screen area of target's frame; mouse (target coordinates) becomes image coordinates.
    QImage captureScreen(QPoint& mouse, QWidget* target = nullptr);
    // The chosen document views rendered off-screen, with the vowel chart to their right when
    // chosen and visible.
    QImage captureFramebuffer(Options::ImageExportOptions& options);
    // The size captureFramebuffer's picture has for these options, in its pixels; shows the
    // chosen panes' highlight as the capture does. Empty when nothing would be captured.
    static QSize framebufferCaptureSize(QWidget* window, const Options::ImageExportOptions& options);

    // The file the last takeScreenshot wrote; empty when none was written.
    QString savedPath;

    static bool isCapturing();
    // What a screenshot's name is made from: the recording's path, and the default recording
    // folder for a recording without one.
    static ExportFileNames::ExportContext exportContextFor(FileSession* session);

private:
    QWidget* window;
    Options::ImageExportOptions& exportOptions;
};
