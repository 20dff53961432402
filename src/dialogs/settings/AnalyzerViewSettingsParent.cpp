/*
 * Builds a settings page whose tabs are settings pages of their own and passes the calls it
 * receives on to them. setupUi creates the tab pages and gives each an object name; those names
 * are the keys by which tab() finds a page, for applying it or bringing it to the front, and by
 * which the help topic is chosen. The engine's options carry the tab index from one instance of
 * the page to the next: the constructor reads it and the destructor writes it.
 */
#include "dialogs/settings/AnalyzerViewSettingsParent.h"

#include "dialogs/settings/AnalyzerOutputOptionsDialog.h"
#include "dialogs/settings/EggSettingsDialog.h"
#include "dialogs/settings/SpectrogramPeaksSettings.h"
#include "dialogs/settings/VibratoSettingsDialog.h"
#include "engine/control/facade/AppEngine.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace AnalyzerViewSettingsDetail {

// The tabs' object names, in the order their pages are applied.
const char* const applyOrder[] = {"m_acousticSettings", "m_peakSettings", "m_eggSettings", "m_vibratoSettings"};

// Null when there is no engine or it has no implementation. Both callers test for that, so the
// page also opens and closes without an engine; the tab index is then neither restored nor saved.
Options::BrisantoGraphOptions* engineOptions()
{
    AppEngine* engine = AppEngine::global();
    return engine && engine->hasImplementation() ? &engine->options() : nullptr;
}

} // namespace AnalyzerViewSettingsDetail

// The tabs are added as Acoustic, Peaks, Vibrato, EGG, which is not the sequence of applyOrder. A
// stored tab index counts in this order, so 2 means Vibrato and 3 means EGG; moving a tab changes
// what an index stored earlier selects.
void Ui::AnalyzerViewSettingsParent::setupUi(QWidget* page)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("AnalyzerViewSettingsParent", text); };
    page->setObjectName(QStringLiteral("AnalyzerViewSettingsParent"));
    page->setWindowTitle(tr("Analyzer View"));
    page->resize(400, 300);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(12, 0, 0, 6);
    m_titleLabel = new QLabel(tr("Analyzer View"), page);
    m_titleLabel->setObjectName(QStringLiteral("m_titleLabel"));
    titleRow->addWidget(m_titleLabel);
    outer->addLayout(titleRow);
    m_tabWidget = new QTabWidget(page);
    m_tabWidget->setObjectName(QStringLiteral("m_tabWidget"));
    m_tabWidget->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_tabWidget);

    // The tab pages are made without parents; the tab widget takes them.
    m_acousticSettings = new AnalyzerOutputOptionsDialog(nullptr);
    // The object names are lookup keys: a page whose name differs from its entry in applyOrder
    // would be left out of OnOK without any error.
    m_acousticSettings->setObjectName(QStringLiteral("m_acousticSettings"));
    m_tabWidget->addTab(m_acousticSettings, tr("Acoustic"));
    m_peakSettings = new ::SpectrogramPeaksSettings(nullptr);
    m_peakSettings->setObjectName(QStringLiteral("m_peakSettings"));
    m_tabWidget->addTab(m_peakSettings, tr("Peaks"));
    m_vibratoSettings = new ::VibratoSettingsDialog(nullptr);
    m_vibratoSettings->setObjectName(QStringLiteral("m_vibratoSettings"));
    m_tabWidget->addTab(m_vibratoSettings, tr("Vibrato"));
    m_eggSettings = new ::EggSettingsDialog(nullptr);
    m_eggSettings->setObjectName(QStringLiteral("m_eggSettings"));
    m_tabWidget->addTab(m_eggSettings, tr("EGG"));
}

AnalyzerViewSettingsParent::AnalyzerViewSettingsParent(QWidget* parent) : OptionsPage(parent)
{
    // Has to come first, since m_titleLabel and m_tabWidget are null until setupUi has made them.
    setupUi(this);
    setTitleLabel(m_titleLabel);
    if (const Options::BrisantoGraphOptions* options = AnalyzerViewSettingsDetail::engineOptions()) {
        const int stored = options->activeAnalyzerViewTab;
        // With four tabs, 0 to 3 are accepted; a stored -1 or 4 leaves the tab that is already
        // current.
        if (stored >= 0 && stored < m_tabWidget->count())
            m_tabWidget->setCurrentIndex(stored);
    }
}

AnalyzerViewSettingsParent::~AnalyzerViewSettingsParent()
{
    // The tab widget is a child of this page and is deleted in the QWidget destructor, after this
    // body, so its index can still be read here.
    if (Options::BrisantoGraphOptions* options = AnalyzerViewSettingsDetail::engineOptions())
        options->activeAnalyzerViewTab = m_tabWidget->currentIndex();
}

void AnalyzerViewSettingsParent::setChangeTracking(bool on)
{
    // The cast gives null for a tab that is not an OptionsPage, and such a tab is passed over.
    for (int i = 0; i < m_tabWidget->count(); ++i)
        if (auto* page = qobject_cast<OptionsPage*>(m_tabWidget->widget(i)))
            page->setChangeTracking(on);
    OptionsPage::setChangeTracking(on);
}

void AnalyzerViewSettingsParent::updateFromSettings()
{
    for (int i = 0; i < m_tabWidget->count(); ++i)
        if (auto* page = qobject_cast<OptionsPage*>(m_tabWidget->widget(i)))
            page->updateFromSettings();
}

void AnalyzerViewSettingsParent::OnOK()
{
    // Goes by name and not by tab index, so the order of applying does not depend on the order on
    // screen. A name without a tab gives null, which the cast passes on, and the loop continues
    // with the next one.
    for (const char* name : AnalyzerViewSettingsDetail::applyOrder)
        if (auto* page = qobject_cast<OptionsPage*>(tab(name)))
            page->OnOK();
}

QWidget* AnalyzerViewSettingsParent::tab(const char* objectName) const
{
    const QString name = QString::fromLatin1(objectName);
    // Searches from the left and returns the first match, so object names have to be unique among
    // the tabs.
    for (int i = 0; i < m_tabWidget->count(); ++i)
        if (m_tabWidget->widget(i)->objectName() == name)
            return m_tabWidget->widget(i);
    return nullptr;
}

void AnalyzerViewSettingsParent::showVibratoTab()
{
    if (QWidget* vibrato = tab("m_vibratoSettings"))
        m_tabWidget->setCurrentWidget(vibrato);
}

QString AnalyzerViewSettingsParent::helpTopic() const
{
    // Null when the tab widget has no tabs; the analyzer topic is the answer then too.
    QWidget* current = m_tabWidget->currentWidget();
    return current && current->objectName() == QLatin1String("m_eggSettings") ? QStringLiteral("main_egg_display")
                                                                               : QStringLiteral("main_analyzer_output");
}
