/*
 * Builds a page of pointer and selection options and moves eight check boxes to and from the
 * engine's options. One table pairs each box with its option field, and both updateFromSettings
 * and OnOK walk it, so loading and storing cannot cover different boxes. The constructor builds
 * the form, loads it and then connects the boxes; its handlers keep dependent boxes consistent and
 * mark the page modified. Options change only in OnOK, which afterwards lets the settings host
 * update its actions.
 */
#include "dialogs/settings/NavigationOptionsDialog.h"

#include "dialogs/settings/SettingsPageHost.h"
#include "engine/control/facade/AppEngine.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "widgets/IconTiles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <array>

namespace NavigationOptionsDetail {

// The strip of the main-frame icons and its "Lock Selection" tile.
constexpr int MainframeStrip = 4;
constexpr int LockSelectionTile = 11;

// Pointers to members rather than to objects: an entry names a box and a field without belonging
// to a page or an options object, and the methods apply it to their own with ->*. One table can
// thus serve every instance of the page.
struct BoxField
{
    QCheckBox* Ui::NavigationOptionsForm::*box;
    bool Options::BrisantoGraphOptionsFields::*field;
};

// The eight boxes in focus order with the option each edits.
const std::array<BoxField, 8>& boxFields()
{
    using F = Options::BrisantoGraphOptionsFields;
    using U = Ui::NavigationOptionsForm;
    // Built once, on the first call, and shared afterwards. To add a plain on/off option, enter it
    // here and raise the array size; loading and storing then include it, but its toggled signal
    // still has to be connected in the constructor.
    static const std::array<BoxField, 8> fields = {{
        {&U::m_lockSelection, &F::lockSelection2},
        {&U::m_showCrosshair, &F::enableHoverCursor},
        {&U::m_showTimeCursorLine, &F::showTimeCursor},
        {&U::m_showFrequencyCursorLine, &F::showFrequencyCursor},
        {&U::m_showIntensityCursorLine, &F::showIntensityCursor},
        {&U::m_showTimeRangeOnCrosshair, &F::showTimeRangeCrosshair},
        {&U::m_enableHover, &F::enableHoverSpectrum},
        {&U::m_syncLTASwithSelection, &F::syncLTASwithSelection},
    }};
    return fields;
}

// Returns null both when there is no engine and when the engine has no implementation yet, so
// options() is not called on an empty one. The pointer refers to the engine's own options: writing
// through it changes them directly.
Options::BrisantoGraphOptions* engineOptions()
{
    AppEngine* engine = AppEngine::global();
    return engine && engine->hasImplementation() ? &engine->options() : nullptr;
}

// Takes the box's own font and changes only the weight, so family and size stay those of the
// application style.
QCheckBox* boldBox(const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    QFont font = box->font();
    font.setBold(true);
    box->setFont(font);
    return box;
}

} // namespace NavigationOptionsDetail

// Creates the widgets and layouts and sets the focus order, but connects nothing and loads no
// values. The groups stand below one another in one column: pointer mode, average spectrum,
// keyboard modifiers.
void Ui::NavigationOptionsForm::setupUi(QWidget* page)
{
    using NavigationOptionsDetail::boldBox;
    page->setObjectName(QStringLiteral("NavigationOptionsForm"));
    page->setWindowTitle(QCoreApplication::translate("NavigationOptionsForm", "Pointer & Selection"));
    page->resize(457, 506);

    auto* outer = new QVBoxLayout(page);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    frame = new QFrame(page);
    frame->setFrameShape(QFrame::NoFrame);
    outer->addWidget(frame);

    auto* column = new QVBoxLayout(frame);
    column->setSpacing(0);
    column->setContentsMargins(6, 0, 6, 0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(6, 0, 0, 6);
    m_titleLabel = new QLabel(QCoreApplication::translate("NavigationOptionsForm", "Selection & Pointer Settings"), frame);
    m_titleLabel->setObjectName(QStringLiteral("m_titleLabel"));
    titleRow->addWidget(m_titleLabel);
    column->addLayout(titleRow);

    auto* body = new QHBoxLayout;
    auto* groups = new QVBoxLayout;
    body->addLayout(groups);
    // This spacer and the one below the body take up the spare width and height, which keeps the
    // groups at the top left in their natural size when the page grows.
    body->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(body);
    column->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Pointer Mode
    pointerModeGroupBox = new QGroupBox(QCoreApplication::translate("NavigationOptionsForm", "Pointer Mode"), frame);
    pointerModeGroupBox->setObjectName(QStringLiteral("pointerModeGroupBox"));
    auto* grid = new QGridLayout(pointerModeGroupBox);
    grid->setVerticalSpacing(6);
    m_lockSelection = boldBox(QCoreApplication::translate("NavigationOptionsForm", "Lock Selection"), pointerModeGroupBox);
    m_lockSelection->setObjectName(QStringLiteral("m_lockSelection"));
    m_lockSelectionLabel = new QLabel(
        QCoreApplication::translate("NavigationOptionsForm", "(require Control key to set Selection)"), pointerModeGroupBox);
    m_lockSelectionLabel->setObjectName(QStringLiteral("m_lockSelectionLabel"));
    // Rows 0 and 4 of this grid stay empty and take no widget. Column 0 holds the option, column 1
    // its explanation.
    grid->addWidget(m_lockSelection, 1, 0);
    grid->addWidget(m_lockSelectionLabel, 1, 1);

    m_showCrosshair = boldBox(QCoreApplication::translate("NavigationOptionsForm", "Always Show Crosshair"), pointerModeGroupBox);
    m_showCrosshair->setObjectName(QStringLiteral("m_showCrosshair"));
    m_showCrosshair->setToolTip(QCoreApplication::translate(
        "NavigationOptionsForm",
        "When checked, the crosshair will be shown on all views when moving the mouse over them. When this is off, "
        "the crosshair will only be shown on the short-term view / spectrum, and on the scales."));
    m_enableCrosshairLabel = new QLabel(
        QCoreApplication::translate("NavigationOptionsForm", "(show cursor crosshair when pointing)"), pointerModeGroupBox);
    m_enableCrosshairLabel->setObjectName(QStringLiteral("m_enableCrosshairLabel"));
    grid->addWidget(m_showCrosshair, 2, 0);
    grid->addWidget(m_enableCrosshairLabel, 2, 1);

    auto* lines = new QGridLayout;
    lines->setContentsMargins(24, 0, -1, 6);
    // Makes the four indented boxes. They get pointerModeGroupBox as parent, so the lambda may be
    // called only after that group has been created.
    auto lineBox = [this](const char* name, const char* text) {
        auto* box = new QCheckBox(QCoreApplication::translate("NavigationOptionsForm", text), pointerModeGroupBox);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    m_showTimeCursorLine = lineBox("m_showTimeCursorLine", "Time Cursor Line");
    m_showTimeCursorLine->setToolTip(QString());
    m_showFrequencyCursorLine = lineBox("m_showFrequencyCursorLine", "Frequency Cursor Line");
    m_showFrequencyCursorLine->setToolTip(QString());
    m_showIntensityCursorLine = lineBox("m_showIntensityCursorLine", "Intensity Cursor Line");
    m_showTimeRangeOnCrosshair = lineBox("m_showTimeRangeOnCrosshair", "time range on crosshair");
    lines->addWidget(m_showTimeCursorLine, 0, 0);
    lines->addWidget(m_showFrequencyCursorLine, 1, 0);
    lines->addWidget(m_showIntensityCursorLine, 2, 0);
    lines->addWidget(m_showTimeRangeOnCrosshair, 3, 0);
    // Spans both columns, so the indented boxes do not widen the option column and push the
    // explanations to the right.
    grid->addLayout(lines, 3, 0, 1, 2);

    m_enableHover = boldBox(QCoreApplication::translate("NavigationOptionsForm", "Enable Hover Spectrum"), pointerModeGroupBox);
    m_enableHover->setObjectName(QStringLiteral("m_enableHover"));
    m_enableHoverLabel = new QLabel(
        QCoreApplication::translate("NavigationOptionsForm", "(show Spectrum at mouse position)"), pointerModeGroupBox);
    m_enableHoverLabel->setObjectName(QStringLiteral("m_enableHoverLabel"));
    grid->addWidget(m_enableHover, 5, 0);
    grid->addWidget(m_enableHoverLabel, 5, 1);
    groups->addWidget(pointerModeGroupBox);
    groups->addItem(new QSpacerItem(0, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));

    // Long Term Average Spectrum
    m_LTASgroupBox = new QGroupBox(QCoreApplication::translate("NavigationOptionsForm", "Long Term Average Spectrum"), frame);
    m_LTASgroupBox->setObjectName(QStringLiteral("m_LTASgroupBox"));
    auto* ltas = new QVBoxLayout(m_LTASgroupBox);
    m_syncLTASwithSelection = new QCheckBox(
        QCoreApplication::translate("NavigationOptionsForm", "Sync Average Spectrum with Selection"), m_LTASgroupBox);
    m_syncLTASwithSelection->setObjectName(QStringLiteral("m_syncLTASwithSelection"));
    ltas->addWidget(m_syncLTASwithSelection);
    groups->addWidget(m_LTASgroupBox);
    groups->addItem(new QSpacerItem(0, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));

    // Keyboard Modifiers when Clicking
    KeyModifiersGroupBox = new QGroupBox(
        QCoreApplication::translate("NavigationOptionsForm", "Keyboard Modifiers when Clicking"), frame);
    KeyModifiersGroupBox->setObjectName(QStringLiteral("KeyModifiersGroupBox"));
    auto* keys = new QGridLayout(KeyModifiersGroupBox);
    const char* const rows[3][2] = {
        {"Control", "Set Selection"},
        {"Shift", "Move pointer slowly for more precision"},
        {"Alt", "Reverse snapping"},
    };
    // The rows are plain help text without any setting behind them. Only the "Control" label is
    // kept in a member; the others are reachable just through their parent.
    for (int i = 0; i < 3; ++i) {
        auto* key = new QLabel(QCoreApplication::translate("NavigationOptionsForm", rows[i][0]), KeyModifiersGroupBox);
        auto* effect = new QLabel(QCoreApplication::translate("NavigationOptionsForm", rows[i][1]), KeyModifiersGroupBox);
        QFont bold = key->font();
        bold.setBold(true);
        key->setFont(bold);
        if (i == 0) {
            m_controlKeyLabel = key;
            key->setObjectName(QStringLiteral("m_controlKeyLabel"));
        }
        keys->addWidget(key, i, 0);
        keys->addWidget(effect, i, 1);
    }
    m_modifierHelpLabel = new QLabel(
        QStringLiteral("<a href=\"#\">") + QCoreApplication::translate("NavigationOptionsForm", "learn more") + QStringLiteral("</a>"),
        KeyModifiersGroupBox);
    m_modifierHelpLabel->setObjectName(QStringLiteral("m_modifierHelpLabel"));
    m_modifierHelpLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The link target is only a placeholder, so clicks must not be passed to the desktop's
    // browser; with this off Qt reports them through linkActivated instead. The constructor hides
    // the label.
    m_modifierHelpLabel->setOpenExternalLinks(false);
    keys->addWidget(m_modifierHelpLabel, 3, 1);
    groups->addWidget(KeyModifiersGroupBox);

    // Follows the same order as the table in boxFields, so the two should be changed together.
    QWidget::setTabOrder(m_lockSelection, m_showCrosshair);
    QWidget::setTabOrder(m_showCrosshair, m_showTimeCursorLine);
    QWidget::setTabOrder(m_showTimeCursorLine, m_showFrequencyCursorLine);
    QWidget::setTabOrder(m_showFrequencyCursorLine, m_showIntensityCursorLine);
    QWidget::setTabOrder(m_showIntensityCursorLine, m_showTimeRangeOnCrosshair);
    QWidget::setTabOrder(m_showTimeRangeOnCrosshair, m_enableHover);
    QWidget::setTabOrder(m_enableHover, m_syncLTASwithSelection);
}

// Loads the values before connecting the handlers, so opening the page neither marks it modified
// nor sets off the rules between the boxes.
NavigationOptionsDialog::NavigationOptionsDialog(QWidget* parent) : OptionsPage(parent)
{
    setupUi(this);
    setTitleLabel(m_titleLabel);
    updateFromSettings();
    m_lockSelection->setIcon(iconTile(iconStrip(NavigationOptionsDetail::MainframeStrip),
                                      NavigationOptionsDetail::LockSelectionTile));

    // The hover spectrum needs the crosshair on every view and the time line: switching it on
    // switches both on, switching either off switches it off.
    connect(m_lockSelection, &QCheckBox::toggled, this, [this] { SetModified(); });
    // When this goes off, the hover box is cleared without its own signal. Nothing is missed by
    // that, because the hover handler does no more than SetModified when switched off, and that
    // follows here anyway.
    connect(m_showCrosshair, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            setQuietly(m_enableHover, false);
        SetModified();
    });
    // Same rule as for the crosshair. Switching the line back on does not bring the hover spectrum
    // back; the user has to tick it again.
    connect(m_showTimeCursorLine, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            setQuietly(m_enableHover, false);
        SetModified();
    });
    connect(m_showFrequencyCursorLine, &QCheckBox::toggled, this, [this] { SetModified(); });
    connect(m_showIntensityCursorLine, &QCheckBox::toggled, this, [this] { SetModified(); });
    // The time range needs the time and the frequency line, so ticking it ticks both. The quiet
    // calls skip their handlers, which for "on" would only mark the page modified, as happens once
    // below.
    connect(m_showTimeRangeOnCrosshair, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            setQuietly(m_showTimeCursorLine, true);
            setQuietly(m_showFrequencyCursorLine, true);
        }
        SetModified();
    });
    // With all three boxes off, ticking this one leaves crosshair, time line and hover ticked
    // after a single SetModified. Unticking it leaves the other two as they are, since they are
    // useful on their own.
    connect(m_enableHover, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            setQuietly(m_showCrosshair, true);
            setQuietly(m_showTimeCursorLine, true);
        }
        SetModified();
    });
    connect(m_syncLTASwithSelection, &QCheckBox::toggled, this, [this] { SetModified(); });
    m_modifierHelpLabel->hide();
}

// Blocks the box's signals for the length of the call; the blocker restores the earlier state on
// return, and the box still redraws. With a plain setChecked, loading a page would run the
// handlers above: a stored frequency line "off" followed by a stored time range "on" would tick
// the frequency line again, and the page would show something other than the options.
void NavigationOptionsDialog::setQuietly(QCheckBox* box, bool checked)
{
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

// Shows the stored values exactly as they are, without applying the rules between the boxes. It
// leaves the modified flag alone, and without usable options the boxes keep their present state.
void NavigationOptionsDialog::updateFromSettings()
{
    const Options::BrisantoGraphOptions* options = NavigationOptionsDetail::engineOptions();
    if (!options)
        return;
    for (const auto& entry : NavigationOptionsDetail::boxFields())
        setQuietly(this->*entry.box, options->*entry.field);
}

// Writes all eight fields without asking whether the page was modified; unchanged boxes simply
// write back the value they were loaded with. Without usable options it returns before the host is
// told anything.
void NavigationOptionsDialog::OnOK()
{
    Options::BrisantoGraphOptions* options = NavigationOptionsDetail::engineOptions();
    if (!options)
        return;
    for (const auto& entry : NavigationOptionsDetail::boxFields())
        options->*entry.field = (this->*entry.box)->isChecked();
    // Comes after the fields are stored, so that the host finds the new values in the options.
    // There may be no host installed, and the options are kept in that case too.
    if (SettingsPageHost* host = SettingsPageHost::installed())
        host->updateActions();
}
