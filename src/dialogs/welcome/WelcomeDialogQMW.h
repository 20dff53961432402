#pragma once
// "Select Window Layout": the user picks the Log Layout or the Lin Layout, and each click applies
// its factory settings profile at once, so the main window changes while the dialog is open. OK
// only closes it. GUI thread only.

#include <QDialog>

class ProfileDialogHost;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace Ui
{

// The dialog's form: the controls by their fixed object names; texts translate in the context
// "WelcomeDialogQMW".
struct WelcomeDialogQMW
{
    void setupUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* m_appTitle = nullptr;
    QLabel* m_topLabel = nullptr;
    QGridLayout* gridLayout = nullptr;
    QToolButton* m_modernLayoutButton = nullptr;
    QToolButton* m_classicLayoutButton = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label_3 = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

} // namespace Ui

class WelcomeDialogQMW : public QDialog, public Ui::WelcomeDialogQMW
{
    Q_OBJECT
public:
    // The host gives the settings profiles and applies one; not owned, outlives the dialog.
    explicit WelcomeDialogQMW(ProfileDialogHost& host, QWidget* parent = nullptr);

    // The factory profiles of the two layouts.
    static const wchar_t* const LogLayoutProfile;
    static const wchar_t* const LinLayoutProfile;

public slots:
    void onClickedModernProfile();
    void onClickedClassicProfile();

private:
    // Applies the profile of that exact name; nothing when it has been deleted.
    void applyProfile(const wchar_t* name);

    ProfileDialogHost& m_host;
};
