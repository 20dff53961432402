// Offers a newer release: its name, version and date beside the running one. "Install update"
// records the choice and accepts; "Remind me later" rejects. No installer exists for this
// system, so the install button stays disabled and a label says why.
#pragma once

#include <QDate>
#include <QDialog>
#include <QVariantMap>

class QLabel;
class QPushButton;

class SoftwareUpdateDialog : public QDialog
{
    Q_OBJECT

public:
    // reply: the update service's answer as a map; its "latestVersion" describes the release.
    SoftwareUpdateDialog(QWidget* parent, const QVariantMap& reply, const QString& runningVersion,
                         const QDate& runningBuildDate);

    // After an accepted run: whether the user chose to install.
    bool installChosen() const { return m_installChosen; }

    QLabel* textLabel() const { return m_text; }
    QLabel* requirementLabel() const { return m_requirement; }
    QPushButton* installButton() const { return m_install; }
    QPushButton* remindButton() const { return m_remind; }

    // The offer text with its place-holders filled.
    static QString offerText(const QString& productName, const QVariantMap& reply, const QString& runningVersion,
                             const QDate& runningBuildDate);

private:
    QLabel* m_text = nullptr;
    QLabel* m_requirement = nullptr;
    QPushButton* m_install = nullptr;
    QPushButton* m_remind = nullptr;
    bool m_installChosen = false;
};
