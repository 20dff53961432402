/*
 * Carries an edit from a control to the settings: SetModified() ignores it while tracking is off,
 * otherwise raises the flag, emits modified() and starts the timer, whose timeout ends in the
 * derived page's OnOK(). A page that fills its controls from the settings therefore has to do so
 * with tracking off, or the load counts as an edit.
 */
#include "dialogs/settings/OptionsPage.h"

#include <QEvent>
#include <QLabel>
#include <QResizeEvent>

OptionsPage::OptionsPage(QWidget* parent) : QWidget(parent)
{
    applyTimer.setInterval(ApplyDelayMs);
    applyTimer.setSingleShot(true);
    connect(&applyTimer, &QTimer::timeout, this, &OptionsPage::OnApplyTimer);
}

OptionsPage::~OptionsPage()
{
    // A page that goes away is not applied by a timer that was still running.
    applyTimer.stop();
}

void OptionsPage::setChangeTracking(bool on)
{
    tracking = on;
}

bool OptionsPage::isModified() const
{
    return modifiedFlag;
}

void OptionsPage::updateFromSettings()
{
}

bool OptionsPage::OnKillActive()
{
    return true;
}

void OptionsPage::OnApplyTimer()
{
    OnOK();
}

void OptionsPage::SetModified()
{
    if (!tracking)
        return;
    modifiedFlag = true;
    emit modified();
    // Starting a running timer begins the wait anew, so a burst of edits is applied once: changes
    // at 0, 300 and 600 ms give one OnOK() at about 1100 ms.
    applyTimer.start(ApplyDelayMs);
}

void OptionsPage::setTitleLabel(QLabel* label)
{
    label->setText(QStringLiteral("<html><head/><body><h2>") + label->text() + QStringLiteral("</h2></body></html>"));
}

void OptionsPage::padLabel(QLabel* label)
{
    label->setText(label->text() + QStringLiteral("  "));
}

void OptionsPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        emit languageChanged();
}

void OptionsPage::setSidePanel(QWidget* panel)
{
    sidePanel = panel;
    if (panel)
        panel->setFixedWidth(static_cast<int>(width() * SidePanelRatio));
}

void OptionsPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (sidePanel)
        sidePanel->setFixedWidth(static_cast<int>(event->size().width() * SidePanelRatio));
}
