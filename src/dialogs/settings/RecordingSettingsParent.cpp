/*
 * Builds a settings page that is only a shell: a heading over a tab widget whose one tab holds the
 * page with the real controls. The constructor lays out the shell first, because the tab widget
 * must exist before the inner page can be added. Reloading, applying and the check before leaving
 * are passed straight to that inner page, so its refusal to be left is the answer of the whole
 * page.
 */
#include "dialogs/settings/RecordingSettingsParent.h"

#include "dialogs/settings/PageWidgets.h"
#include "dialogs/settings/RecordingSettingsDialog.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

void Ui::RecordingSettingsParent::setupUi(QWidget* page)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("RecordingSettingsParent", text); };
    page->setObjectName(QStringLiteral("RecordingSettingsParent"));
    page->setWindowTitle(tr("Recording"));
    page->resize(400, 300);
    auto* outer = new QVBoxLayout(page);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setObjectName(QStringLiteral("horizontalLayout"));
    titleRow->setSpacing(0);
    m_titleLabel = PageWidgets::label("RecordingSettingsParent", page, "m_titleLabel", "Recording Settings");
    titleRow->addWidget(m_titleLabel);
    outer->addLayout(titleRow);
    titleRow->setContentsMargins(12, 0, 0, 6);
    m_tabWidget = PageWidgets::named(new QTabWidget(page), "m_tabWidget");
    outer->addWidget(m_tabWidget);
}

RecordingSettingsParent::RecordingSettingsParent(DeviceOptionsDialogParent* parent)
    : OptionsPage(dynamic_cast<QWidget*>(parent))
{
    setupUi(this);
    setTitleLabel(m_titleLabel);
    recordingPage = new RecordingSettingsDialog(parent);
    m_tabWidget->addTab(recordingPage, QCoreApplication::translate("RecordingSettingsParent", "Audio"));
}

RecordingSettingsParent::~RecordingSettingsParent()
{
    // The tab widget is still alive here, since QWidget deletes its children only after this body
    // has run. Without an engine the index is dropped.
    if (AppEngine* engine = PageWidgets::engine())
        engine->options().activeRecordingSettingsTab = m_tabWidget->currentIndex();
}

void RecordingSettingsParent::setChangeTracking(bool on)
{
    // The cast yields null for a tab that is not an OptionsPage, which is then skipped. The shell
    // switches its own tracking last.
    for (int i = 0; i < m_tabWidget->count(); ++i)
        if (auto* page = qobject_cast<OptionsPage*>(m_tabWidget->widget(i)))
            page->setChangeTracking(on);
    OptionsPage::setChangeTracking(on);
}

// The hosted page re-reads and checks itself as well: the sheet only reaches its own pages.
void RecordingSettingsParent::updateFromSettings()
{
    recordingPage->updateFromSettings();
}

void RecordingSettingsParent::OnOK()
{
    recordingPage->OnOK();
}

bool RecordingSettingsParent::OnKillActive()
{
    return recordingPage->OnKillActive();
}

DeviceOptionsDialogListener* RecordingSettingsParent::deviceOptionsListener() const
{
    return recordingPage;
}
