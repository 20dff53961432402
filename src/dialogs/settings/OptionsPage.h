#pragma once
// The base of every settings page: a modified flag that counts only while change tracking is on,
// and a single-shot apply timer, so that a page applies itself half a second after the user's last
// change. The settings sheet applies, reloads and closes its pages through the virtual operations
// below; there is no separate confirmation step. GUI thread only.

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

class OptionsPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ApplyDelayMs = 500;
    static constexpr double SidePanelRatio = 0.2;

    explicit OptionsPage(QWidget* parent);
    ~OptionsPage() override;

    // Composite pages pass the value on to their tab pages as well.
    virtual void setChangeTracking(bool on);
    virtual bool isModified() const;
    // Loads the current settings into the controls again (another window or a settings profile
    // changed them). The owner turns change tracking off meanwhile.
    virtual void updateFromSettings();

    bool changeTracking() const { return tracking; }
    void clearModified() { modifiedFlag = false; }
    // The label's text, whatever it is, becomes a level-2 heading.
    static void setTitleLabel(QLabel* label);
    // Appends two blanks to the label's text.
    static void padLabel(QLabel* label);

    // Started by every tracked change; its timeout applies the page. Owners and tests may drive it.
    QTimer applyTimer;

signals:
    void modified();
    void languageChanged();

public slots:
    // Writes the controls into the settings the page edits and makes the engine take them over.
    virtual void OnOK() = 0;
    // Whether the sheet may close now.
    virtual bool OnKillActive();
    virtual void OnApplyTimer();
    // With change tracking on: marks the page modified, emits modified() and (re)starts the timer.
    virtual void SetModified();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A side panel gets the page width times SidePanelRatio on every resize.
    void setSidePanel(QWidget* panel);

private:
    bool tracking = false;
    bool modifiedFlag = false;
    QPointer<QWidget> sidePanel;
};
