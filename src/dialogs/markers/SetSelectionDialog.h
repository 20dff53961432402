#pragma once
// The set-selection tool window: start, end and length of the current recording's selection as
// times the user can type. Every edit goes to the engine's selection at once; a selection of at
// most one second is read as a period and its frequency is shown. While open it follows the
// engine's active recording, cursor and selection. GUI thread only.

#include "engine/control/facade/EngineListeners.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialog>

#include <cstdint>

class QLabel;

// A date-time edit that keeps the section the user was editing when it gets the focus back.
class QDateTimeEdit2 : public QDateTimeEdit
{
    Q_OBJECT
public:
    explicit QDateTimeEdit2(QWidget* parent = nullptr) : QDateTimeEdit(parent) {}

protected:
    void focusInEvent(QFocusEvent* event) override;
};

class SetSelectionDialog : public QDialog, public AppEngineListener
{
    Q_OBJECT
public:
    explicit SetSelectionDialog(QWidget* parent);
    ~SetSelectionDialog() override;

    // AppEngineListener
    void onActiveFileSessionChanged(FileSession* session) override;
    void onCursorOrSelectionChanged(FileSession* session) override;

    void done(int result) override;
    // Reads start, end, cursor and length from the current recording.
    void refreshFromSession();

    // The time an edit shows, in seconds.
    double editSeconds(const QDateTimeEdit* edit) const;

    QLabel* label = nullptr;
    QDateTimeEdit2* m_selStartCtrl = nullptr;
    QLabel* label_2 = nullptr;
    QDateTimeEdit2* m_selEndCtrl = nullptr;
    QLabel* m_lengthLabel = nullptr;
    QDateTimeEdit2* m_selLengthCtrl = nullptr;
    QLabel* m_frequencyLabel = nullptr;
    QLabel* m_frequency = nullptr;

public slots:
    void OnInitDialog();
    void OnChangeSelStart();
    void OnChangeSelEnd();
    void OnChangeSelLength();
    virtual void OnOK();
    virtual void OnCancel();

protected:
    void enterEvent(QEnterEvent* event) override;

private:
    void setupUi();
    void updateLabels();
    void setEditSeconds(QDateTimeEdit* edit, double seconds);
    void apply(double startSec, double endSec, bool moveCursor);

    // Midnight of today in UTC: durations measured from it never cross a daylight-saving change.
    QDateTime reference;
    bool applying = false;
    std::int32_t savedSelection[2] = {0, 0};
    double length = 0.0;
};
