/*
 * Builds the layout chooser's form in code and turns each click on a picture into a settings
 * change. The constructor first has setupUi create the controls, then adjusts their texts, sizes
 * and window flags and connects them. A click looks up the profile by name in the host's settings
 * and hands it back to the host to apply. Nothing is kept for undoing, so closing the dialog in
 * any way leaves the last clicked layout in force.
 */
#include "dialogs/welcome/WelcomeDialogQMW.h"

#include "dialogs/profiles/ProfileDialogHost.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace WelcomeDialogQMWDetail
{
QString text(const char* source)
{
    // Without a matching translation Qt returns the source text, so the English strings double as
    // lookup keys: changing one detaches its translations.
    return QCoreApplication::translate("WelcomeDialogQMW", source);
}

const QString productName = QStringLiteral("Quorindel");
} // namespace WelcomeDialogQMWDetail

// These are lookup keys for applyProfile and must match the stored profile names exactly; with a
// name that is not found the click changes nothing.
const wchar_t* const WelcomeDialogQMW::LogLayoutProfile = L"Tarmelin Log Layout";
const wchar_t* const WelcomeDialogQMW::LinLayoutProfile = L"Tarmelin Lin Layout";

void Ui::WelcomeDialogQMW::setupUi(QDialog* dialog)
{
    using WelcomeDialogQMWDetail::text;
    dialog->setObjectName(QStringLiteral("WelcomeDialogQMW"));
    dialog->resize(621, 361);
    auto* outer = new QVBoxLayout(dialog);
    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    // APPNAME is a placeholder that the constructor replaces, so translations have to keep it
    // unchanged.
    m_appTitle = new QLabel(text("Welcome to <b>APPNAME</b>"), dialog);
    m_appTitle->setObjectName(QStringLiteral("m_appTitle"));
    QFont titleFont = m_appTitle->font();
    titleFont.setPointSize(14);
    titleFont.setBold(false);
    m_appTitle->setFont(titleFont);
    verticalLayout->addWidget(m_appTitle);

    m_topLabel = new QLabel(text("Please select the initial layout of the program.<br/>You can always change this "
                                 "again later by clicking on <b>Help / Select Window Layout</b>."),
                            dialog);
    m_topLabel->setObjectName(QStringLiteral("m_topLabel"));
    verticalLayout->addWidget(m_topLabel);

    gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    auto makeButton = [dialog](const char* name, const QString& icon) {
        auto* button = new QToolButton(dialog);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QStringLiteral("..."));
        button->setIcon(QIcon(icon));
        button->setIconSize(QSize(256, 144));
        button->setCheckable(true);
        // Auto-exclusion works among buttons with the same parent. Both have the dialog as parent,
        // so checking one unchecks the other.
        button->setAutoExclusive(true);
        return button;
    };
    m_modernLayoutButton = makeButton("m_modernLayoutButton", QStringLiteral(":/res/modern_layout@2x.png"));
    gridLayout->addWidget(m_modernLayoutButton, 0, 0);
    // The expanding spacer in the middle column keeps the pictures apart; the descriptions go into
    // row 1, columns 0 and 2, each under its own picture.
    gridLayout->addItem(new QSpacerItem(13, 88, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    m_classicLayoutButton = makeButton("m_classicLayoutButton", QStringLiteral(":/res/classic_layout@2x.png"));
    gridLayout->addWidget(m_classicLayoutButton, 0, 2);
    label_2 = new QLabel(text("<b>Log Layout</b><br/>• Logarithmic Frequency Scale<br/>• Spectrogram and Spectrum have "
                              "same orientation<br/>• Show musical staff, piano, and fundamental pitch line"),
                         dialog);
    label_2->setObjectName(QStringLiteral("label_2"));
    gridLayout->addWidget(label_2, 1, 0);
    label_3 = new QLabel(text("<b>Lin Layout</b><br/>• Linear Frequency Scale<br/>• Spectrogram and Spectrum have "
                              "different orientations<br/>• Hide staff, piano, and fundamental pitch"),
                         dialog);
    label_3->setObjectName(QStringLiteral("label_3"));
    gridLayout->addWidget(label_3, 1, 2);
    verticalLayout->addLayout(gridLayout);
    outer->addLayout(verticalLayout);

    outer->addItem(new QSpacerItem(20, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setCenterButtons(true);
    outer->addWidget(buttonBox);
}

WelcomeDialogQMW::WelcomeDialogQMW(ProfileDialogHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    // Has to come first: the control pointers are null until setupUi has run.
    setupUi(this);
    setWindowTitle(WelcomeDialogQMWDetail::productName);
    m_appTitle->setText(m_appTitle->text().replace(QStringLiteral("APPNAME"), WelcomeDialogQMWDetail::productName));
    for (QToolButton* button : {m_modernLayoutButton, m_classicLayoutButton}) {
        // Replaces the 256 by 144 icon size from setupUi with one about 1.67 times as large, in
        // nearly the same 16:9 shape.
        button->setIconSize(QSize(427, 240));
        button->setStyleSheet(QStringLiteral("padding: 20px;"));
    }
    // setChecked does not emit clicked, so the preselection applies no profile: pressing OK
    // straight away leaves the settings as they were.
    m_modernLayoutButton->setChecked(true);

    // Clears only the title bar's help button and keeps the other flags. Qt hides a visible window
    // when its flags change, so this is done before the dialog is shown.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowOpacity(0.95);
    // Ties the dialog to its layout's size hint, so the user cannot resize it and the size set in
    // setupUi does not last.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_modernLayoutButton, &QToolButton::clicked, this, &WelcomeDialogQMW::onClickedModernProfile);
    connect(m_classicLayoutButton, &QToolButton::clicked, this, &WelcomeDialogQMW::onClickedClassicProfile);
    adjustSize();
}

void WelcomeDialogQMW::onClickedModernProfile()
{
    applyProfile(LogLayoutProfile);
}

void WelcomeDialogQMW::onClickedClassicProfile()
{
    applyProfile(LinLayoutProfile);
}

void WelcomeDialogQMW::applyProfile(const wchar_t* name)
{
    const SettingsSchemaManager& profiles = m_host.settingsProfiles();
    // The profiles are read from the host at each click, so changes made to them while the dialog
    // is open are picked up.
    const auto it = profiles.profiles.find(name);
    if (it != profiles.profiles.end())
        m_host.applySettingsSchema(it->second);
}
