/*
 * Builds a settings page for two spectral views and keeps its controls in step with the engine's
 * options. Edits take one of two paths. Most view, orientation and smoothing controls change the
 * options at once through applyImmediately, while the remaining boxes and the spectrum type
 * buttons only mark the page modified and are read together in OnOK. In the other direction,
 * reloadFromOptions fills the whole page, and updateControls refreshes the part that an immediate
 * change can disturb. The engine's options are the single shared state, so pending edits must be
 * written before anything re-reads them. Without a working engine the page still builds, but
 * reading and writing do nothing.
 */
#include "dialogs/settings/AnalyzerOutputOptionsDialog.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/UpdateLevels.h"
#include "foundation/ScreenScale.h"
#include "options/AnalyzerDisplayMode.h"
#include "options/AnalyzerDisplayType.h"
#include "widgets/ColorPanelButtons.h"
#include "widgets/IconTiles.h"
#include "widgets/NumericEdit.h"
#include "widgets/UiUtilities.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace AnalyzerOutputDetail {

// Indices passed to iconStrip. MainframeStrip supplies the icons of the two view boxes, ScaleStrip
// those of the orientation radio buttons.
constexpr int MainframeStrip = 4;
constexpr int ScaleStrip = 9;

// A free function has no translation context of its own, so the form's context is given
// explicitly; it has to match the context under which the texts are catalogued. Without a
// translation the source text comes back unchanged.
QString tr(const char* text)
{
    return QCoreApplication::translate("AnalyzerOutputOptionsForm", text);
}

// Yields an engine only when one exists and has an implementation behind it. The methods below
// take null as "nothing to read or write" and return early, so each has to test the result before
// touching the options.
AppEngine* engine()
{
    AppEngine* e = AppEngine::global();
    return e && e->hasImplementation() ? e : nullptr;
}

// Used by applyImmediately after a change is in the options. The engine is looked up again here,
// and with none the request is dropped.
void requestUpdate(EngineUpdateLevel level)
{
    if (AppEngine* e = engine())
        e->requestUpdate(level, false);
}

// For filling a button from the options: its toggled signal is blocked during the write, so the
// value just read is not taken for a user's edit and applied or marked as modified. The blocker
// covers this one button and lifts its block when the function returns.
void setQuietly(QAbstractButton* button, bool checked)
{
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

// The text comes in untranslated and is translated here, so callers pass the plain source string.
// The parent owns the box; the form keeps only a pointer. The object name repeats the member's
// name.
QCheckBox* checkBox(QWidget* parent, const char* name, const char* text)
{
    auto* box = new QCheckBox(tr(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

ColorPanelButton2* swatch(QWidget* parent, const char* name)
{
    auto* button = new ColorPanelButton2(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QRadioButton* radio(QWidget* parent, const char* name, const char* text)
{
    auto* button = new QRadioButton(tr(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Title and text are translated separately, which keeps the markup out of the translations. The
// two-argument arg() fills both places in one pass, so a percent sign followed by a digit inside a
// translated title is not replaced by the text. Both are inserted unescaped: a "<" in them would
// be read as markup.
QString titledTip(const char* title, const char* text)
{
    return QStringLiteral("<b>%1</b><br>%2").arg(tr(title), tr(text));
}

} // namespace AnalyzerOutputDetail

// Creates the widgets, lays them out and sets tooltips, but connects nothing and reads no options;
// the dialog's constructor does that afterwards. Each widget is created with a parent that deletes
// it, so the form's pointers own nothing and stay valid as long as the page does.
void Ui::AnalyzerOutputOptionsForm::setupUi(QWidget* page)
{
    using namespace AnalyzerOutputDetail;
    page->setObjectName(QStringLiteral("AnalyzerOutputOptionsForm"));
    page->setWindowTitle(tr("Form"));
    page->resize(671, 552);

    auto* outer = new QVBoxLayout(page);
    auto* views = new QHBoxLayout;
    outer->addLayout(views);

    // Long-term view
    frame_2 = new QFrame(page);
    frame_2->setObjectName(QStringLiteral("frame_2"));
    frame_2->setFrameShape(QFrame::StyledPanel);
    auto* longTerm = new QGridLayout(frame_2);
    // The layout names set in this method are lookup keys. The constructor finds the grids by
    // these strings to set their margins and uses the result without a null test, so a name must
    // change in both places together.
    longTerm->setObjectName(QStringLiteral("longTermLayout"));
    m_longTermViewButton = checkBox(frame_2, "m_longTermViewButton", "Long-term view");
    m_analyzerSpectrogramButton = checkBox(frame_2, "m_analyzerSpectrogramButton", "Spectrogram");
    m_displayPitchOnSpectrogramButton = checkBox(frame_2, "m_displayPitchOnSpectrogramButton", "Pitch");
    m_pitchOnSpectrogramColor = swatch(frame_2, "m_pitchOnSpectrogramColor");
    m_displayMeanPitchOnSpectrogram = checkBox(frame_2, "m_displayMeanPitchOnSpectrogram", "Mean Pitch");
    m_meanPitchColor = swatch(frame_2, "m_meanPitchColor");
    m_displaySpectrogramPeaks = checkBox(frame_2, "m_displaySpectrogramPeaks", "Peaks");
    m_spectrogramPeaksColor = swatch(frame_2, "m_spectrogramPeaksColor");
    m_displaySpectrogramGeneratorResonances =
        checkBox(frame_2, "m_displaySpectrogramGeneratorResonances", "Generator Resonances");
    m_spectrogramResonancesColor = swatch(frame_2, "m_spectrogramResonancesColor");
    m_pianoOnSpectrogram = checkBox(frame_2, "m_pianoOnSpectrogram", "Piano");
    m_staffViewOnSpectrogram = checkBox(frame_2, "m_staffViewOnSpectrogram", "Staff View");
    m_verticalSpectrogramFrequency = radio(frame_2, "m_verticalSpectrogramFrequency", "vertical");
    m_horizontalSpectrogramFrequency = radio(frame_2, "m_horizontalSpectrogramFrequency", "horizontal");
    // The group is exclusive by default: checking one orientation unchecks the other, which is
    // what lets connectControls listen to the vertical button alone. A button group is no widget
    // and takes no place in the layout, so the page is its parent to get it deleted.
    m_spectrogramOrientationButtonGroup = new QButtonGroup(page);
    m_spectrogramOrientationButtonGroup->setObjectName(QStringLiteral("m_spectrogramOrientationButtonGroup"));
    m_spectrogramOrientationButtonGroup->addButton(m_verticalSpectrogramFrequency);
    m_spectrogramOrientationButtonGroup->addButton(m_horizontalSpectrogramFrequency);
    // The grid has three columns. The heading box spans them all, an option box spans the first
    // two and its colour swatch sits in the third, so the swatches line up. In row 8 the two
    // orientation buttons take one column each.
    longTerm->addWidget(m_longTermViewButton, 0, 0, 1, 3);
    longTerm->addWidget(m_analyzerSpectrogramButton, 1, 0, 1, 2);
    longTerm->addWidget(m_displayPitchOnSpectrogramButton, 2, 0, 1, 2);
    longTerm->addWidget(m_pitchOnSpectrogramColor, 2, 2);
    longTerm->addWidget(m_displayMeanPitchOnSpectrogram, 3, 0, 1, 2);
    longTerm->addWidget(m_meanPitchColor, 3, 2);
    longTerm->addWidget(m_displaySpectrogramPeaks, 4, 0, 1, 2);
    longTerm->addWidget(m_spectrogramPeaksColor, 4, 2);
    longTerm->addWidget(m_displaySpectrogramGeneratorResonances, 5, 0, 1, 2);
    longTerm->addWidget(m_spectrogramResonancesColor, 5, 2);
    longTerm->addWidget(m_pianoOnSpectrogram, 6, 0, 1, 2);
    longTerm->addWidget(m_staffViewOnSpectrogram, 7, 0, 1, 2);
    longTerm->addWidget(m_verticalSpectrogramFrequency, 8, 0);
    longTerm->addWidget(m_horizontalSpectrogramFrequency, 8, 1);
    // Row 9 is empty and takes all spare height, which keeps the rows above it packed at the top
    // when the frame is taller than its contents.
    longTerm->setRowStretch(9, 1);
    views->addWidget(frame_2);

    // Short-term view, with the smoothed curves behind a line
    frame_3 = new QFrame(page);
    frame_3->setObjectName(QStringLiteral("frame_3"));
    frame_3->setFrameShape(QFrame::StyledPanel);
    auto* shortTermRow = new QHBoxLayout(frame_3);
    // The outer row has no margins because the grid inside it gets its own in the constructor;
    // with both, the contents would be indented twice compared with the long-term frame.
    shortTermRow->setContentsMargins(0, 0, 0, 0);
    auto* shortTerm = new QGridLayout;
    shortTerm->setObjectName(QStringLiteral("shortTermLayout"));
    m_secondarySpectrumButton = checkBox(frame_3, "m_secondarySpectrumButton", "Short-term view");
    m_analyzerSpectrumButton = checkBox(frame_3, "m_analyzerSpectrumButton", "Spectrum");
    m_spectrumLineColor = swatch(frame_3, "m_spectrumLineColor");
    m_displayPitchOnSpectrumButton = checkBox(frame_3, "m_displayPitchOnSpectrumButton", "Pitch");
    m_pitchOnSpectrumColor = swatch(frame_3, "m_pitchOnSpectrumColor");
    m_displayAverageSpectrumButton = checkBox(frame_3, "m_displayAverageSpectrumButton", "Average Spectra");
    m_ltasColor = swatch(frame_3, "m_ltasColor");
    m_unfilteredSpectrumCheckbox = checkBox(frame_3, "m_unfilteredSpectrumCheckbox", "Unfiltered Spectrum");
    m_unfilteredSpectrumColor = swatch(frame_3, "m_unfilteredSpectrumColor");
    m_resonanceCurveCheckbox = checkBox(frame_3, "m_resonanceCurveCheckbox", "Generator Resonances");
    m_resonanceCurveColor = swatch(frame_3, "m_resonanceCurveColor");
    m_pianoOnSpectrum = checkBox(frame_3, "m_pianoOnSpectrum", "Piano");
    m_staffViewOnSpectrum = checkBox(frame_3, "m_staffViewOnSpectrum", "Staff View");
    m_verticalSpectrumFrequency = radio(frame_3, "m_verticalSpectrumFrequency", "vertical");
    m_horizontalSpectrumFrequency = radio(frame_3, "m_horizontalSpectrumFrequency", "horizontal");
    m_spectrumOrientationButtonGroup = new QButtonGroup(page);
    m_spectrumOrientationButtonGroup->setObjectName(QStringLiteral("m_spectrumOrientationButtonGroup"));
    m_spectrumOrientationButtonGroup->addButton(m_verticalSpectrumFrequency);
    m_spectrumOrientationButtonGroup->addButton(m_horizontalSpectrumFrequency);
    shortTerm->addWidget(m_secondarySpectrumButton, 0, 0, 1, 3);
    shortTerm->addWidget(m_analyzerSpectrumButton, 1, 0, 1, 2);
    shortTerm->addWidget(m_spectrumLineColor, 1, 2);
    shortTerm->addWidget(m_displayPitchOnSpectrumButton, 2, 0, 1, 2);
    shortTerm->addWidget(m_pitchOnSpectrumColor, 2, 2);
    shortTerm->addWidget(m_displayAverageSpectrumButton, 3, 0, 1, 2);
    shortTerm->addWidget(m_ltasColor, 3, 2);
    shortTerm->addWidget(m_unfilteredSpectrumCheckbox, 4, 0, 1, 2);
    shortTerm->addWidget(m_unfilteredSpectrumColor, 4, 2);
    shortTerm->addWidget(m_resonanceCurveCheckbox, 5, 0, 1, 2);
    shortTerm->addWidget(m_resonanceCurveColor, 5, 2);
    shortTerm->addWidget(m_pianoOnSpectrum, 6, 0, 1, 2);
    shortTerm->addWidget(m_staffViewOnSpectrum, 7, 0, 1, 2);
    shortTerm->addWidget(m_verticalSpectrumFrequency, 8, 0);
    shortTerm->addWidget(m_horizontalSpectrumFrequency, 8, 1);
    shortTerm->setRowStretch(9, 1);
    shortTermRow->addLayout(shortTerm);
    m_separatorLine1 = new QFrame(frame_3);
    m_separatorLine1->setObjectName(QStringLiteral("m_separatorLine1"));
    m_separatorLine1->setFrameShape(QFrame::VLine);
    m_separatorLine1->setFrameShadow(QFrame::Sunken);
    shortTermRow->addWidget(m_separatorLine1);

    m_smoothedCurvesGroupBox = new QGroupBox(tr("Smoothed Curves"), frame_3);
    m_smoothedCurvesGroupBox->setObjectName(QStringLiteral("m_smoothedCurvesGroupBox"));
    auto* smoothed = new QGridLayout(m_smoothedCurvesGroupBox);
    smoothed->setObjectName(QStringLiteral("smoothedLayout"));
    m_smoothedSpectrumCheckbox = checkBox(m_smoothedCurvesGroupBox, "m_smoothedSpectrumCheckbox", "Short-term Spectrum");
    m_smoothedCurveColor = swatch(m_smoothedCurvesGroupBox, "m_smoothedCurveColor");
    m_smoothedAverageSpectraCheckbox =
        checkBox(m_smoothedCurvesGroupBox, "m_smoothedAverageSpectraCheckbox", "Average Spectra");
    label = new QLabel(tr("Radius:"), m_smoothedCurvesGroupBox);
    label->setObjectName(QStringLiteral("label"));
    m_smoothedCurveRadius = new NumericEditWidget(m_smoothedCurvesGroupBox);
    m_smoothedCurveRadius->setObjectName(QStringLiteral("m_smoothedCurveRadius"));
    m_radiusRelative = radio(m_smoothedCurvesGroupBox, "m_radiusRelative", "Relative (% of Pitch)");
    m_radiusAbsolute = radio(m_smoothedCurvesGroupBox, "m_radiusAbsolute", "Absolute (Hz)");
    // The radius buttons sit in the group box and the orientation buttons directly in the frame.
    // Separate groups keep the two choices independent, so picking a radius kind leaves the
    // orientation as it is.
    m_smoothingRadiusButtonGroup = new QButtonGroup(page);
    m_smoothingRadiusButtonGroup->setObjectName(QStringLiteral("m_smoothingRadiusButtonGroup"));
    m_smoothingRadiusButtonGroup->addButton(m_radiusRelative);
    m_smoothingRadiusButtonGroup->addButton(m_radiusAbsolute);
    smoothed->addWidget(m_smoothedSpectrumCheckbox, 0, 0, 1, 2);
    smoothed->addWidget(m_smoothedCurveColor, 0, 2);
    smoothed->addWidget(m_smoothedAverageSpectraCheckbox, 1, 0, 1, 2);
    smoothed->addWidget(label, 2, 0);
    smoothed->addWidget(m_smoothedCurveRadius, 2, 1, 1, 2);
    smoothed->addWidget(m_radiusRelative, 3, 0, 1, 3);
    smoothed->addWidget(m_radiusAbsolute, 4, 0, 1, 3);
    smoothed->setRowStretch(5, 1);
    shortTermRow->addWidget(m_smoothedCurvesGroupBox);
    views->addWidget(frame_3);

    // Spectrum type and the text on the spectrum
    auto* lower = new QHBoxLayout;
    lower->setObjectName(QStringLiteral("lowerLayout"));
    outer->addLayout(lower);
    spectrumTypeGroup = new QGroupBox(tr("Spectrum Type"), page);
    spectrumTypeGroup->setObjectName(QStringLiteral("spectrumTypeGroup"));
    auto* types = new QGridLayout(spectrumTypeGroup);
    types->setObjectName(QStringLiteral("spectrumTypeLayout"));
    // Makes one of the picture buttons for the spectrum type. Auto-exclusive buttons with the same
    // parent act like radio buttons, so they need no button group, but they must all be children
    // of spectrumTypeGroup. The icon size of 32 set here is replaced by a scaled one in
    // reloadFromOptions.
    auto typeButton = [this](const char* name, const char* icon) {
        auto* button = new QToolButton(spectrumTypeGroup);
        button->setObjectName(QString::fromLatin1(name));
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setIcon(QIcon(QString::fromLatin1(icon)));
        button->setIconSize(QSize(32, 32));
        return button;
    };
    m_spectrum_outline_only = typeButton("m_spectrum_outline_only", ":/res/spectrum_outline_no_fill@2x.png");
    m_spectrum_outline_monochrome_fill =
        typeButton("m_spectrum_outline_monochrome_fill", ":/res/spectrum_outline_and_monochrome_fill@2x.png");
    m_spectrum_outline_fill = typeButton("m_spectrum_outline_fill", ":/res/spectrum_outline_and_fill@2x.png");
    m_normalizeSpectrumButton = checkBox(spectrumTypeGroup, "m_normalizeSpectrumButton", "Normalize Spectrum to loudest intensity");
    types->addWidget(m_spectrum_outline_only, 0, 0);
    types->addWidget(m_spectrum_outline_monochrome_fill, 0, 1);
    types->addWidget(m_spectrum_outline_fill, 0, 2);
    // Column 3 holds no button and takes the spare width, which keeps the three type buttons
    // together on the left. The normalize box below spans four columns to use that width as well.
    types->setColumnStretch(3, 1);
    types->addWidget(m_normalizeSpectrumButton, 1, 0, 1, 4);
    lower->addWidget(spectrumTypeGroup);

    m_pitchAndCursorTextGroup = new QGroupBox(tr("Pitch and Cursor Text Display"), page);
    m_pitchAndCursorTextGroup->setObjectName(QStringLiteral("m_pitchAndCursorTextGroup"));
    m_pitchAndCursorTextGroup->setCheckable(false);
    auto* texts = new QGridLayout(m_pitchAndCursorTextGroup);
    texts->setObjectName(QStringLiteral("textDisplayLayout"));
    m_trackPitchOn2ndSpectrumButton = checkBox(m_pitchAndCursorTextGroup, "m_trackPitchOn2ndSpectrumButton", "Note name");
    m_trackFreqOn2ndSpectrum = checkBox(m_pitchAndCursorTextGroup, "m_trackFreqOn2ndSpectrum", "Frequency");
    m_trackIntensityOn2ndSpectrum = checkBox(m_pitchAndCursorTextGroup, "m_trackIntensityOn2ndSpectrum", "Intensity");
    m_trackPitchNoteDisplay =
        checkBox(m_pitchAndCursorTextGroup, "m_trackPitchNoteDisplay", "Show current note on piano and staff view");
    m_displayHarmonicLabels = checkBox(m_pitchAndCursorTextGroup, "m_displayHarmonicLabels", "Label harmonics");
    texts->addWidget(m_trackPitchOn2ndSpectrumButton, 0, 0);
    texts->addWidget(m_trackFreqOn2ndSpectrum, 0, 1);
    texts->addWidget(m_trackIntensityOn2ndSpectrum, 0, 2);
    texts->addWidget(m_trackPitchNoteDisplay, 1, 0, 1, 3);
    texts->addWidget(m_displayHarmonicLabels, 2, 0, 1, 3);
    lower->addWidget(m_pitchAndCursorTextGroup);
    outer->addStretch(1);

    // Tooltips
    m_longTermViewButton->setToolTip(titledTip(
        "Long-term view", "Display the long-term view, which may contain the spectrogram and the fundamental pitch."));
    m_analyzerSpectrogramButton->setToolTip(tr("The spectrogram shows how the frequency intensities change over time."));
    m_displayPitchOnSpectrogramButton->setToolTip(
        tr("If enabled, the frequency of the fundamental pitch will be marked on top of the spectrogram."));
    m_verticalSpectrogramFrequency->setToolTip(tr("Spectrogram has vertical frequency axis, and horizontal time axis."));
    m_horizontalSpectrogramFrequency->setToolTip(tr("Spectrogram has horizontal frequency axis, and vertical time axis."));
    m_secondarySpectrumButton->setToolTip(titledTip(
        "Short-term view",
        "Display the short-term view, which may contain the spectrum, the long-term average spectrum, and the pitch."));
    m_analyzerSpectrumButton->setToolTip(
        tr("The spectrum displays the intensities of each frequency at the current time position."));
    m_displayPitchOnSpectrumButton->setToolTip(tr("Show the current fundamental pitch on top of the spectrum."));
    m_displayAverageSpectrumButton->setToolTip(tr("Display the Long-term Average Spectrum (LTAS) for the current selection "
                                                  "and for Markers that are checked for comparison."));
    m_verticalSpectrumFrequency->setToolTip(tr("Spectrum has vertical frequency axis, and horizontal intensity axis."));
    m_horizontalSpectrumFrequency->setToolTip(tr("Spectrum has horizontal frequency axis, and vertical intensity axis."));
    m_smoothedSpectrumCheckbox->setToolTip(tr("Display the smoothed short-term spectrum."));
    m_smoothedAverageSpectraCheckbox->setToolTip(tr("Display smoothed versions of the current Long-term Average "
                                                    "Spectrum, and of the average spectra of Markers that are checked "
                                                    "for comparison."));
    m_smoothedCurveRadius->setToolTip(
        tr("Specify the radius, in Hz, over which the source curve is averaged to calculate the smoothed curve."));
    m_radiusRelative->setToolTip(tr("Set the smoothing radius to the given percentage of the current fundamental frequency."));
    m_radiusAbsolute->setToolTip(tr("Set the smoothing radius to an absolute number (in Hz), irrespective of the pitch."));
    m_spectrum_outline_only->setToolTip(tr("Outline only"));
    m_spectrum_outline_monochrome_fill->setToolTip(tr("Outline and Monochrome Fill"));
    m_spectrum_outline_fill->setToolTip(tr("Outline and Colored Fill"));
    m_normalizeSpectrumButton->setToolTip(tr("Normalize the spectrum so that the loudest point has 0dB, and all other "
                                             "points are scaled relative to that."));
    m_trackPitchOn2ndSpectrumButton->setToolTip(
        tr("If enabled, the note name of the pitch under the current cursor pos will be printed on the secondary "
           "spectrum. Hence, the note name will only be visible if the secondary spectrum is enabled."));
    m_trackFreqOn2ndSpectrum->setToolTip(tr("Display the frequency of the current pitch on the secondary spectrum."));
    m_trackPitchNoteDisplay->setToolTip(tr("If enabled, the note of the current cursor pos will be highlighted as pressed "
                                           "key on the piano, and as musical note on the staff view."));
}

// The order of the steps matters. setupUi has to create the widgets first, and the list of type
// buttons has to be filled before connectControls, which loads the options into those buttons and
// then connects them. With an empty list, neither the stored type would show nor a click on a type
// mark the page.
AnalyzerOutputOptionsDialog::AnalyzerOutputOptionsDialog(QWidget* parent) : OptionsPage(parent)
{
    setupUi(this);

    if (auto* outer = layout())
        outer->setContentsMargins(11, 11, 11, 11);
    // These lookups search the whole tree below the page, so they also find grids nested in
    // another layout, such as the short-term one. A layout not yet added to its parent would not
    // be found, hence they follow setupUi.
    findChild<QGridLayout*>(QStringLiteral("longTermLayout"))->setContentsMargins(12, 8, 8, 8);
    findChild<QGridLayout*>(QStringLiteral("shortTermLayout"))->setContentsMargins(12, 8, 8, 8);
    findChild<QGridLayout*>(QStringLiteral("spectrumTypeLayout"))->setContentsMargins(12, 8, 8, 9);
    auto* texts = findChild<QGridLayout*>(QStringLiteral("textDisplayLayout"));
    texts->setContentsMargins(12, 6, 8, 9);
    texts->setVerticalSpacing(4);
    auto* smoothed = findChild<QGridLayout*>(QStringLiteral("smoothedLayout"));
    smoothed->setContentsMargins(12, 8, 8, 9);
    smoothed->setSpacing(4);
    findChild<QHBoxLayout*>(QStringLiteral("lowerLayout"))->setContentsMargins(0, 5, 0, 0);

    // The order is tied to m_spectrumTypeValues: button i stands for value i, both when
    // reloadFromOptions picks the button to check and when OnOK stores the type. Reordering one
    // list without the other would store a different type from the one shown.
    m_spectrumTypeButtons = {m_spectrum_outline_only, m_spectrum_outline_monochrome_fill, m_spectrum_outline_fill};
    for (QCheckBox* box : {m_longTermViewButton, m_secondarySpectrumButton}) {
        QFont bold = box->font();
        bold.setBold(true);
        box->setFont(bold);
    }
    // Gives the edit a range from the start. It comes before connectControls, so the starting
    // value of 50 reaches no handler; with an engine present, updateRadiusEdit then replaces it by
    // the stored radius, and without one it stays.
    m_smoothedCurveRadius->setRange(0, 500, 50, NumericEditUnit::Hz, 0, 1, true);

    connectControls();

    // Each swatch is tied to a colour entry by its index. Both pitch swatches use 14 and both
    // resonance swatches 21, so each of these pairs refers to one entry shared by the two views.
    const std::pair<ColorPanelButton2*, int> swatches[] = {
        {m_pitchOnSpectrogramColor, 14}, {m_meanPitchColor, 19},     {m_spectrogramPeaksColor, 20},
        {m_spectrogramResonancesColor, 21}, {m_spectrumLineColor, 10}, {m_pitchOnSpectrumColor, 14},
        {m_ltasColor, 13},                {m_unfilteredSpectrumColor, 12}, {m_resonanceCurveColor, 21},
        {m_smoothedCurveColor, 22},
    };
    for (const auto& [button, entry] : swatches)
        button->setColorIndex(entry);
    // Widgets in this list keep their room in the layout while hidden, so the rows around them do
    // not move. It matters for the resonance box and its swatch, which reloadFromOptions hides.
    for (QWidget* widget : {static_cast<QWidget*>(m_pitchOnSpectrogramColor), static_cast<QWidget*>(m_pitchOnSpectrumColor),
                            static_cast<QWidget*>(m_displaySpectrogramPeaks), static_cast<QWidget*>(m_spectrogramPeaksColor),
                            static_cast<QWidget*>(m_displaySpectrogramGeneratorResonances),
                            static_cast<QWidget*>(m_spectrogramResonancesColor)})
        setRetainSizeWhenHidden(widget, true, false);
    // Hidden, but not removed: connectControls and updateControls still use both buttons.
    m_radiusRelative->hide();
    m_radiusAbsolute->hide();
}

// Hands the editor to each swatch found below the page at the time of the call, so a swatch added
// in setupUi needs no extra line here, while one created later would be missed.
void AnalyzerOutputOptionsDialog::setFontAndColorEditor(FontAndColorProfileEditor* editor)
{
    for (ColorPanelButton2* swatch : findChildren<ColorPanelButton2*>())
        swatch->setProfileEditor(editor);
}

// Loads the options into the controls first, before any handler of this page is connected, and
// then wires each control to one of the two ways of applying an edit. With no engine the loading
// does nothing, but the connections are still made, and each immediate change looks for the engine
// anew.
void AnalyzerOutputOptionsDialog::connectControls()
{
    using Options::BrisantoGraphOptions;
    reloadFromOptions();

    // The new state is taken from the signal: applying pending edits first re-reads the boxes.
    using Change = std::function<void(BrisantoGraphOptions&, bool)>;
    // Connects a button so that its change is applied at once and the controls are then re-read.
    // The handler keeps its own copy of the change function for as long as the connection lives.
    // The inner lambda may refer to that copy because applyImmediately calls it before returning.
    auto immediate = [this](QAbstractButton* button, Change change) {
        connect(button, &QAbstractButton::toggled, this, [this, change = std::move(change)](bool checked) {
            applyImmediately(EngineUpdateLevel::Layout, true, [&change, checked](BrisantoGraphOptions& o) { change(o, checked); });
        });
    };
    // Turns a toggle of AnalyzerDisplayMode into a change function for immediate(). The mode is
    // asked for at the moment of the click, so the current one is used. If there is none, the
    // layout stays as it is and the re-read that follows sets the box back to what the layout
    // says.
    auto displayMode = [](void (AnalyzerDisplayMode::*toggle)(Options::WindowLayout&) const) {
        return [toggle](BrisantoGraphOptions& o, bool) {
            if (const AnalyzerDisplayMode* mode = o.displayMode())
                (mode->*toggle)(o.windowLayout);
        };
    };
    // These functions flip the stored option and ignore the state from the signal. That works
    // because the box showed the option before the click: with both on, the click clears the box
    // and the toggle clears the option. Should the two ever differ, the re-read in
    // applyImmediately lets the option win.
    immediate(m_longTermViewButton, [](BrisantoGraphOptions& o, bool) { o.toggleSpectrogramPane(); });
    immediate(m_analyzerSpectrogramButton, [](BrisantoGraphOptions& o, bool) { o.toggleDisplaySpectrogram(); });
    immediate(m_displayPitchOnSpectrogramButton, [](BrisantoGraphOptions& o, bool) { o.togglePitchOnSpectrogram(); });
    immediate(m_pianoOnSpectrogram, displayMode(&AnalyzerDisplayMode::togglePiano));
    immediate(m_staffViewOnSpectrogram, displayMode(&AnalyzerDisplayMode::toggleStaffView));
    immediate(m_secondarySpectrumButton, [](BrisantoGraphOptions& o, bool) { o.toggleSpectrumPane(); });
    immediate(m_analyzerSpectrumButton, [](BrisantoGraphOptions& o, bool) { o.toggleDisplaySpectrum(); });
    immediate(m_displayPitchOnSpectrumButton, [](BrisantoGraphOptions& o, bool) { o.togglePitchOnSpectrum(); });
    immediate(m_displayAverageSpectrumButton, [](BrisantoGraphOptions& o, bool) { o.toggleDisplayAverageSpectrum(); });
    immediate(m_unfilteredSpectrumCheckbox, [](BrisantoGraphOptions& o, bool) { o.toggleUnfilteredSpectrum(); });
    // This change goes to the engine with the new state instead of altering the options it is
    // handed. The re-read afterwards takes the box's state from resonanceCurve in the options.
    immediate(m_resonanceCurveCheckbox, [](BrisantoGraphOptions&, bool on) {
        if (AppEngine* e = AnalyzerOutputDetail::engine())
            e->setAnalyzerDisplayType(on);
    });
    immediate(m_pianoOnSpectrum, displayMode(&AnalyzerDisplayMode::toggleSpectrumPiano));
    immediate(m_staffViewOnSpectrum, displayMode(&AnalyzerDisplayMode::toggleSpectrumStaffView));
    // Each orientation group reaches its handler through its "vertical" button: choosing
    // "horizontal" unchecks it.
    immediate(m_verticalSpectrogramFrequency, [this](BrisantoGraphOptions& o, bool vertical) {
        o.windowLayout.setSpectrogramFrequencyVertical(vertical);
        updateViewButtonIcons();
    });
    immediate(m_verticalSpectrumFrequency, [this](BrisantoGraphOptions& o, bool vertical) {
        o.windowLayout.setSpectrumFrequencyVertical(vertical);
        updateViewButtonIcons();
    });

    // The smoothed curves are re-read by the options notice that their update raises.
    connect(m_smoothedSpectrumCheckbox, &QAbstractButton::toggled, this, [this](bool on) {
        applyImmediately(EngineUpdateLevel::Analyzers, false, [on](BrisantoGraphOptions& o) { o.analyzerDisplayType().displaySmoothedCurve = on; });
    });
    connect(m_smoothedAverageSpectraCheckbox, &QAbstractButton::toggled, this, [this](bool on) {
        applyImmediately(EngineUpdateLevel::Analyzers, false,
                         [on](BrisantoGraphOptions& o) { o.analyzerDisplayType().displaySmoothedAverageSpectra = on; });
    });
    // The number goes into the options as entered, whatever unit the edit shows; updateRadiusEdit
    // reads it back through the matching getter.
    connect(m_smoothedCurveRadius, &NumericEditWidget::valueChanged, this, [this](double value) {
        applyImmediately(EngineUpdateLevel::Analyzers, false, [value](BrisantoGraphOptions& o) { o.analyzerData.setSmoothedCurveRadius(value); });
    });
    connect(m_radiusRelative, &QAbstractButton::toggled, this, [this](bool on) {
        // Blocks the signals that the page itself emits until the change has been made and its
        // update requested; the signals of the controls are not affected.
        const QSignalBlocker blocker(this);
        applyImmediately(EngineUpdateLevel::Analyzers, false, [on](BrisantoGraphOptions& o) { o.analyzerData.dynamicSmoothingRadius = on; });
    });

    // A change of these boxes only marks the page; the new state stays in the box until OnOK reads
    // it. A box added to this list therefore also needs a line in OnOK and one in updateControls
    // or reloadFromOptions, or its edit would be marked but not stored, or stored but not shown.
    for (QCheckBox* deferred : {m_displayMeanPitchOnSpectrogram, m_displaySpectrogramPeaks,
                                m_displaySpectrogramGeneratorResonances, m_normalizeSpectrumButton,
                                m_trackPitchOn2ndSpectrumButton, m_trackFreqOn2ndSpectrum, m_trackIntensityOn2ndSpectrum,
                                m_trackPitchNoteDisplay, m_displayHarmonicLabels})
        connect(deferred, &QAbstractButton::toggled, this, &OptionsPage::SetModified);
    // Uses clicked, not toggled, because setChecked does not emit clicked: loading the stored type
    // leaves the page unmodified. A toggled signal would also come twice per choice, once from the
    // button that loses the check.
    for (QToolButton* button : m_spectrumTypeButtons)
        connect(button, &QAbstractButton::clicked, this, &OptionsPage::SetModified);
}

// Common path of the immediate controls: write pending edits, change the options, refresh the
// controls if asked, then request an update of the given level. Suppose "Mean Pitch" was just
// ticked and is still pending when "Spectrogram" is clicked. OnOK first stores the mean pitch line
// as on, so updateControls reads it back as on; without that step the box would return to its old
// state and the edit would be lost.
void AnalyzerOutputOptionsDialog::applyImmediately(EngineUpdateLevel level, bool reread,
                                                   const std::function<void(Options::BrisantoGraphOptions&)>& change)
{
    AppEngine* engine = AnalyzerOutputDetail::engine();
    if (!engine)
        return;
    // Deferred edits still waiting for the timer go first; the re-read below would drop them.
    if (isModified()) {
        // The timer is stopped because OnOK does its work now; it has nothing left to write once
        // the modified flag is cleared.
        applyTimer.stop();
        OnOK();
    }
    // The change gets a reference to the engine's own options, not a copy, so updateControls and
    // the update request below already see the result.
    change(engine->options());
    if (reread)
        updateControls();
    AnalyzerOutputDetail::requestUpdate(level);
}

// Copies the options into the controls that an immediate change can affect, plus some deferred
// ones. It does not look at the modified flag, so a pending edit in one of those deferred boxes is
// overwritten. The spectrum type and the note name, frequency, intensity and current note boxes
// are left to reloadFromOptions.
void AnalyzerOutputOptionsDialog::updateControls()
{
    using AnalyzerOutputDetail::setQuietly;
    AppEngine* engine = AnalyzerOutputDetail::engine();
    if (!engine)
        return;
    const Options::BrisantoGraphOptions& o = engine->options();
    const Options::AnalyzerDisplayType& d = o.analyzerDisplayType();
    const Options::WindowLayout& layout = o.windowLayout;
    using Layout = Options::WindowLayout;
    // Each view has one bit in the display mode: 2 for the long-term view, 1 for the short-term
    // view. A mode of 3 ticks both boxes, a mode of 2 only the long-term one.
    setQuietly(m_longTermViewButton, (o.analyzerDisplayMode & 2u) != 0);
    setQuietly(m_analyzerSpectrogramButton, d.displaySpectrogram);
    setQuietly(m_displayPitchOnSpectrogramButton, d.pitchOnSpectrogram());
    setQuietly(m_displayMeanPitchOnSpectrogram, d.showMeanPitchLine);
    setQuietly(m_displaySpectrogramPeaks, d.displaySpectrogramPeaks);
    setQuietly(m_displaySpectrogramGeneratorResonances, d.displaySpectrogramGeneratorResonances);
    setQuietly(m_pianoOnSpectrogram, layout.isVisible(Layout::PianoBit));
    setQuietly(m_staffViewOnSpectrogram, layout.isVisible(Layout::StaffViewBit));
    setQuietly(m_verticalSpectrogramFrequency, layout.spectrogramFrequencyVertical);
    // Both buttons are written because the checked button of an exclusive group ignores
    // setChecked(false). Going from vertical to horizontal, the first call leaves vertical
    // checked, and only checking horizontal here moves the mark.
    setQuietly(m_horizontalSpectrogramFrequency, !layout.spectrogramFrequencyVertical);
    setQuietly(m_secondarySpectrumButton, (o.analyzerDisplayMode & 1u) != 0);
    setQuietly(m_analyzerSpectrumButton, d.displaySpectrum);
    setQuietly(m_displayPitchOnSpectrumButton, d.pitchOnSpectrum());
    setQuietly(m_displayAverageSpectrumButton, d.displayAverageSpectrum);
    setQuietly(m_unfilteredSpectrumCheckbox, d.unfilteredSpectrum);
    setQuietly(m_resonanceCurveCheckbox, d.resonanceCurve);
    setQuietly(m_pianoOnSpectrum, layout.isVisible(Layout::SpectrumPianoBit));
    setQuietly(m_staffViewOnSpectrum, layout.isVisible(Layout::SpectrumStaffViewBit));
    setQuietly(m_verticalSpectrumFrequency, layout.spectrumFrequencyVertical);
    setQuietly(m_horizontalSpectrumFrequency, !layout.spectrumFrequencyVertical);
    setQuietly(m_smoothedSpectrumCheckbox, d.displaySmoothedCurve);
    setQuietly(m_smoothedAverageSpectraCheckbox, d.displaySmoothedAverageSpectra);
    setQuietly(m_normalizeSpectrumButton, d.normalizeSpectrum);
    updateRadiusEdit();
    setQuietly(m_radiusRelative, false);
    setQuietly(m_radiusAbsolute, true);
    setQuietly(m_displayHarmonicLabels, d.harmonicsLabel);
}

// Full refresh from the options: sizes and icons, the controls that updateControls leaves out,
// then updateControls itself. Edits not yet written are discarded, and the modified flag is
// cleared last to match. With no engine it returns before that, leaving both the controls and the
// flag alone.
void AnalyzerOutputOptionsDialog::reloadFromOptions()
{
    using AnalyzerOutputDetail::setQuietly;
    AppEngine* engine = AnalyzerOutputDetail::engine();
    if (!engine)
        return;
    const Options::AnalyzerDisplayType& d = engine->options().analyzerDisplayType();
    ScreenScale& scale = ScreenScale::instance();
    const int iconSize = scale.scaleXRounded(32);
    for (QToolButton* button : m_spectrumTypeButtons) {
        button->setIconSize(QSize(iconSize, iconSize));
        button->setStyleSheet(QStringLiteral("padding: %1px;").arg(scale.scaleXRounded(1)));
    }
    // Auto-exclusive buttons cannot all be unchecked; a stored type none of them shows unchecks
    // every one of them for a moment without exclusivity.
    for (size_t i = 0; i < m_spectrumTypeButtons.size(); ++i) {
        QToolButton* button = m_spectrumTypeButtons[i];
        const QSignalBlocker blocker(button);
        // Exclusivity is lifted just for the button being written, so checking it does not uncheck
        // the others; each gets its own comparison in turn. Going from the third type to the
        // first, both are checked for a moment until the loop reaches the third and clears it.
        button->setAutoExclusive(false);
        button->setChecked(d.spectrumType2 == m_spectrumTypeValues[i]);
        button->setAutoExclusive(true);
    }
    setQuietly(m_trackPitchOn2ndSpectrumButton, d.trackPitchOn2ndSpectrum);
    setQuietly(m_trackFreqOn2ndSpectrum, d.showFreqOn2ndSpectrum);
    setQuietly(m_trackIntensityOn2ndSpectrum, d.showIntensityOn2ndSpectrum);
    setQuietly(m_trackPitchNoteDisplay, d.trackPitchNoteDispatch);
    // Only the controls are hidden. The box is still filled by updateControls and read by OnOK, so
    // the stored setting passes through unchanged.
    m_displaySpectrogramGeneratorResonances->hide();
    m_spectrogramResonancesColor->hide();
    const IconStrip& scaleStrip = iconStrip(AnalyzerOutputDetail::ScaleStrip);
    // Tile 2 of the scale strip stands for a vertical frequency axis and tile 3 for a horizontal
    // one, the same in both views.
    for (QRadioButton* vertical : {m_verticalSpectrogramFrequency, m_verticalSpectrumFrequency})
        vertical->setIcon(iconTile(scaleStrip, 2));
    for (QRadioButton* horizontal : {m_horizontalSpectrogramFrequency, m_horizontalSpectrumFrequency})
        horizontal->setIcon(iconTile(scaleStrip, 3));
    updateViewButtonIcons();
    updateControls();
    clearModified();
}

// Sets range, value and unit in one call. The limits are 0 to 500 in either unit and the number is
// not converted here: a radius of 50 shows as 50 percent when dynamicSmoothingRadius is set and as
// 50 Hz otherwise. The edit's signals are blocked meanwhile, so that showing the stored value does
// not start another immediate change.
void AnalyzerOutputOptionsDialog::updateRadiusEdit()
{
    AppEngine* engine = AnalyzerOutputDetail::engine();
    if (!engine)
        return;
    const Options::AnalyzerData& data = engine->options().analyzerData;
    // A relative radius is a percentage of the pitch, and shows as one.
    const int unit = data.dynamicSmoothingRadius ? NumericEditUnit::Percent : NumericEditUnit::Hz;
    const QSignalBlocker blocker(m_smoothedCurveRadius);
    m_smoothedCurveRadius->setRange(0, 500, data.smoothedCurveRadius(), unit, 0, 1, true);
}

// Gives each view box an icon that matches the direction of its frequency axis. A vertical axis
// uses tiles 0 and 1 of the strip, a horizontal one the tiles 14 places further on, 14 and 15.
// updateControls does not call this, so code that changes an orientation has to.
void AnalyzerOutputOptionsDialog::updateViewButtonIcons()
{
    AppEngine* engine = AnalyzerOutputDetail::engine();
    if (!engine)
        return;
    const Options::WindowLayout& layout = engine->options().windowLayout;
    const IconStrip& strip = iconStrip(AnalyzerOutputDetail::MainframeStrip);
    m_longTermViewButton->setIcon(iconTile(strip, layout.spectrogramFrequencyVertical ? 0 : 14));
    m_secondarySpectrumButton->setIcon(iconTile(strip, layout.spectrumFrequencyVertical ? 1 : 15));
}

// Writes the deferred controls into the options, both for a pending edit that applyImmediately
// flushes and as the page's own apply step. An unmodified page returns at once and causes no
// engine update. Without an engine the flag stays set, so the edits remain pending instead of
// being counted as written.
void AnalyzerOutputOptionsDialog::OnOK()
{
    AppEngine* engine = AnalyzerOutputDetail::engine();
    if (!engine || !isModified())
        return;
    Options::AnalyzerDisplayType& d = engine->options().analyzerDisplayType();
    // If no button is checked, the loop ends without storing anything. This is the case after
    // loading a type that none of the buttons stands for, and it keeps that type intact while the
    // other settings are saved.
    for (size_t i = 0; i < m_spectrumTypeButtons.size(); ++i) {
        if (m_spectrumTypeButtons[i]->isChecked()) {
            d.spectrumType2 = m_spectrumTypeValues[i];
            break;
        }
    }
    d.normalizeSpectrum = m_normalizeSpectrumButton->isChecked();
    d.trackPitchOn2ndSpectrum = m_trackPitchOn2ndSpectrumButton->isChecked();
    d.showFreqOn2ndSpectrum = m_trackFreqOn2ndSpectrum->isChecked();
    d.showIntensityOn2ndSpectrum = m_trackIntensityOn2ndSpectrum->isChecked();
    d.trackPitchNoteDispatch = m_trackPitchNoteDisplay->isChecked();
    d.showMeanPitchLine = m_displayMeanPitchOnSpectrogram->isChecked();
    d.displaySpectrogramPeaks = m_displaySpectrogramPeaks->isChecked();
    d.displaySpectrogramGeneratorResonances = m_displaySpectrogramGeneratorResonances->isChecked();
    d.harmonicsLabel = m_displayHarmonicLabels->isChecked();
    // The modified flag goes before the update: its options notice re-reads this tab.
    clearModified();
    // The deferred settings are written as one batch without tracking which of them changed, so
    // the widest level is requested rather than the Layout or Analyzers level of the immediate
    // changes.
    engine->requestUpdate(EngineUpdateLevel::All, false);
}
