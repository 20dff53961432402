/*
 * Converts the remembered silence length into a time of day for the edit field and, on OK,
 * converts the field's milliseconds back into seconds. The constructor builds the form and seeds
 * it; onAccepted stores the value in the options and passes it to a SessionEditor, which does the
 * insertion. Without a session the form still opens with ten seconds, and OK merely closes it.
 */
#include "dialogs/files/InsertSilenceDialog.h"

#include "engine/control/commands/SessionEditor.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSession.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace InsertSilenceDialogDetail {
// The edit holds a time of day, so the longest duration is one day less a millisecond.
constexpr int kLongestMs = 24 * 3600 * 1000 - 1;
} // namespace InsertSilenceDialogDetail

InsertSilenceDialog::InsertSilenceDialog(FileSession* session, QWidget* parent) : QDialog(parent), m_session(session)
{
    using namespace InsertSilenceDialogDetail;
    setObjectName(QStringLiteral("InsertSilenceDialog"));
    resize(176, 90);
    setWindowTitle(tr("Insert Silence"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    auto* label = new QLabel(tr("Duration:"), this);
    label->setObjectName(QStringLiteral("label"));
    row->addWidget(label);
    m_durationCtrl = new QDateTimeEdit(this);
    m_durationCtrl->setObjectName(QStringLiteral("m_durationCtrl"));
    m_durationCtrl->setDisplayFormat(QStringLiteral("hh'h'mm'm'ss's'.zzz"));
    row->addWidget(m_durationCtrl);
    layout->addLayout(row);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The duration is the edit's time since midnight, without a date: a change of daylight
    // saving time on the day cannot lengthen or shorten it.
    const double seconds = m_session ? m_session->options().insertSilenceLength : 10.0;
    // The finite check comes first because converting NaN to int is undefined; NaN and infinity
    // both become 0. A stored 10.0 gives 10000 ms, shown as 00h00m10s.000. A negative length
    // becomes 0, and 90000 s is cut to 86399999 ms, one millisecond short of a day.
    const double ms = std::isfinite(seconds) ? std::round(seconds * 1000.0) : 0.0;
    const int clamped = static_cast<int>(std::clamp(ms, 0.0, double(kLongestMs)));
    m_durationCtrl->setTime(QTime::fromMSecsSinceStartOfDay(clamped));
    m_durationCtrl->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Slots run in the order they were connected: QDialog::accept hides the dialog first, then
    // onAccepted inserts the silence. Under exec both finish before the caller continues.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &InsertSilenceDialog::onAccepted);
    adjustSize();
}

InsertSilenceDialog::~InsertSilenceDialog() = default;

double InsertSilenceDialog::duration() const
{
    return m_durationCtrl->time().msecsSinceStartOfDay() / 1000.0;
}

void InsertSilenceDialog::onAccepted()
{
    if (!m_session)
        return;
    const double seconds = duration();
    // The engine's options take precedence; the session's own are used when it has no engine. The
    // length is stored before the insertion, so it is remembered whatever the insertion does.
    AppEngine* engine = m_session->appEngine();
    Options::BrisantoGraphOptions& options = engine ? engine->options() : m_session->options();
    options.insertSilenceLength = seconds;
    FileManagerCommands::SessionEditor(m_session->editingSession()).insertSilence(seconds);
}
