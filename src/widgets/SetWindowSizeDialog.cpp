/*
 * Lets the user pick a window size as one of three presets or as free numbers, and keeps the last
 * accepted size in the engine's image export options. The two text fields hold the current size;
 * the radio buttons are derived from them, so every change ends in updateRadio. Stored options
 * fill the fields at construction, clicks and typing alter them, and accepting the dialog writes
 * them back. Cancelling leaves the stored size as it was.
 */
#include "widgets/SetWindowSizeDialog.h"

#include "engine/control/facade/AppEngine.h"
#include "options/ExportOptions.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace SetWindowSizeDialogDetail {
// Reads a field as a whole number. Text that does not parse completely, such as an empty field or
// "12a", counts as 0, so callers never see a parse error.
int fieldNumber(const QLineEdit* edit)
{
    bool ok = false;
    const int value = edit->text().toInt(&ok);
    return ok ? value : 0;
}

// Points into the running engine's own options, so callers must not delete the result. It is null
// when no engine is running, and both callers check for that.
Options::ImageExportOptions* imageOptions()
{
    AppEngine* engine = AppEngine::running();
    return engine ? &engine->imageExportOptions() : nullptr;
}
} // namespace SetWindowSizeDialogDetail

SetWindowSizeDialog::SetWindowSizeDialog(QWidget* parent) : QDialog(parent)
{
    setupUi();
    loadRequestedSize();
    // The size is saved on the accepted signal, so rejecting the dialog never reaches OnOK.
    connect(this, &QDialog::accepted, this, &SetWindowSizeDialog::OnOK);
    // The radios are wired by clicked, which only user action or click() emits. The setChecked
    // calls in updateRadio therefore cannot come back here and rewrite the fields.
    connect(m_hdRadio, &QRadioButton::clicked, this, [this]() { OnBnClickedRadioResolution(1280, 720); });
    connect(m_fullHDRadio, &QRadioButton::clicked, this, [this]() { OnBnClickedRadioResolution(1920, 1080); });
    connect(m_4kRadio, &QRadioButton::clicked, this, [this]() { OnBnClickedRadioResolution(3840, 2160); });
    // The lambda captures this, not the numbers, so it uses the custom size as it stands at the
    // moment of the click.
    connect(m_customRadio, &QRadioButton::clicked, this,
            [this]() { OnBnClickedRadioResolution(customWidth, customHeight); });
    connect(m_width, &QLineEdit::textChanged, this, &SetWindowSizeDialog::OnEnChangeWidth);
    connect(m_height, &QLineEdit::textChanged, this, &SetWindowSizeDialog::OnEnChangeHeight);
    connect(m_swapDimensionsButton, &QToolButton::clicked, this, &SetWindowSizeDialog::onClickSwapDimensions);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    adjustSize();
}

void SetWindowSizeDialog::setupUi()
{
    setObjectName(QStringLiteral("SetWindowSizeDialog"));
    resize(398, 475);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowTitle(tr("Set Window Size"));
    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("verticalLayout_3"));
    top->setSpacing(4);
    top->setContentsMargins(6, 6, 6, 6);
    // Ties the dialog to its layout's size hint, so the user cannot resize it and the size passed
    // to resize above does not last.
    top->setSizeConstraint(QLayout::SetFixedSize);
    auto* inner = new QVBoxLayout();
    inner->setObjectName(QStringLiteral("verticalLayout_2"));
    inner->setSpacing(0);
    inner->setSizeConstraint(QLayout::SetFixedSize);
    auto* radios = new QVBoxLayout();
    radios->setObjectName(QStringLiteral("verticalLayout"));
    radios->setSpacing(6);
    // All the radios get the dialog as parent. Qt makes radio buttons with the same parent
    // exclusive, so checking one unchecks the others without a button group.
    auto makeRadio = [this, radios](const char* name, const QString& text) {
        auto* radio = new QRadioButton(text, this);
        radio->setObjectName(QLatin1String(name));
        radios->addWidget(radio);
        return radio;
    };
    m_hdRadio = makeRadio("m_hdRadio", tr("HD: 1280x720"));
    m_fullHDRadio = makeRadio("m_fullHDRadio", tr("Full HD: 1920x1080"));
    m_4kRadio = makeRadio("m_4kRadio", tr("4k: 3840x2160"));
    m_customRadio = makeRadio("m_customRadio", tr("Custom:"));
    radios->addItem(new QSpacerItem(20, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));
    inner->addLayout(radios);

    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(4);
    const QMargins defaults = row->contentsMargins();
    // Only the left and top margins are replaced; right and bottom keep the layout's defaults.
    row->setContentsMargins(0, 2, defaults.right(), defaults.bottom());
    row->setSizeConstraint(QLayout::SetFixedSize);
    row->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto* label = new QLabel(tr("Width:"), this);
    label->setObjectName(QStringLiteral("label"));
    row->addWidget(label);
    m_width = new QLineEdit(this);
    m_width->setObjectName(QStringLiteral("m_width"));
    m_width->setMaximumWidth(78);
    row->addWidget(m_width);
    row->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_swapDimensionsButton = new QToolButton(this);
    m_swapDimensionsButton->setObjectName(QStringLiteral("m_swapDimensionsButton"));
    m_swapDimensionsButton->setIcon(QIcon(QStringLiteral(":/res/swap@2x.png")));
    m_swapDimensionsButton->setToolTip(tr("Swap from and to"));
    row->addWidget(m_swapDimensionsButton);
    row->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto* label2 = new QLabel(tr("Height:"), this);
    label2->setObjectName(QStringLiteral("label_2"));
    row->addWidget(label2);
    m_height = new QLineEdit(this);
    m_height->setObjectName(QStringLiteral("m_height"));
    m_height->setMaximumWidth(78);
    row->addWidget(m_height);
    inner->addLayout(row);
    top->addLayout(inner);
    top->addItem(new QSpacerItem(20, 8, QSizePolicy::Minimum, QSizePolicy::Fixed));

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    top->addWidget(buttonBox);
    // accept() in turn emits the dialog's accepted signal, which runs OnOK.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setTabOrder(m_hdRadio, m_fullHDRadio);
    setTabOrder(m_fullHDRadio, m_4kRadio);
    setTabOrder(m_4kRadio, m_customRadio);
    setTabOrder(m_customRadio, m_width);
    // Tab goes from width straight to height, although the swap button was created between them.
    setTabOrder(m_width, m_height);
}

// Without an engine both numbers stay 0, the fields show "0" and the Custom radio ends up checked.
void SetWindowSizeDialog::loadRequestedSize()
{
    int w = 0;
    int h = 0;
    if (const Options::ImageExportOptions* options = SetWindowSizeDialogDetail::imageOptions()) {
        w = options->lastRequestedWidth;
        h = options->lastRequestedHeight;
    }
    {
        // The fields' change handlers would otherwise take the first field alone as the custom size.
        const QSignalBlocker blockWidth(m_width);
        const QSignalBlocker blockHeight(m_height);
        m_width->setText(QString::number(w));
        m_height->setText(QString::number(h));
    }
    // Set by hand because the blocked signals kept the change handlers from doing it.
    customWidth = w;
    customHeight = h;
    // With the width selected and focused, the first digit typed replaces the old number.
    m_width->selectAll();
    m_width->setFocus();
    updateRadio();
}

// Reads the stored size again, dropping anything typed since. The result is always false.
bool SetWindowSizeDialog::OnInitDialog()
{
    loadRequestedSize();
    return false;
}

// Hides QWidget::width(): within this class width() is the number typed in the field, not the
// dialog's width in pixels. The same goes for height().
int SetWindowSizeDialog::width() const
{
    return SetWindowSizeDialogDetail::fieldNumber(m_width);
}

int SetWindowSizeDialog::height() const
{
    return SetWindowSizeDialogDetail::fieldNumber(m_height);
}

void SetWindowSizeDialog::OnBnClickedRadioResolution(int w, int h)
{
    {
        // Unblocked, the first setText would run the change handler on a half-changed size: going
        // from 1920x1080 to HD, it would see 1280x1080 and check Custom for a moment.
        const QSignalBlocker blockWidth(m_width);
        const QSignalBlocker blockHeight(m_height);
        m_width->setText(QString::number(w));
        m_height->setText(QString::number(h));
    }
    customWidth = w;
    customHeight = h;
    updateRadio();
}

// Runs on each edit, so the radio follows the typing: with width 1280, a height of "72" gives
// Custom and "720" gives HD.
void SetWindowSizeDialog::OnEnChangeHeight()
{
    updateRadio();
    customHeight = height();
}

void SetWindowSizeDialog::OnEnChangeWidth()
{
    updateRadio();
    customWidth = width();
}

// Both fields are read before either is overwritten, so no temporary is needed. 1920x1080 becomes
// 1080x1920, which matches no preset and checks Custom.
void SetWindowSizeDialog::onClickSwapDimensions()
{
    OnBnClickedRadioResolution(height(), width());
}

// Unparsable text is stored as 0. Without an engine nothing is saved.
void SetWindowSizeDialog::OnOK()
{
    if (Options::ImageExportOptions* options = SetWindowSizeDialogDetail::imageOptions()) {
        options->lastRequestedWidth = width();
        options->lastRequestedHeight = height();
    }
}

void SetWindowSizeDialog::updateRadio()
{
    // setChecked would emit toggled on the radio being checked and on the one losing its check;
    // the blockers keep this update silent. The exclusive switching still works, as it does not
    // depend on signals.
    const QSignalBlocker b1(m_hdRadio);
    const QSignalBlocker b2(m_fullHDRadio);
    const QSignalBlocker b3(m_4kRadio);
    const QSignalBlocker b4(m_customRadio);
    const int w = width();
    const int h = height();
    // A preset needs both numbers to match in this orientation; everything else, 0x0 included,
    // falls through to Custom.
    auto is = [w, h](int pw, int ph) { return w == pw && h == ph; };
    if (is(1280, 720))
        m_hdRadio->setChecked(true);
    else if (is(1920, 1080))
        m_fullHDRadio->setChecked(true);
    else if (is(3840, 2160))
        m_4kRadio->setChecked(true);
    else
        m_customRadio->setChecked(true);
}
