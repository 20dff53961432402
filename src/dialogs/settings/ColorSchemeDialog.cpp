/*
 * Lets the user edit colour maps and puts the result into the running engine. The strip editor
 * holds a working model: control handlers change that model and then call gradientChanged, which
 * stores it in the current profile or, if that is read-only, in a new one. OnOK carries the model,
 * the profile list and the dynamic range over to the engine and the program, but only when the
 * page is marked modified. Values travelling the other way, from a profile or the engine into the
 * controls, are set without signals so that showing them does not count as an edit.
 */
#include "dialogs/settings/ColorSchemeDialog.h"

#include "dialogs/settings/CustomizeLinkedColorsCtrl.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/UpdateLevels.h"
#include "options/AnalyzerDisplayType.h"
#include "options/ExpansionState.h"
#include "options-gui/FontAndColorScheme.h"
#include "options-gui/ProgramObjects.h"
#include "render/ShaderProgramCache.h"
#include "widgets/NumericEdit.h"
#include "widgets/Prompter.h"
#include "widgets/SaveSchemaDialog.h"
#include "widgets/UiUtilities.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ColorSchemeDialogDetail {

// Restoring in the constructor and saving in saveViewState both use this key, so the two stay on
// the same node.
const wchar_t* const expansionNode = L"LinkedColors";

QString tr(const char* text)
{
    return QCoreApplication::translate("ColorSchemeDialog", text);
}

QString trSettings(const char* text)
{
    return QCoreApplication::translate("ColorSchemeSettingsPage", text);
}

// Null when there is no engine or it has no implementation. Callers test for it, so the page can
// still be opened, edited and closed without one.
AppEngine* liveEngine()
{
    AppEngine* engine = AppEngine::global();
    return engine && engine->hasImplementation() ? engine : nullptr;
}

// The colour table of the current fonts-and-colours profile: the base the linked colours overlay.
ColorTable::ColorTableInstance currentFontsTable()
{
    if (ProgramObjects* objects = ProgramObjects::instance())
        if (const FontAndColorSchema* current = objects->fontAndColorProfiles.currentSchema)
            return current->colors;
    // Reached without program objects and also when no fonts-and-colours profile is current, so
    // callers get a table in every case.
    return ColorTable::defaults();
}

} // namespace ColorSchemeDialogDetail

// Only builds and lays out the controls. The dialog gives the two dynamic range edits their limits
// and connects the signals once the first values are in place. The owner pointer is merely stored
// here, because the dialog is still being constructed at this point.
ColorSchemeSettingsPage::ColorSchemeSettingsPage(ColorSchemeDialog* owner) : dialog(owner)
{
    using ColorSchemeDialogDetail::trSettings;
    setObjectName(QStringLiteral("ColorSchemeSettingsPage"));
    setWindowTitle(trSettings("Settings"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(11, 6, 11, 6);

    groupBox = new QGroupBox(trSettings("Displayed Dynamic Range"), this);
    auto* range = new QGridLayout(groupBox);
    range->setContentsMargins(12, 8, 8, 13);
    range->setVerticalSpacing(10);
    m_labelMax = new QLabel(trSettings("Brightness:"), groupBox);
    m_labelMax->setMinimumWidth(75);
    m_colorMapTop = new NumericEditWidget(groupBox);
    m_colorMapTop->setToolTip(trSettings(
        "<b>Dynamic Range Top (Brightness)</b><br/>Determines the saturation point of the colormap.<br/>All "
        "intensities above this value will be displayed as maximum intensity."));
    m_labelRange = new QLabel(trSettings("Contrast:"), groupBox);
    m_labelRange->setMinimumWidth(75);
    m_colorMapRange = new NumericEditWidget(groupBox);
    m_colorMapRange->setToolTip(trSettings(
        "<b>Displayed Dynamic Range (Contrast)</b><br/>With a large dynamic range, both very loud and very quiet parts "
        "will be displayed at the same time.<br/>With a narrow dynamic range, only the louder parts will be "
        "shown.<br/>This reduces detail but adds clarity."));
    range->addWidget(m_labelMax, 0, 0);
    range->addWidget(m_colorMapTop, 0, 1);
    range->addWidget(m_labelRange, 1, 0);
    range->addWidget(m_colorMapRange, 1, 1);
    outer->addWidget(groupBox);
    outer->addSpacing(6);

    groupBox_2 = new QGroupBox(trSettings("Height shading"), this);
    auto* shading = new QHBoxLayout(groupBox_2);
    shading->setContentsMargins(12, 8, 8, 13);
    m_spectrogramShadeEffect = new QCheckBox(trSettings("use shaded relief"), groupBox_2);
    m_spectrogramShadeEffect->setToolTip(
        trSettings("If enabled, the spectrogram will use a shaded relief effect to emphasize the intensity as height, "
                   "similar to a terrain map."));
    m_reliefSpacerWidget = new NumericEditWidget(groupBox_2);
    shading->addWidget(m_spectrogramShadeEffect);
    shading->addWidget(m_reliefSpacerWidget);
    outer->addWidget(groupBox_2);

    m_controlPointsGroup = new QGroupBox(trSettings("Control Points"), this);
    auto* points = new QGridLayout(m_controlPointsGroup);
    points->setContentsMargins(11, 8, 8, 12);
    points->setHorizontalSpacing(10);
    points->setVerticalSpacing(8);
    m_spaceEvenlyButton = new QPushButton(trSettings("Space Evenly"), m_controlPointsGroup);
    m_spaceEvenlyButton->setToolTip(trSettings("Click to arrange all control points so they are spaced evenly."));
    m_spaceEvenlyButton->setMinimumWidth(125);
    m_interpolationMethod = new QComboBox(m_controlPointsGroup);
    // The position in this list is the interpolation value itself: the index goes straight into
    // the model's setInterpolation, and model.interpolation is set back as the index. New entries
    // must therefore keep the numbering of ColorGradientModel.
    m_interpolationMethod->addItems({trSettings("None"), trSettings("Linear"), trSettings("Smooth")});
    m_reverseOrderButton = new QPushButton(trSettings("Reverse Order"), m_controlPointsGroup);
    m_reverseOrderButton->setToolTip(trSettings("Click to reverse the order of the control points."));
    m_reverseOrderButton->setMinimumWidth(125);
    points->addWidget(m_spaceEvenlyButton, 0, 0);
    points->addWidget(new QLabel(trSettings("Interpolation:"), m_controlPointsGroup), 0, 1);
    points->addWidget(m_interpolationMethod, 0, 2);
    points->addWidget(m_reverseOrderButton, 1, 0);
    outer->addWidget(m_controlPointsGroup);
    outer->addSpacing(6);

    m_generatorGroup = new QGroupBox(trSettings("Generate"), this);
    auto* generate = new QGridLayout(m_generatorGroup);
    generate->setContentsMargins(12, 8, 8, 13);
    generate->setVerticalSpacing(10);
    m_useFunction = new QCheckBox(trSettings("Use Function:"), m_generatorGroup);
    m_generatorFunction = new QComboBox(m_generatorGroup);
    m_generatorFunction->addItem(trSettings("Sinebow"));
    m_generatorControlsWidget = new QWidget(m_generatorGroup);
    auto* edits = new QGridLayout(m_generatorControlsWidget);
    edits->setContentsMargins(0, 0, 0, 0);
    m_gammaEdit = new NumericEditWidget(m_generatorControlsWidget);
    m_offsetEdit = new NumericEditWidget(m_generatorControlsWidget);
    m_rangeEdit = new NumericEditWidget(m_generatorControlsWidget);
    // Gamma runs from 0 to 3, offset from 0 to 1 and range from -1 to 1. showGeneratorState
    // replaces the numbers shown with those of the model.
    m_gammaEdit->setRange(0, 3, 1, NumericEditUnit::None, 2, 0.01, false);
    m_offsetEdit->setRange(0, 1, 0.92, NumericEditUnit::None, 2, 0.01, false);
    m_rangeEdit->setRange(-1, 1, 1, NumericEditUnit::None, 2, 0.01, false);
    const std::pair<const char*, NumericEditWidget*> rows[] = {
        {"Gamma:", m_gammaEdit}, {"Offset:", m_offsetEdit}, {"Range:", m_rangeEdit}};
    int r = 0;
    for (const auto& [text, edit] : rows) {
        edits->addWidget(new QLabel(trSettings(text), m_generatorControlsWidget), r, 0);
        // The row advances only after the edit is placed, so a label and its edit share a row:
        // Gamma in 0, Offset in 1, Range in 2.
        edits->addWidget(edit, r++, 1);
    }
    generate->addWidget(m_useFunction, 0, 0);
    generate->addWidget(m_generatorFunction, 0, 1);
    generate->addWidget(m_generatorControlsWidget, 1, 0, 1, 2);
    outer->addWidget(m_generatorGroup);
    outer->addStretch(1);

    // Tab order otherwise follows the order in which the widgets were created, where the
    // interpolation list lies between the two buttons. The chain visits both buttons first and
    // then the list; each call relies on the previous one having placed its first widget.
    setTabOrder(m_colorMapTop, m_colorMapRange);
    setTabOrder(m_colorMapRange, m_spectrogramShadeEffect);
    setTabOrder(m_spectrogramShadeEffect, m_spaceEvenlyButton);
    setTabOrder(m_spaceEvenlyButton, m_reverseOrderButton);
    setTabOrder(m_reverseOrderButton, m_interpolationMethod);
    setTabOrder(m_interpolationMethod, m_useFunction);
    setTabOrder(m_useFunction, m_generatorFunction);
    setTabOrder(m_generatorFunction, m_gammaEdit);
    setTabOrder(m_gammaEdit, m_offsetEdit);
    setTabOrder(m_offsetEdit, m_rangeEdit);
}

// This slot and the two after it only forward, because the model they change belongs to the
// dialog's strip editor.
void ColorSchemeSettingsPage::OnBnClickedInterpolateColors()
{
    dialog->OnBnClickedInterpolateColors();
}

void ColorSchemeSettingsPage::OnBnClickedSpaceEvenly()
{
    dialog->OnBnClickedSpaceEvenly();
}

void ColorSchemeSettingsPage::OnBnClickedReverseOrder()
{
    dialog->OnBnClickedReverseOrder();
}

ColorSchemeLinkedColors::ColorSchemeLinkedColors(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QCoreApplication::translate("ColorSchemeLinkedColors", "Linked UI Colors"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(6, 6, 6, 6);
    control = new CustomizeLinkedColorsCtrl(this);
    layout->addWidget(control);
}

// Creates the frame around the tabs but no tabs; the constructor adds them, since the two pages
// are members of the dialog and not heap objects.
void Ui::ColorSchemeDialog::setupUi(QWidget* page)
{
    using ColorSchemeDialogDetail::tr;
    page->setObjectName(QStringLiteral("ColorSchemeDialog"));
    page->resize(586, 337);
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    page->setWindowTitle(tr("Colormap Editor"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(12, 0, 0, 6);
    m_titleLabel = new QLabel(tr("Colormap Editor"), page);
    heading->addWidget(m_titleLabel);
    outer->addLayout(heading);

    auto* body = new QHBoxLayout;
    frame_2 = new QFrame(page);
    frame_2->setObjectName(QStringLiteral("frame_2"));
    frame_2->setStyleSheet(QStringLiteral("border: 1px solid rgb(173,173,173)"));
    auto* editorBox = new QVBoxLayout(frame_2);
    editorBox->setContentsMargins(0, 0, 0, 1);
    m_colorGradientEditor = new ColorGradientEditor(frame_2);
    m_colorGradientEditor->setFixedWidth(110);
    editorBox->addWidget(m_colorGradientEditor);
    body->addWidget(frame_2);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(12, 0, 2, 0);
    groupBox = new QGroupBox(tr("Selected Colormap"), page);
    auto* selected = new QVBoxLayout(groupBox);
    selected->setSpacing(10);
    selected->setContentsMargins(11, 8, 12, 12);
    schemeList = new ColorSchemeCombo(groupBox);
    schemeList->setToolTip(tr("Select the current colormap."));
    selected->addWidget(schemeList);
    auto* buttons = new QGridLayout;
    saveSchemeButton = new QPushButton(tr("Rename / Copy"), groupBox);
    saveSchemeButton->setToolTip(tr("Save current colormap under a new name."));
    deleteSchemeButton = new QPushButton(tr("Delete"), groupBox);
    deleteSchemeButton->setToolTip(tr("Delete current colormap."));
    isReadOnlyCheckBox = new QCheckBox(tr("Read-only"), groupBox);
    isReadOnlyCheckBox->setToolTip(
        tr("Make current color profile read-only to prevent accidental changes or deletion."));
    buttons->addWidget(saveSchemeButton, 0, 0);
    buttons->addWidget(deleteSchemeButton, 0, 1);
    buttons->addWidget(isReadOnlyCheckBox, 0, 2);
    selected->addLayout(buttons);
    right->addWidget(groupBox);
    right->addSpacing(10);
    m_tabWidget = new QTabWidget(page);
    right->addWidget(m_tabWidget, 1);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);
}

ColorSchemeDialog::ColorSchemeDialog(QWidget* parent)
    : OptionsPage(parent)
    , CopyOnWriteProfileEditor(programProfileList(&ProgramObjects::colorGradientProfiles), false)
    , page(this)
{
    using namespace ColorSchemeDialogDetail;
    setupUi(this);
    setTitleLabel(m_titleLabel);
    // Hands the generated widgets to the profile editor base under the names it uses. This has to
    // be done before fillSchemaCombo below fills the list.
    combo = schemeList;
    SchemaEditorBase::deleteButton = deleteSchemeButton;
    saveButton = saveSchemeButton;
    readOnlyCheckBox = isReadOnlyCheckBox;
    m_colorGradientEditor->setListener(this);
    // The combo points at this page's own profile list, so it shows edits and new maps before OnOK
    // copies the list to the program.
    schemeList->manager = &manager;
    linkedColors.control->setClient(this);
    // addTab makes the tab widget the parent of these two members, yet they are not deleted twice:
    // members are destroyed before the QWidget base deletes its children, and a destroyed widget
    // removes itself from its parent.
    m_tabWidget->addTab(&page, page.windowTitle());
    m_tabWidget->addTab(&linkedColors, linkedColors.windowTitle());

    AppEngine* engine = liveEngine();
    clearModified();
    // Starts from the map the engine is using. The linked colours below are read from this model,
    // so it has to be filled first.
    if (engine)
        m_colorGradientEditor->model() = engine->options().colorGradient();
    linkedColors.control->setColorTables(currentFontsTable(), m_colorGradientEditor->model().linkedColors);
    if (engine)
        linkedColors.control->restoreExpansionState(engine->options().expansionState().node(expansionNode));
    // Without an engine the page shows -20 dB as the top and 60 dB as the range. The conversion to
    // int below cuts off the fraction towards zero, so a top of -20.7 is shown as -20.
    const double top = engine ? engine->options().analyzerData.colorMapTop : -20.0;
    const double range = engine ? engine->options().analyzerData.colorMapRange : 60.0;
    page.m_colorMapTop->setIntRange(-100, 0, int(top), NumericEditUnit::dB);
    page.m_colorMapRange->setIntRange(5, 200, int(range), NumericEditUnit::dB);
    fillSchemaCombo(true);
    // Taken from the edits and not from the options, so that the strip's scale agrees with the
    // numbers shown beside it.
    m_colorGradientEditor->setScaleTop(page.m_colorMapTop->value());
    m_colorGradientEditor->setScaleRange(page.m_colorMapRange->value());
    if (engine)
        page.m_spectrogramShadeEffect->setChecked(hardwareShadingEnabled(engine->options().analyzerDisplayType()));
    // The effect is drawn by hardware shading, so it cannot be chosen while the software renderer
    // is forced.
    page.m_spectrogramShadeEffect->setEnabled(!isSoftwareRendererForced());
    setRetainSizeWhenHidden(page.m_reliefSpacerWidget, true, true);
    // Opening the page is not an edit: this drops any mark the filling above may have left, so
    // that OnOK has nothing to apply until the user changes something.
    clearModified();
    if (engine)
        m_tabWidget->setCurrentIndex(engine->options().activeColorSchemeTab);

    // Connected only after the controls have their first values; otherwise filling them would run
    // the edit handlers.
    connect(saveSchemeButton, &QPushButton::clicked, this, &ColorSchemeDialog::OnBnClickedColorSaveScheme);
    connect(deleteSchemeButton, &QPushButton::clicked, this, &ColorSchemeDialog::OnBnClickedDeleteColorScheme);
    connect(isReadOnlyCheckBox, &QCheckBox::toggled, this, &ColorSchemeDialog::OnBnClickedReadOnly);
    connect(schemeList, &QComboBox::currentIndexChanged, this, &ColorSchemeDialog::OnCbnSelchangeColorScheme);
    // clicked is sent for user actions but not for setChecked, so showing a map cannot reach
    // onUseFunction, which replaces the model's stops.
    connect(page.m_useFunction, &QCheckBox::clicked, this, &ColorSchemeDialog::onUseFunction);
    for (NumericEditWidget* edit : {page.m_gammaEdit, page.m_offsetEdit, page.m_rangeEdit})
        connect(edit, &NumericEditWidget::valueChanged, this, &ColorSchemeDialog::onGeneratorChanged);
    connect(page.m_spectrogramShadeEffect, &QCheckBox::clicked, this, &ColorSchemeDialog::onShadeEffect);
    connect(page.m_colorMapTop, &NumericEditWidget::valueChanged, this, &ColorSchemeDialog::onChangeColorMapTop2);
    connect(page.m_colorMapRange, &NumericEditWidget::valueChanged, this, &ColorSchemeDialog::onChangeColorMapRange2);
    connect(page.m_spaceEvenlyButton, &QPushButton::clicked, &page, &ColorSchemeSettingsPage::OnBnClickedSpaceEvenly);
    connect(page.m_reverseOrderButton, &QPushButton::clicked, &page, &ColorSchemeSettingsPage::OnBnClickedReverseOrder);
    connect(page.m_interpolationMethod, &QComboBox::currentIndexChanged, &page,
            &ColorSchemeSettingsPage::OnBnClickedInterpolateColors);
    // The engine's options keep a pointer to this page from here on; the destructor takes it back.
    if (engine)
        engine->options().addOutputZoomListener(this);
}

// Cuts the links through which others could call this object while it is being destroyed. The
// strip editor in particular outlives this body, as it is deleted with the child widgets in the
// QWidget destructor.
ColorSchemeDialog::~ColorSchemeDialog()
{
    if (AppEngine* engine = ColorSchemeDialogDetail::liveEngine())
        engine->options().removeOutputZoomListener(this);
    linkedColors.control->setClient(nullptr);
    m_colorGradientEditor->setListener(nullptr);
}

void ColorSchemeDialog::showSchema(ColorGradientModel& record)
{
    ColorGradientModel& model = m_colorGradientEditor->model();
    // A copy: the controls then change the editor's model and not the record, and gradientChanged
    // decides where an edit is stored. The calls below read this model, so the copy has to come
    // first.
    model = record;
    linkedColors.control->updateColorTables(ColorSchemeDialogDetail::currentFontsTable(), model.linkedColors);
    showGeneratorState();
    m_colorGradientEditor->update();
}

void ColorSchemeDialog::showGeneratorState()
{
    const ColorGradientModel& model = m_colorGradientEditor->model();
    {
        // Without the blocker, setting the index would run OnBnClickedInterpolateColors and
        // through it gradientChanged, so merely showing a read-only map would create a new one.
        const QSignalBlocker interpolation(page.m_interpolationMethod);
        const QSignalBlocker function(page.m_useFunction);
        page.m_interpolationMethod->setCurrentIndex(model.interpolation);
        page.m_useFunction->setChecked(model.useGenerator);
    }
    // Reads the tick of the function box, so it has to follow setChecked.
    updateEnableStates();
    // A change signal from these edits would lead to onGeneratorChanged, which copies all three
    // edits into this same model. Sent after gamma, it would overwrite the new offset and range
    // with the numbers still shown from the previous map.
    page.m_gammaEdit->setValueQuietly(model.gamma);
    page.m_offsetEdit->setValueQuietly(model.offset);
    page.m_rangeEdit->setValueQuietly(model.range);
}

// Control points and function settings exclude each other: the tick enables one group and disables
// the other. The function box lies outside both, so it can always be used to switch back.
void ColorSchemeDialog::updateEnableStates()
{
    page.m_controlPointsGroup->setEnabled(!page.m_useFunction->isChecked());
    page.m_generatorControlsWidget->setEnabled(page.m_useFunction->isChecked());
}

// The common end of every edit to the map. Callers change the editor's model first, because it is
// the model as it stands now that gets stored.
void ColorSchemeDialog::gradientChanged()
{
    // A read-only map stays as it is; the edit becomes a new map, shown at once.
    if (storeEdit(m_colorGradientEditor->model()) == StoredEdit::NewProfile)
        showCurrentProfileAnew();
    // OnOK skips its whole apply step unless the page is marked modified.
    SetModified();
    m_colorGradientEditor->update();
    schemeList->update();
}

void ColorSchemeDialog::OnPropertyChanged(QtProperty*, const QVariant&)
{
    // The changed property is not looked at; the control writes its full set of linked colours
    // into the model.
    linkedColors.control->getLinkedColors(m_colorGradientEditor->model().linkedColors);
    gradientChanged();
}

void ColorSchemeDialog::OnBnClickedInterpolateColors()
{
    m_colorGradientEditor->model().setInterpolation(page.m_interpolationMethod->currentIndex());
    gradientChanged();
}

void ColorSchemeDialog::OnBnClickedSpaceEvenly()
{
    m_colorGradientEditor->model().distributeStopsEvenly();
    gradientChanged();
}

void ColorSchemeDialog::OnBnClickedReverseOrder()
{
    m_colorGradientEditor->model().reverseColors();
    gradientChanged();
}

void ColorSchemeDialog::onUseFunction()
{
    ColorGradientModel& model = m_colorGradientEditor->model();
    model.useGenerator = page.m_useFunction->isChecked();
    if (model.useGenerator) {
        // The function supplies the colours now, so the stops go, and the selection is reset with
        // them so that it cannot refer to a stop that no longer exists.
        model.stops.clear();
        model.selectedStop = nullptr;
        model.setInterpolation(ColorGradientModel::Linear);
    } else {
        // The generated colours become ordinary stops the user can move.
        model.setStopsFromTable(m_colorGradientEditor->paintedTable(), 16);
        // Brings the interpolation list and the function edits in line with the model after its
        // stops were replaced.
        showGeneratorState();
    }
    updateEnableStates();
    gradientChanged();
}

// Serves all three edits and copies them together, whichever one changed. That is why code filling
// them must not let a signal out halfway.
void ColorSchemeDialog::onGeneratorChanged()
{
    ColorGradientModel& model = m_colorGradientEditor->model();
    model.gamma = page.m_gammaEdit->value();
    model.offset = page.m_offsetEdit->value();
    model.range = page.m_rangeEdit->value();
    gradientChanged();
}

void ColorSchemeDialog::onShadeEffect()
{
    // Relief shading is a view setting and takes effect at once.
    if (AppEngine* engine = ColorSchemeDialogDetail::liveEngine()) {
        // Written straight into the engine's options, with neither a modified mark nor a stored
        // profile. OnOK has nothing to add for it, and OnCancel does not take it back.
        engine->options().analyzerDisplayType().useSpectrogramShadeEffect = page.m_spectrogramShadeEffect->isChecked();
        engine->requestUpdate(EngineUpdateLevel::All, false);
    }
}

// The displayed range belongs to the analysis settings and not to the colour map. So this does not
// go through gradientChanged, and moving the top never turns a read-only map into a new one. The
// strip follows at once; the engine gets the value in OnOK.
void ColorSchemeDialog::onChangeColorMapTop2(double value)
{
    m_colorGradientEditor->setScaleTop(value);
    m_colorGradientEditor->update();
    SetModified();
}

// Works like the handler for the top: the strip is rescaled now and the engine's range is set in
// OnOK.
void ColorSchemeDialog::onChangeColorMapRange2(double value)
{
    m_colorGradientEditor->setScaleRange(value);
    m_colorGradientEditor->update();
    SetModified();
}

void ColorSchemeDialog::OnCbnSelchangeColorScheme()
{
    onSchemaComboChanged(false);
}

void ColorSchemeDialog::OnBnClickedColorSaveScheme()
{
    // Colour maps have no description or category: the dialog asks for the name only.
    renameOrCopyName();
}

void ColorSchemeDialog::OnBnClickedDeleteColorScheme()
{
    deleteCurrentConfirmed();
}

// Changes the flag on the record itself and not through storeEdit, which would answer an edit of a
// read-only map with a new map.
void ColorSchemeDialog::OnBnClickedReadOnly()
{
    ColorGradientModel* current = manager.currentSchema;
    if (!current)
        return;
    // A default map cannot be unlocked: with the box cleared, false || true still gives true, and
    // the delete button stays disabled.
    current->readOnly = isReadOnlyCheckBox->isChecked() || current->isDefault;
    deleteSchemeButton->setEnabled(!current->readOnly);
    fillSchemaCombo(true);
    SetModified();
}

void ColorSchemeDialog::OnOK()
{
    // A pending timed apply is covered by this call and must not run again after it.
    applyTimer.stop();
    if (isModified()) {
        AppEngine* engine = ColorSchemeDialogDetail::liveEngine();
        // Has to precede ColorTable::setCurrent, which takes the linked colours from the engine's
        // copy of the map.
        if (engine)
            engine->options().colorGradient() = m_colorGradientEditor->model();
        // Replaces the program's whole list, so new, renamed and deleted maps arrive together.
        // This does not depend on an engine being there.
        if (ProgramObjects* objects = ProgramObjects::instance())
            objects->colorGradientProfiles = manager;
        if (engine) {
            ColorTable::setCurrent(ColorSchemeDialogDetail::currentFontsTable(), engine->options().colorGradient().linkedColors);
            engine->options().analyzerData.setColorMapTop(page.m_colorMapTop->value());
            engine->options().analyzerData.setColorMapRange(page.m_colorMapRange->value());
        }
        // Sent after the new colour table is current, so that listeners that read it while
        // handling the call get the new colours.
        if (EngineListenerLists* lists = EngineListenerLists::current())
            lists->notifyCustomUIChanged();
        if (engine) {
            engine->requestUpdate(EngineUpdateLevel::Layout, false);
            // This page is one of the listeners, so the call comes back to onOutputZoomChanged,
            // which sets the edits quietly. The mark is cleared after that, when all notifications
            // are through.
            engine->options().notifyOutputZoomChanged();
        }
        clearModified();
    }
    // Outside the test, because the tab and the expanded nodes can change without any edit to the
    // map.
    saveViewState();
}

// Edits not yet applied are dropped simply by not being written: they exist only in this page's
// model and list. The view state is kept even so.
void ColorSchemeDialog::OnCancel()
{
    saveViewState();
}

// The counterpart to the restoring in the constructor. Without an engine there is nowhere to keep
// the state, and it is lost with the page.
void ColorSchemeDialog::saveViewState()
{
    if (AppEngine* engine = ColorSchemeDialogDetail::liveEngine()) {
        linkedColors.control->saveExpansionState(
            engine->options().expansionState().node(ColorSchemeDialogDetail::expansionNode));
        engine->options().activeColorSchemeTab = m_tabWidget->currentIndex();
    }
}

// Takes over a range that was changed elsewhere, and also serves updateFromSettings. The edits are
// set quietly so that a change from outside is not marked as the user's own; the strip's scale is
// therefore set here directly and not through the change handlers. Without an engine the shown
// values stay.
void ColorSchemeDialog::onOutputZoomChanged()
{
    AppEngine* engine = ColorSchemeDialogDetail::liveEngine();
    if (!engine)
        return;
    const Options::AnalyzerData& data = engine->options().analyzerData;
    page.m_colorMapTop->setValueQuietly(data.colorMapTop);
    page.m_colorMapRange->setValueQuietly(data.colorMapRange);
    m_colorGradientEditor->setScaleTop(data.colorMapTop);
    m_colorGradientEditor->setScaleRange(data.colorMapRange);
    m_colorGradientEditor->update();
}

void ColorSchemeDialog::customUIChanged()
{
    // A tab page is visible only while its tab is current, so the refresh happens when the linked
    // colours are in front.
    if (!isVisible() || !m_colorGradientEditor->isVisible() || !linkedColors.isVisible())
        return;
    m_colorGradientEditor->refreshAxisStyle();
    // Joins the new base table with the linked colours of the model being edited and not the
    // engine's, so edits not yet applied stay on show.
    linkedColors.control->updateColorTables(ColorSchemeDialogDetail::currentFontsTable(),
                                            m_colorGradientEditor->model().linkedColors);
    m_colorGradientEditor->update();
}
