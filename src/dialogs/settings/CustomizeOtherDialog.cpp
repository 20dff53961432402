/*
 * Connects the list of advanced settings to the page's life cycle. The constructor builds the
 * widgets, fills the list and then reopens its remembered groups. An edit reported by the list
 * only marks the page modified; OnOK writes the values, tells the listeners, requests a new layout
 * and stores the open groups. The remembered groups live in the engine's options, so they are
 * skipped when there is no engine.
 */
#include "dialogs/settings/CustomizeOtherDialog.h"

#include "dialogs/settings/CustomizeOtherOptionsCtrl.h"
#include "dialogs/settings/PageWidgets.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/control/facade/UpdateLevels.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ExpansionState.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace CustomizeOtherDialogDetail {

const wchar_t* const expansionNode = L"Other";

// Returns null without a working engine; callers must test the result.
Options::ExpansionState::Node* expansionState()
{
    AppEngine* engine = AppEngine::global();
    if (!engine || !engine->hasImplementation())
        return nullptr;
    return &engine->options().expansionState().node(expansionNode);
}

} // namespace CustomizeOtherDialogDetail

void Ui::CustomizeOtherDialog::setupUi(QWidget* page)
{
    page->setObjectName(QStringLiteral("CustomizeOtherDialog"));
    page->resize(478, 377);
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    page->setWindowTitle(QCoreApplication::translate("CustomizeOtherDialog", "Advanced Settings"));
    const PageWidgets::PageFrame form = PageWidgets::pageFrame(page, "CustomizeOtherDialog", "Advanced Settings",
                                                               PageWidgets::CustomizeLooseSpacing);
    frame = form.frame;
    m_titleLabel = form.title;
    QVBoxLayout* column = form.body;
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    m_propertyControl = new CustomizeOtherOptionsCtrl(frame);
    m_propertyControl->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(m_propertyControl);
    column->addLayout(row, 1);
}

CustomizeOtherDialog::CustomizeOtherDialog(QWidget* parent) : OptionsPage(parent)
{
    setupUi(this);
    setTitleLabel(m_titleLabel);
    m_propertyControl->setClient(this);
    m_propertyControl->fillFromSettings();
    // The groups must exist before their open state can be restored, so this follows the fill.
    if (Options::ExpansionState::Node* node = CustomizeOtherDialogDetail::expansionState())
        m_propertyControl->restoreExpansionState(*node);
    m_propertyControl->expansionStateValid = true;
}

CustomizeOtherDialog::~CustomizeOtherDialog()
{
    // The list is a child widget, deleted by the QWidget base after the client part of this object
    // is gone, so it must not keep the pointer.
    m_propertyControl->setClient(nullptr);
}

void CustomizeOtherDialog::OnPropertyChanged(QtProperty*, const QVariant&)
{
    SetModified();
}

void CustomizeOtherDialog::OnOK()
{
    // A pending delayed apply would only repeat the work done here.
    applyTimer.stop();
    if (isModified()) {
        // The values are written before listeners and layout are told, so that both work from the
        // new settings.
        m_propertyControl->applyToSettings();
        if (EngineListenerLists* lists = EngineListenerLists::current())
            lists->notifyCustomUIChanged();
        if (AppEngine* engine = AppEngine::global(); engine && engine->hasImplementation())
            engine->requestUpdate(EngineUpdateLevel::Layout, false);
    }
    // Opening or closing a group does not mark the page modified, so this runs in either case.
    if (Options::ExpansionState::Node* node = CustomizeOtherDialogDetail::expansionState())
        m_propertyControl->saveExpansionState(*node);
    clearModified();
}

void CustomizeOtherDialog::updateFromSettings()
{
    m_propertyControl->refreshExternalValues();
}

void CustomizeOtherDialog::onPreliminaryChangeDeviceNumber()
{
    m_propertyControl->refreshExternalValues();
}

void CustomizeOtherDialog::scrollToVowelChartOptions()
{
    // With the list as context object, Qt drops the call if the list is destroyed first.
    QTimer::singleShot(0, m_propertyControl, &CustomizeOtherOptionsCtrl::onScrollToVowelChartOptions);
}
