/*
 * Builds a form with a fundamental row and one row for the slider line being edited, and keeps the
 * two in step. A private slider holds the one shared value, its fundamental, from which both rows
 * are derived. An edit in either row arrives through its controller's hasChanged signal at a slot,
 * which stores the new fundamental in that slider and then refreshes the opposite row. The line
 * number k sets the ratio: k + 1 for harmonics, 1 / (-k + 1) for subharmonics. The controls have
 * to exist before the controllers are attached to them.
 */
#include "dialogs/files/SetSliderFrequencyDialog.h"

#include "widgets/FontStyleComboBox.h"
#include "widgets/FreqRangeWidgetController.h"
#include "widgets/NumericEdit.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cstdlib>

namespace SetSliderFrequencyDialogDetail {
constexpr double kMaximum = 20000.0;
constexpr int kDecimals = 3;
} // namespace SetSliderFrequencyDialogDetail

SetSliderFrequencyDialog::SetSliderFrequencyDialog(const SliderLineRef& line, QWidget* parent)
    : QDialog(parent), m_slider(std::make_unique<OvertoneSlider>())
{
    // The line's number, kind and distance are copied, but its slider pointer leads to the private
    // slider and its line pointer is dropped. If the given line has no slider, the copy keeps the
    // fundamental it was constructed with.
    m_line.sliderIndex = 0;
    m_line.slider = m_slider.get();
    m_line.line = nullptr;
    m_line.lineNumber = line.lineNumber;
    m_line.kind = line.kind;
    m_line.distance = line.distance;
    if (line.slider)
        m_slider->setFundamental(line.slider->fundamental, false);
    buildForm();
    // The size is taken while all three rows still count towards the hint; setUpRows hides one or
    // two of them afterwards.
    resize(minimumSizeHint());
    setUpRows();
}

SetSliderFrequencyDialog::~SetSliderFrequencyDialog() = default;

void SetSliderFrequencyDialog::buildForm()
{
    setObjectName(QStringLiteral("SetSliderFrequencyDialog"));
    resize(438, 194);
    setWindowTitle(tr("Set Slider Frequency"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    grid->setVerticalSpacing(6);
    // These helpers make the dialog the parent, which therefore owns the controls, and give each
    // one its member name as object name.
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto combo = [this](const char* name) {
        auto* c = new FontStyleComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    auto edit = [this](const char* name) {
        auto* e = new NumericEditWidget(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    m_noteHeader = label("m_noteHeader", tr("Note:"));
    m_frequencyHeader = label("m_frequencyHeader", tr("Frequency:"));
    // Placeholder text: setUpRows writes the real caption if the row is in use and hides the row
    // otherwise.
    m_harmonicLabel = label("m_harmonicLabel", QStringLiteral("TextLabel"));
    m_harmonicNote = combo("m_harmonicNote");
    m_harmonicFrequency = edit("m_harmonicFrequency");
    m_fundamentalLabel = label("m_fundamentalLabel", tr("Fundamental:"));
    m_fundamentalNote = combo("m_fundamentalNote");
    m_fundamentalFrequency = edit("m_fundamentalFrequency");
    m_subHarmonicLabel = label("m_subHarmonicLabel", QStringLiteral("TextLabel"));
    m_subHarmonicNote = combo("m_subHarmonicNote");
    m_subHarmonicFrequency = edit("m_subHarmonicFrequency");
    grid->addWidget(m_noteHeader, 0, 1);
    grid->addWidget(m_frequencyHeader, 0, 2);
    grid->addWidget(m_harmonicLabel, 1, 0);
    grid->addWidget(m_harmonicNote, 1, 1);
    grid->addWidget(m_harmonicFrequency, 1, 2);
    grid->addWidget(m_fundamentalLabel, 2, 0);
    grid->addWidget(m_fundamentalNote, 2, 1);
    grid->addWidget(m_fundamentalFrequency, 2, 2);
    // Takes up the spare width in a fourth column, so that the three columns in use don't have to.
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 3);
    grid->addWidget(m_subHarmonicLabel, 3, 0);
    grid->addWidget(m_subHarmonicNote, 3, 1);
    grid->addWidget(m_subHarmonicFrequency, 3, 2);
    layout->addLayout(grid);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void SetSliderFrequencyDialog::setUpRows()
{
    using namespace SetSliderFrequencyDialogDetail;
    // k = 0 is the fundamental itself. k = 2 is captioned "Harmonic 3" and k = -2 "Subharmonic
    // 1/3", so the caption's number is one more than the distance from 0.
    const int k = m_line.lineNumber;
    const double f = m_line.frequency();
    m_fundamentalController = new FreqRangeWidgetController(this, m_fundamentalNote, m_fundamentalFrequency);
    m_fundamentalController->initSingle(k == 0 ? f : m_slider->fundamental, kMaximum, kDecimals);
    // Connected after the initial value is set, so that first fill can't come back through the
    // slot.
    connect(m_fundamentalController, &FreqRangeWidgetController::hasChanged, this,
            &SetSliderFrequencyDialog::onFundamentalChanged);

    const auto hideRow = [](QWidget* a, QWidget* b, QWidget* c) {
        a->hide();
        b->hide();
        c->hide();
    };
    // Both tests hold for k = 0, which leaves the fundamental row alone.
    if (k <= 0)
        hideRow(m_harmonicLabel, m_harmonicNote, m_harmonicFrequency);
    if (k >= 0)
        hideRow(m_subHarmonicLabel, m_subHarmonicNote, m_subHarmonicFrequency);
    if (k > 0) {
        m_harmonicLabel->setText(tr("Harmonic %1:").arg(k + 1));
        m_harmonicController = new FreqRangeWidgetController(this, m_harmonicNote, m_harmonicFrequency);
        m_harmonicController->initSingle(f, (k + 1) * kMaximum, kDecimals);
        connect(m_harmonicController, &FreqRangeWidgetController::hasChanged, this,
                &SetSliderFrequencyDialog::onLineChanged);
    } else if (k < 0) {
        m_subHarmonicLabel->setText(tr("Subharmonic 1/%1:").arg(-k + 1));
        m_subHarmonicController = new FreqRangeWidgetController(this, m_subHarmonicNote, m_subHarmonicFrequency);
        m_subHarmonicController->initSingle(f, kMaximum, kDecimals);
        connect(m_subHarmonicController, &FreqRangeWidgetController::hasChanged, this,
                &SetSliderFrequencyDialog::onLineChanged);
    }
}

void SetSliderFrequencyDialog::onFundamentalChanged()
{
    using namespace SetSliderFrequencyDialogDetail;
    m_slider->setFundamental(static_cast<float>(m_fundamentalController->value()), false);
    // Read back from the slider, so the other row follows the value as stored in a float and not
    // the typed double. With k = 2 a fundamental of 220 shows 660; with k = -2 a fundamental of
    // 300 shows 100.
    const double fundamental = m_slider->fundamental;
    const int k = m_line.lineNumber;
    if (k > 0 && m_harmonicController) {
        const double x = (k + 1) * fundamental;
        if (x > m_harmonicMaximum) {
            m_harmonicMaximum = 1.5 * x;
            m_harmonicController->initSingle(x, m_harmonicMaximum, kDecimals);
        } else {
            m_harmonicController->setSingleFrequency(x);
        }
    } else if (k < 0 && m_subHarmonicController) {
        m_subHarmonicController->setSingleFrequency(fundamental / (-k + 1));
    }
}

void SetSliderFrequencyDialog::onLineChanged()
{
    using namespace SetSliderFrequencyDialogDetail;
    const int k = m_line.lineNumber;
    // The inverse of onFundamentalChanged: with k = -2 an entry of 100 gives a fundamental of 300,
    // with k = 2 an entry of 660 gives 220. For k = 0 there is no second row and nothing to do.
    if (k < 0 && m_subHarmonicController)
        m_slider->setFundamental(static_cast<float>((-k + 1) * m_subHarmonicController->value()), false);
    else if (k > 0 && m_harmonicController)
        m_slider->setFundamental(static_cast<float>(m_harmonicController->value() / (k + 1)), false);
    else
        return;
    const double x = m_slider->fundamental;
    // A subharmonic can push the fundamental past its limit: k = -2 with 10000 entered gives
    // 30000, over the initial 20000, so the field is set up again with a limit of 45000. The new
    // limit is remembered, and later values up to it just replace the number.
    if (x > m_fundamentalMaximum) {
        m_fundamentalMaximum = 1.5 * x;
        m_fundamentalController->initSingle(x, m_fundamentalMaximum, kDecimals);
    } else {
        m_fundamentalController->setSingleFrequency(x);
    }
}
