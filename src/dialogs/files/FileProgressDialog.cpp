/*
 * Shows how far a running file operation has come and carries the user's wish to cancel back to
 * it. The constructor shapes the window by kind, setFileName writes the header, start sets the
 * status, and progress turns percentages into a time-left estimate that updateLabel shows below
 * the header. Operation and window share one thread, so a Cancel click is noticed only while
 * events are processed; it sets m_cancelled, which progress reports as false. The two free
 * functions at the end wrap a session's open and save in the order this needs.
 */
#include "dialogs/files/FileProgressDialog.h"

#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionBusyGuard.h"
#include "foundation/ScreenScale.h"
#include "foundation/StringTable.h"
#include "widgets/CursorManager.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>

#include <climits>
#include <cmath>
#include <cwchar>

namespace FileProgressDialogDetail {

constexpr int kOpeningFileId = 210;
constexpr int kSavingFileId = 209;

// The time templates are printf templates with one %i, or two when withSecond is set; the
// formatted text is limited to 120 wide characters like the buffer it was written into.
QString formatTime(const std::wstring& pattern, int first, int second, bool withSecond)
{
    // swprintf returns a negative count when the text does not fit. Zeroing the last element then
    // keeps fromWCharArray, which reads up to a terminator, inside the buffer.
    wchar_t buffer[120] = {};
    const int n = withSecond ? std::swprintf(buffer, 120, pattern.c_str(), first, second)
                             : std::swprintf(buffer, 120, pattern.c_str(), first);
    if (n < 0)
        buffer[119] = L'\0';
    return QString::fromWCharArray(buffer);
}

void removeCloseButton(QWidget* widget)
{
    // Qt applies single title-bar hints only together with CustomizeWindowHint. setWindowFlags
    // also hides a visible widget, so call this before the window is first shown, as the
    // constructor does.
    widget->setWindowFlags((widget->windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
}

} // namespace FileProgressDialogDetail

FileProgressDialog::FileProgressDialog(int kind, QWidget* parent, bool allowCancel) : QProgressDialog(parent), m_kind(kind)
{
    using namespace FileProgressDialogDetail;
    m_timer.start();
    setMinimumDuration(500);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // With Qt's defaults for these two, reaching 100 % would reset and hide the window. Here
    // finish ends it, so one dialog can run through several steps.
    setAutoClose(false);
    setAutoReset(false);
    switch (kind) {
    case OpenFile:
        m_action = uiString(kOpeningFileId);
        break;
    case SaveFile:
        if (!allowCancel) {
            setCancelButton(nullptr);
            removeCloseButton(this);
        }
        m_action = uiString(kSavingFileId);
        break;
    case EditFile:
        removeCloseButton(this);
        setAttribute(Qt::WA_DeleteOnClose);
        break;
    case OpenWebLink:
        m_action = tr("Open web link");
        setMinimumDuration(0);
        QTimer::singleShot(0, this, &QWidget::show);
        break;
    default:
        break;
    }
    setWindowTitle(QStringLiteral("Quorindel"));
    m_secondsTemplate = tr("%i seconds").toStdWString();
    m_minutesTemplate = tr("%i:%02i minutes").toStdWString();
    setWindowModality(Qt::WindowModal);
    // Two limits of 0 make the bar a busy indicator without percentages; the first updateLabel
    // call switches it to 0 to 100.
    if (kind == OpenWebLink)
        setRange(0, 0);
    else
        setRange(0, 100);

    auto* label = new QLabel(this);
    label->setTextFormat(Qt::RichText);
    setLabel(label);
    m_label = label;
    m_label->setText(m_header);
    const int headerWidth = QFontMetrics(m_label->font()).horizontalAdvance(m_header) + 50;
    if (headerWidth > width())
        resize(headerWidth, height());

    connect(this, &QProgressDialog::canceled, this, [this] { m_cancelled = true; });
    QTimer::singleShot(1000, this, [this] { forceShow(); });
}

FileProgressDialog::~FileProgressDialog() = default;

void FileProgressDialog::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

double FileProgressDialog::now() const
{
    if (m_clock)
        return m_clock();
    return static_cast<double>(m_timer.nsecsElapsed()) * 1e-6;
}

void FileProgressDialog::processPendingEvents()
{
    QCoreApplication::processEvents();
}

QString FileProgressDialog::labelText() const
{
    return m_label ? m_label->text() : QString();
}

void FileProgressDialog::startClock()
{
    // m_lastUpdate counts from m_stepStart, so the two are reset together. A cancel survives this;
    // start and resetCancel clear it.
    m_stepStart = now();
    m_lastUpdate = 0.0;
    m_lastPercent = 0;
}

void FileProgressDialog::start(const QString& text, bool showNow)
{
    m_status = text;
    m_cancelled = false;
    startClock();
    if (showNow)
        updateLabel(0, -1);
}

void FileProgressDialog::startWithStringId(unsigned id)
{
    WaveViewLoadListener* self = this;
    self->start(uiString(id), false);
}

// Answers whether the operation may go on, also when the report itself is skipped. Events are
// processed before the final return, so a Cancel click still waiting in the queue already counts
// in that answer.
bool FileProgressDialog::progress(double percent)
{
    const double e = now() - m_stepStart;
    // e is the step's age in milliseconds. Of reports at 900, 1000, 1100 and 1250 ms with changing
    // percentages, the first is too early, the second updates, the third follows too closely and
    // the fourth updates again.
    if (e - m_lastUpdate < 250.0 || e < 1000.0 || !std::isfinite(percent))
        return !m_cancelled;
    const long p = std::lround(percent);
    if (p == m_lastPercent)
        return !m_cancelled;
    m_lastPercent = static_cast<int>(p);
    m_lastUpdate = e;
    // The estimate only for a positive share done: at 0 % there is nothing to extrapolate from.
    if (percent > 0.0) {
        // Assumes the rest runs at the average speed so far: 25 % after 2000 ms gives 2000 / 25 *
        // 75 / 1000 = 6 seconds. A percentage above 100 would turn negative and becomes 0; the
        // upper bound keeps the conversion to int in range.
        const double secondsLeft = std::max(0.0, std::min(e / percent * (100.0 - percent) / 1000.0, double(INT_MAX / 2)));
        updateLabel(m_lastPercent, static_cast<int>(std::lround(secondsLeft)));
    }
    processPendingEvents();
    return !m_cancelled;
}

void FileProgressDialog::finish(bool success)
{
    if (success)
        accept();
    else
        reject();
}

void FileProgressDialog::setStatusText(const QString& text, bool apply)
{
    m_status = text;
    if (apply && m_label)
        m_label->setText(m_header + m_status);
}

void FileProgressDialog::setFileName(const QString& path)
{
    if (!m_label)
        return;
    const int limit = ScreenScale::instance().scaleXRounded(250);
    const QFontMetrics metrics(m_label->font());
    QString shown = path;
    if (metrics.horizontalAdvance(shown) > limit) {
        shown = QFileInfo(path).fileName();
        if (metrics.horizontalAdvance(shown) > limit)
            shown = metrics.elidedText(shown, Qt::ElideMiddle, limit);
    }
    // The label is rich text: a name with markup characters must show as it is.
    m_header = m_action + QStringLiteral(" <b>%1</b><br/>").arg(shown.toHtmlEscaped());
    m_label->setText(m_header + m_status);
    processPendingEvents();
    // Raises the minimum to the current width and never lowers it, so a shorter name later does
    // not let the window shrink.
    if (minimumWidth() < width())
        setMinimumWidth(width());
}

void FileProgressDialog::updateLabel(int percent, int secondsLeft)
{
    using namespace FileProgressDialogDetail;
    QString extra;
    if (secondsLeft == -1) {
        extra = m_status;
    } else {
        // 125 seconds split into 2 and 5 and read "2:05 minutes" with the untranslated template;
        // 59 still reads "59 seconds".
        const QString time = secondsLeft > 59 ? formatTime(m_minutesTemplate, secondsLeft / 60, secondsLeft % 60, true)
                                              : formatTime(m_secondsTemplate, secondsLeft, 0, false);
        extra = m_status + QLatin1Char(' ') + tr("(%1 left)").arg(time);
    }
    if (m_label) {
        const int needed = QFontMetrics(m_label->font()).horizontalAdvance(extra) + 50;
        if (m_header.size() < extra.size() && needed > width())
            resize(needed, height());
        m_label->setText(m_header + extra);
    }
    setRange(0, 100);
    setValue(percent);
}

bool openFileWithProgress(FileProgressDialog& dialog, FileSession& session, const QString& path)
{
    // Must exist before events are processed, as these could close the session. Declared first, it
    // is released last, after the wait cursor.
    const FileSessionBusyGuard busy(&session);
    dialog.setFileName(path);
    QCoreApplication::processEvents();
    dialog.startClock();
    const WaitCursorGuard wait;
    return session.openFile(path.toStdWString(), &dialog);
}

bool saveFileWithProgress(FileProgressDialog& dialog, FileSession& session, const QString& path)
{
    const FileSessionBusyGuard busy(&session);
    dialog.setFileName(path);
    QCoreApplication::processEvents();
    dialog.startClock();
    const WaitCursorGuard wait;
    return session.saveAs(path.toStdWString(), &dialog, true);
}
