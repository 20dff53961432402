#include "dialogs/settings/SliderOptionsDialog.h"

#include "dialogs/settings/PageWidgets.h"
#include "dialogs/settings/SettingsPageHost.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/UpdateLevels.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/SliderData.h"
#include "widgets/IconTiles.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace SliderOptionsDetail {

const char* const context = "SliderOptionsForm";
constexpr int SliderIconStrip = 10;

enum SnapMode : uint32_t
{
    NoSnapping = 0,
    SnapTempered = 1,
    SnapPeak = 2,
    NoSnappingAfterTempered = 3,
};

QSpacerItem* fixedSpacer(int w, int h)
{
    return new QSpacerItem(w, h, QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace SliderOptionsDetail

void Ui::SliderOptionsForm::setupUi(QWidget* page)
{
    using namespace PageWidgets;
    using SliderOptionsDetail::fixedSpacer;
    const char* c = SliderOptionsDetail::context;
    auto tr = [c](const char* text) { return QCoreApplication::translate(c, text); };
    page->setObjectName(QStringLiteral("SliderOptionsForm"));
    page->setWindowTitle(tr("Overtone Sliders"));
    page->resize(581, 480);
    const PageWidgets::PageFrame form = PageWidgets::pageFrame(page, c, "Overtone Sliders");
    frame = form.frame;
    QVBoxLayout* body = form.body;
    m_titleLabel = form.title;

    auto* top = new QGridLayout;
    top->setSpacing(6);
    m_showSliders = checkBox(c, frame, "m_showSliders", "show sliders");
    m_showSliders->setToolTip(tr("If checked, sliders will be shown on top of the spectrogram and spectrum. If "
                                 "unchecked, the sliders still exist, but won't be displayed."));
    top->addWidget(m_showSliders, 0, 0);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
    m_slidersSpatial = checkBox(c, frame, "m_slidersSpatial", "fixate sliders on screen");
    m_slidersSpatial->setToolTip(tr("If enabled, sliders will be fixated on the screen, even while the recording "
                                    "is scrolled. If disabled, sliders will be placed at specific times in the "
                                    "recording."));
    label_2 = PageWidgets::label(c, frame, "label_2", "Number of overtone sliders:");
    m_editSpinNumSliders = edit(frame, "m_editSpinNumSliders");
    m_editSpinNumSliders->setToolTip(tr("Number of overtone sliders"));
    top->addWidget(m_slidersSpatial, 1, 0);
    top->addItem(fixedSpacer(30, 20), 1, 1);
    top->addWidget(label_2, 1, 2);
    top->addWidget(m_editSpinNumSliders, 1, 3);
    body->addLayout(top);
    body->addSpacerItem(fixedSpacer(20, 10));

    groupBox = named(new QGroupBox(tr("Overtone Slider Labels"), frame), "groupBox");
    labelsLayout = new QGridLayout(groupBox);
    m_displayNote = checkBox(c, groupBox, "m_displayNote", "note name");
    m_displayNote->setToolTip(tr("Display the nearest tempered tone to a slider, and the difference in cent."));
    m_hideMiddleLabels = checkBox(c, groupBox, "m_hideMiddleLabels", "hide middle labels");
    m_hideMiddleLabels->setToolTip(tr("If checked, only the fundamental and highest harmonic of a slider will be "
                                      "shown with notename and frequency. The other harmonics will only have their "
                                      "number shown."));
    const QString transparencyTip = tr("If set, the sliders in the analyzer view will be made transparent so that "
                                       "the spectrogram underneath can shine through.");
    m_transparentSliders = checkBox(c, groupBox, "m_transparentSliders", "Transparency:");
    m_transparentSliders->setToolTip(transparencyTip);
    m_editSpinSliderTransparency = edit(groupBox, "m_editSpinSliderTransparency");
    m_editSpinSliderTransparency->setToolTip(transparencyTip);
    auto* transparencyRow = new QHBoxLayout;
    transparencyRow->addWidget(m_transparentSliders);
    transparencyRow->addWidget(m_editSpinSliderTransparency);
    m_displayFrequency = checkBox(c, groupBox, "m_displayFrequency", "frequency");
    m_displayFrequency->setToolTip(tr("Display the frequency of a slider in Hertz."));
    m_onlyUndertoneOctaves = checkBox(c, groupBox, "m_onlyUndertoneOctaves", "undertone octaves only");
    m_onlyUndertoneOctaves->setToolTip(tr("When set, show only those undertones that are an octave of the "
                                          "fundamental."));
    labelsLayout->addWidget(m_displayNote, 0, 0);
    labelsLayout->addWidget(m_hideMiddleLabels, 0, 1);
    labelsLayout->addLayout(transparencyRow, 0, 2);
    labelsLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
    labelsLayout->addWidget(m_displayFrequency, 1, 0);
    labelsLayout->addWidget(m_onlyUndertoneOctaves, 1, 1);
    body->addWidget(groupBox);
    body->addSpacerItem(fixedSpacer(20, 10));

    columnsLayout = new QHBoxLayout;
    columnsLayout->setSpacing(15);
    leftColumn = new QVBoxLayout;
    groupBox_2 = named(new QGroupBox(tr("Snapping"), frame), "groupBox_2");
    auto* snapping = new QVBoxLayout(groupBox_2);
    snapping->setSpacing(8);
    m_snapModeNone = radio(c, groupBox_2, "m_snapModeNone", "no snapping");
    m_snapModeNone->setToolTip(tr("Disable all snapping when moving sliders."));
    m_snapModeTempered = radio(c, groupBox_2, "m_snapModeTempered", "snap to nearest musical note");
    m_snapModeTempered->setToolTip(tr("If set, sliders can only be moved on well-tempered tones. Hold ALT while "
                                      "moving sliders to reverse snapping behavior temporarily."));
    m_snapModePeak = radio(c, groupBox_2, "m_snapModePeak", "snap to nearest peak in spectrum");
    m_snapModePeak->setToolTip(tr("When moving sliders, snap to the nearest spectral peak in the current recording "
                                  "at the current cursor pos."));
    snapping->addWidget(m_snapModeNone);
    snapping->addWidget(m_snapModeTempered);
    snapping->addWidget(m_snapModePeak);
    leftColumn->addWidget(groupBox_2);
    groupBox_3 = named(new QGroupBox(tr("Editing"), frame), "groupBox_3");
    auto* editing = new QVBoxLayout(groupBox_3);
    m_highlightNoteBoundaries = checkBox(c, groupBox_3, "m_highlightNoteBoundaries", "highlight note borders");
    m_highlightNoteBoundaries->setToolTip(tr("Draw the borders between notes in a brighter color for better "
                                             "visibility during editing."));
    editing->addWidget(m_highlightNoteBoundaries);
    leftColumn->addWidget(groupBox_3);
    columnsLayout->addLayout(leftColumn);

    groupBox_4 = named(new QGroupBox(tr("Playback"), frame), "groupBox_4");
    auto* playback = new QVBoxLayout(groupBox_4);
    playback->setSpacing(10);
    m_playbackPlaySliders = checkBox(c, groupBox_4, "m_playbackPlaySliders", "play sliders during playback");
    m_playbackPlaySliders->setToolTip(
        tr("<b>Slider Playback</b><br/>Play sliders during playback of the recording.<br/>This only works for "
           "sliders that are bound to the recording, and not for sliders that are fixated on the screen.<br/><br/>"
           "Select top labels (highest overtone) and fundamental label to be played with the checkboxes below."));
    m_playTopLabels = checkBox(c, groupBox_4, "m_playTopLabels", "play top labels");
    m_playTopLabels->setToolTip(tr("If enabled, when clicking on the fundamental tone of an overtone slider, the "
                                   "highest tone will be played together with the fundmental."));
    m_playBottomLabels = checkBox(c, groupBox_4, "m_playBottomLabels", "play bottom labels");
    m_playBottomLabels->setToolTip(tr("If enabled, play the slider of the first harmonic (the fundamental) during "
                                      "slider playback."));
    m_playStereo = checkBox(c, groupBox_4, "m_playStereo", "play multiple sliders in stereo");
    m_playStereo->setToolTip(
        tr("If enabled, play multiple slider in stereo. For example, if there are four sliders, the left two "
           "sliders will be played by the left channel, and the right two sliders will be played by the right "
           "channel. If not enabled, all sliders will be played together in mono."));
    playback->addWidget(m_playbackPlaySliders);
    playback->addWidget(m_playTopLabels);
    playback->addWidget(m_playBottomLabels);
    playback->addWidget(m_playStereo);
    playback->addStretch(1);
    columnsLayout->addWidget(groupBox_4);
    body->addLayout(columnsLayout);
    body->addSpacerItem(fixedSpacer(20, 10));

    groupBox_5 = named(new QGroupBox(tr("Practice"), frame), "groupBox_5");
    auto* practice = new QVBoxLayout(groupBox_5);
    practice->setSpacing(6);
    m_remoteControlSingleSlider =
        checkBox(c, groupBox_5, "m_remoteControlSingleSlider", "set single slider when playing tones in other view");
    m_remoteControlSingleSlider->setToolTip(
        tr("This allows to practice single tones taken from a longer piece. When two views are active, and one view "
           "has only a single slider, clicking on a slider in the other view, or on the piano, will set the "
           "fundamental for the single slider."));
    m_pianoSetsSlider = checkBox(c, groupBox_5, "m_pianoSetsSlider", "Piano sets active slider");
    m_pianoSetsSlider->setToolTip(tr("If checked, pressing the piano will set the active slider to the frequency "
                                     "of that piano tone."));
    practice->addWidget(m_remoteControlSingleSlider);
    practice->addWidget(m_pianoSetsSlider);
    body->addWidget(groupBox_5);
    body->addSpacerItem(new QSpacerItem(20, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));

    QWidget* order[] = {m_showSliders, m_slidersSpatial, m_editSpinNumSliders, m_displayNote, m_hideMiddleLabels,
                        m_transparentSliders, m_editSpinSliderTransparency, m_displayFrequency,
                        m_onlyUndertoneOctaves, m_snapModeNone, m_snapModeTempered, m_snapModePeak,
                        m_playbackPlaySliders, m_playTopLabels, m_playBottomLabels, m_playStereo,
                        m_highlightNoteBoundaries, m_remoteControlSingleSlider};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

SliderOptionsDialog::SliderOptionsDialog(QWidget* parent) : OptionsPage(parent)
{
    using namespace SliderOptionsDetail;
    setupUi(this);
    setTitleLabel(m_titleLabel);
    labelsLayout->setHorizontalSpacing(22);
    columnsLayout->setContentsMargins(0, 4, 0, 4);
    leftColumn->setContentsMargins(0, 0, 12, 0);
    for (QGroupBox* group : {groupBox, groupBox_2, groupBox_3, groupBox_4, groupBox_5})
        group->layout()->setContentsMargins(12, 0, 6, 9);

    int maxSliders = SliderData::StaticSliderLimit;
    int count = 0;
    int transparency = 80;
    if (AppEngine* engine = PageWidgets::engine()) {
        const SliderData& s = engine->currentSliderData();
        maxSliders = s.maxSliders;
        count = s.numSliders;
        transparency = engine->options().sliderTransparencyValue;
    }
    m_editSpinNumSliders->setRange(0, maxSliders, 0, NumericEditUnit::None, 0, 1, false);
    m_editSpinNumSliders->setValueQuietly(count);
    m_editSpinSliderTransparency->setRange(20, 90, 20, NumericEditUnit::Percent, 0, 1, false);
    m_editSpinSliderTransparency->setValueQuietly(transparency);
    readControls();

    connect(m_editSpinNumSliders, &NumericEditWidget::valueChanged, this, &SliderOptionsDialog::onSliderCountChanged);
    connect(m_slidersSpatial, &QCheckBox::toggled, this, &SliderOptionsDialog::onFixateToggled);
    // These two act through the main window's commands at once and are no edits of this page.
    connect(m_displayNote, &QCheckBox::toggled, this, [this] { triggerAction(Commands::ToolbarShowNotename); });
    connect(m_displayFrequency, &QCheckBox::toggled, this, [this] { triggerAction(Commands::ToolbarShowFrequency); });
    connect(m_editSpinSliderTransparency, &NumericEditWidget::valueChanged, this, &SliderOptionsDialog::SetModified);
    for (QRadioButton* r : {m_snapModeNone, m_snapModeTempered, m_snapModePeak})
        connect(r, &QRadioButton::clicked, this, &SliderOptionsDialog::SetModified);
    for (QCheckBox* box : {m_transparentSliders, m_hideMiddleLabels, m_highlightNoteBoundaries, m_playTopLabels,
                           m_playBottomLabels, m_playStereo, m_onlyUndertoneOctaves, m_playbackPlaySliders,
                           m_showSliders, m_remoteControlSingleSlider, m_pianoSetsSlider})
        connect(box, &QCheckBox::toggled, this, &SliderOptionsDialog::SetModified);

    const IconStrip& strip = iconStrip(SliderIconStrip);
    m_slidersSpatial->setIcon(iconTile(strip, 2));
    m_displayNote->setIcon(iconTile(strip, 4));
    m_displayFrequency->setIcon(iconTile(strip, 5));
    m_transparentSliders->setIcon(iconTile(strip, 7));
}

SliderOptionsDialog::~SliderOptionsDialog() = default;

void SliderOptionsDialog::selectSnapModeButton()
{
    using namespace SliderOptionsDetail;
    AppEngine* engine = PageWidgets::engine();
    if (!engine)
        return;
    switch (engine->options().snapMode) {
    case SnapTempered:
        PageWidgets::setQuietly(m_snapModeTempered, true);
        break;
    case SnapPeak:
        PageWidgets::setQuietly(m_snapModePeak, true);
        break;
    default:
        PageWidgets::setQuietly(m_snapModeNone, true);
        break;
    }
}

// Everything but the count and the transparency, which the first read sets with their ranges.
void SliderOptionsDialog::readControls()
{
    using PageWidgets::setQuietly;
    AppEngine* engine = PageWidgets::engine();
    if (!engine)
        return;
    const SliderData& s = engine->currentSliderData();
    const SliderData& d = engine->defaultSliderData();
    const Options::BrisantoGraphOptions& o = engine->options();
    setQuietly(m_transparentSliders, o.drawTransparentSliders);
    setQuietly(m_displayFrequency, d.showFrequency);
    setQuietly(m_displayNote, d.showNoteName);
    setQuietly(m_hideMiddleLabels, s.hideMiddleLabels);
    setQuietly(m_playTopLabels, s.playTopLabels);
    setQuietly(m_playBottomLabels, s.playBottomLabels);
    setQuietly(m_playStereo, o.playSlidersInStereo);
    setQuietly(m_playbackPlaySliders, s.playbackPlay);
    setQuietly(m_showSliders, s.showSliders);
    setQuietly(m_onlyUndertoneOctaves, s.drawOnlyUndertoneOctaves);
    setQuietly(m_highlightNoteBoundaries, s.highlightNoteBoundaries);
    selectSnapModeButton();
    setQuietly(m_slidersSpatial, !s.temporal);
    setQuietly(m_remoteControlSingleSlider, o.remoteControlSingleSlider);
    setQuietly(m_pianoSetsSlider, o.pianoSetsActiveSlider);
    updateCountEnabling();
}

void SliderOptionsDialog::updateFromSettings()
{
    AppEngine* engine = PageWidgets::engine();
    if (!engine)
        return;
    m_editSpinNumSliders->setValueQuietly(engine->currentSliderData().numSliders);
    m_editSpinSliderTransparency->setValueQuietly(engine->options().sliderTransparencyValue);
    readControls();
}

void SliderOptionsDialog::onActiveFileSessionChanged(FileSession* session)
{
    (void)session;
    // The controls belong to the layout they were read from; edits not yet applied go with it.
    const bool wasTracking = changeTracking();
    setChangeTracking(false);
    clearModified();
    updateFromSettings();
    setChangeTracking(wasTracking);
}

void SliderOptionsDialog::updateCountEnabling()
{
    m_editSpinNumSliders->setEnabled(m_slidersSpatial->isChecked() || m_editSpinNumSliders->value() == 0);
}

void SliderOptionsDialog::onSliderCountChanged(double value)
{
    // A count above zero fixes the sliders on the screen.
    if (value > 0)
        PageWidgets::setQuietly(m_slidersSpatial, true);
    SetModified();
}

void SliderOptionsDialog::onFixateToggled()
{
    updateCountEnabling();
    SetModified();
}

void SliderOptionsDialog::triggerAction(Commands::Id command)
{
    if (SettingsPageHost* host = SettingsPageHost::installed())
        if (QAction* action = host->actionById(command))
            action->activate(QAction::Trigger);
}

void SliderOptionsDialog::OnOK()
{
    using namespace SliderOptionsDetail;
    AppEngine* engine = PageWidgets::engine();
    if (!engine)
        return;
    SliderData& s = engine->currentSliderData();
    Options::BrisantoGraphOptions& o = engine->options();
    s.showFrequency = m_displayFrequency->isChecked();
    s.showNoteName = m_displayNote->isChecked();
    s.hideMiddleLabels = m_hideMiddleLabels->isChecked();
    s.playTopLabels = m_playTopLabels->isChecked();
    s.playBottomLabels = m_playBottomLabels->isChecked();
    s.playbackPlay = m_playbackPlaySliders->isChecked();
    s.showSliders = m_showSliders->isChecked();
    s.drawOnlyUndertoneOctaves = m_onlyUndertoneOctaves->isChecked();
    s.highlightNoteBoundaries = m_highlightNoteBoundaries->isChecked();
    s.setTemporal(!m_slidersSpatial->isChecked());
    s.setNumSliders(static_cast<int>(m_editSpinNumSliders->value()), false);
    if (m_snapModeNone->isChecked())
        // Remembers whether tempered snapping was on before, so that it can come back with Alt.
        o.snapMode = (o.snapMode == SnapTempered || o.snapMode == NoSnappingAfterTempered) ? NoSnappingAfterTempered
                                                                                           : NoSnapping;
    else if (m_snapModeTempered->isChecked())
        o.snapMode = SnapTempered;
    else if (m_snapModePeak->isChecked())
        o.snapMode = SnapPeak;
    o.drawTransparentSliders = m_transparentSliders->isChecked();
    o.sliderTransparencyValue = static_cast<int32_t>(m_editSpinSliderTransparency->value());
    o.remoteControlSingleSlider = m_remoteControlSingleSlider->isChecked();
    o.pianoSetsActiveSlider = m_pianoSetsSlider->isChecked();
    o.playSlidersInStereo = m_playStereo->isChecked();
    if (isModified())
        engine->requestUpdate(EngineUpdateLevel::All, false);
    clearModified();
}
