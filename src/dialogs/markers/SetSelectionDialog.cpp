#include "dialogs/markers/SetSelectionDialog.h"

#include "engine/control/viewmodel/TimeRangeModel.h"
#include "render/DocumentHost.h"
#include "widgets/CursorManager.h"
#include "widgets/UiUtilities.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace SetSelectionDetail {

render::FileSession* currentSession()
{
    render::AppEngine* engine = render::AppEngine::instance();
    return engine ? engine->currentFileSession() : nullptr;
}

TimeRangeModel* currentTimeRange()
{
    render::FileSession* session = currentSession();
    return session ? session->timeRangeModel() : nullptr;
}

std::int32_t toFrame(double seconds, double secondsPerFrame)
{
    return FrameRange::saturatedFrame(std::llround(seconds / secondsPerFrame));
}

} // namespace SetSelectionDetail

void QDateTimeEdit2::focusInEvent(QFocusEvent* event)
{
    const Section section = currentSection();
    QDateTimeEdit::focusInEvent(event);
    setCurrentSection(section);
}

SetSelectionDialog::SetSelectionDialog(QWidget* parent)
    : QDialog(parent)
    , reference(QDate::currentDate(), QTime(0, 0), Qt::UTC)
{
    setupUi();
    m_lengthLabel->setMinimumWidth(m_frequencyLabel->width());
    OnInitDialog();
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::Tool);
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    restoreDialogGeometry(this);
    resize(minimumSizeHint());
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    refreshFromSession();
}

SetSelectionDialog::~SetSelectionDialog()
{
    if (QWidget* owner = parentWidget())
        owner->setFocus();
}

void SetSelectionDialog::setupUi()
{
    setObjectName(QStringLiteral("SetSelectionDialog"));
    resize(286, 141);
    setWindowTitle(tr("Set Selection"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto* gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setVerticalSpacing(10);
    auto makeEdit = [this](const char* name) {
        auto* edit = new QDateTimeEdit2(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setTimeSpec(Qt::UTC);
        edit->setDisplayFormat(QStringLiteral("hh'h'mm'm'ss's'.zzz"));
        return edit;
    };
    auto makeLabel = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    label = makeLabel("label", tr("Start:"));
    m_selStartCtrl = makeEdit("m_selStartCtrl");
    label_2 = makeLabel("label_2", tr("End:"));
    m_selEndCtrl = makeEdit("m_selEndCtrl");
    m_lengthLabel = makeLabel("m_lengthLabel", tr("Length:"));
    m_selLengthCtrl = makeEdit("m_selLengthCtrl");
    m_frequencyLabel = makeLabel("m_frequencyLabel", tr("Frequency:"));
    m_frequency = makeLabel("m_frequency", tr("TextLabel"));
    gridLayout->addWidget(label, 0, 0);
    gridLayout->addWidget(m_selStartCtrl, 0, 1);
    gridLayout->addWidget(label_2, 1, 0);
    gridLayout->addWidget(m_selEndCtrl, 1, 1);
    gridLayout->addWidget(m_lengthLabel, 2, 0);
    gridLayout->addWidget(m_selLengthCtrl, 2, 1);
    gridLayout->addWidget(m_frequencyLabel, 3, 0);
    gridLayout->addWidget(m_frequency, 3, 1);
    verticalLayout->addLayout(gridLayout);
    setTabOrder(m_selStartCtrl, m_selEndCtrl);
    setTabOrder(m_selEndCtrl, m_selLengthCtrl);
}

void SetSelectionDialog::OnInitDialog()
{
    for (QDateTimeEdit* edit : {static_cast<QDateTimeEdit*>(m_selStartCtrl), static_cast<QDateTimeEdit*>(m_selEndCtrl),
                                static_cast<QDateTimeEdit*>(m_selLengthCtrl)})
        edit->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    connect(m_selStartCtrl, &QDateTimeEdit::dateTimeChanged, this, &SetSelectionDialog::OnChangeSelStart);
    connect(m_selEndCtrl, &QDateTimeEdit::dateTimeChanged, this, &SetSelectionDialog::OnChangeSelEnd);
    connect(m_selLengthCtrl, &QDateTimeEdit::dateTimeChanged, this, &SetSelectionDialog::OnChangeSelLength);
}

void SetSelectionDialog::onActiveFileSessionChanged(FileSession*)
{
    refreshFromSession();
}

void SetSelectionDialog::onCursorOrSelectionChanged(FileSession*)
{
    refreshFromSession();
}

double SetSelectionDialog::editSeconds(const QDateTimeEdit* edit) const
{
    return static_cast<double>(reference.msecsTo(edit->dateTime())) / 1000.0;
}

void SetSelectionDialog::setEditSeconds(QDateTimeEdit* edit, double seconds)
{
    edit->setDateTime(reference.addMSecs(std::llround(seconds * 1000.0)));
}

void SetSelectionDialog::refreshFromSession()
{
    if (applying)
        return;
    const QSignalBlocker a(m_selStartCtrl), b(m_selEndCtrl), c(m_selLengthCtrl);
    TimeRangeModel* range = SetSelectionDetail::currentTimeRange();
    if (!range) {
        for (QDateTimeEdit* edit : {static_cast<QDateTimeEdit*>(m_selStartCtrl), static_cast<QDateTimeEdit*>(m_selEndCtrl),
                                    static_cast<QDateTimeEdit*>(m_selLengthCtrl)})
            edit->setDateTime(reference);
        length = 0.0;
        updateLabels();
        return;
    }
    const FrameRange selection = range->markerPair;
    const double spf = range->secondsPerFrame;
    savedSelection[0] = selection.start;
    savedSelection[1] = selection.end;
    const double endSec = selection.end * spf;
    const double startSec = selection.start * spf;
    length = endSec - startSec;
    // An empty selection shows the cursor as its start.
    setEditSeconds(m_selStartCtrl, endSec > startSec ? startSec : std::max(0, range->cursorFrame) * spf);
    setEditSeconds(m_selEndCtrl, endSec);
    setEditSeconds(m_selLengthCtrl, length);
    const QTime shown = m_selStartCtrl->time();
    m_selStartCtrl->setCurrentSection(shown.minute() == 0 ? QDateTimeEdit::SecondSection
                                      : shown.hour() == 0 ? QDateTimeEdit::MinuteSection
                                                          : QDateTimeEdit::HourSection);
    updateLabels();
}

void SetSelectionDialog::updateLabels()
{
    if (length > 0.0 && length <= 1.0) {
        m_lengthLabel->setText(tr("Period:"));
        m_frequency->setText(tr("%1 Hz").arg(1.0 / length, 0, 'f', 3));
        m_frequencyLabel->setVisible(true);
        m_frequency->setVisible(true);
    } else {
        m_lengthLabel->setText(tr("Length:"));
        m_frequencyLabel->setVisible(false);
        m_frequency->setVisible(false);
    }
}

void SetSelectionDialog::OnChangeSelStart()
{
    const double start = editSeconds(m_selStartCtrl);
    double end = editSeconds(m_selEndCtrl);
    const double len = editSeconds(m_selLengthCtrl);
    if (start <= end) {
        const QSignalBlocker block(m_selLengthCtrl);
        setEditSeconds(m_selLengthCtrl, std::abs(end - start));
    } else {
        // An end before the start keeps the length instead of turning it negative.
        end = start + len;
        const QSignalBlocker block(m_selEndCtrl);
        setEditSeconds(m_selEndCtrl, end);
    }
    apply(start, end, true);
}

void SetSelectionDialog::OnChangeSelEnd()
{
    OnChangeSelStart();
}

void SetSelectionDialog::OnChangeSelLength()
{
    const double start = editSeconds(m_selStartCtrl);
    const double end = start + editSeconds(m_selLengthCtrl);
    {
        const QSignalBlocker block(m_selEndCtrl);
        setEditSeconds(m_selEndCtrl, end);
    }
    apply(start, end, true);
}

void SetSelectionDialog::apply(double startSec, double endSec, bool moveCursor)
{
    render::AppEngine* engine = render::AppEngine::instance();
    TimeRangeModel* range = SetSelectionDetail::currentTimeRange();
    if (!engine || !range || range->secondsPerFrame <= 0.0)
        return;
    const std::int32_t startFrame = SetSelectionDetail::toFrame(startSec, range->secondsPerFrame);
    const std::int32_t endFrame = SetSelectionDetail::toFrame(endSec, range->secondsPerFrame);
    length = endSec - startSec;
    updateLabels();
    struct ApplyingGuard
    {
        bool& flag;
        explicit ApplyingGuard(bool& f) : flag(f) { flag = true; }
        ~ApplyingGuard() { flag = false; }
    } guard(applying);
    if (startFrame < endFrame)
        engine->setSelection(FrameRange(startFrame, endFrame), 0, 0, true);
    else
        engine->setCursor(startFrame, true, true); // clears the selection
    if (moveCursor) {
        engine->setCursor(startFrame, false, true);
        engine->notifySelectionDragged(false);
    }
}

void SetSelectionDialog::OnOK()
{
    apply(editSeconds(m_selStartCtrl), editSeconds(m_selEndCtrl), true);
}

void SetSelectionDialog::OnCancel()
{
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->setSelection(FrameRange(savedSelection[0], savedSelection[1]), 0, 0, true);
}

void SetSelectionDialog::done(int result)
{
    saveDialogGeometry(this);
    QDialog::done(result);
}

void SetSelectionDialog::enterEvent(QEnterEvent* event)
{
    CursorManager::setCursor(0);
    QDialog::enterEvent(event);
}
