#pragma once
// Lets the user pick two of the open recordings, one for the left and one for the right channel,
// before the main window combines them into a new stereo recording. The dialog only chooses: it
// lists the open sessions with their sampling rates and refuses two of different rates. The
// caller reads leftSession and rightSession (window serial numbers) after Accepted. GUI thread.

#include "engine/control/session/FileSessionOperations.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <vector>

class AppEngine;
class FontStyleComboBox;
class QComboBox;
class QDialogButtonBox;

// Collects name, serial number and sampling rate of every session it is run on; position i of
// the three lists describes one session.
class FileListUpdater : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
    // Items in alphabetical order of the names, each with its position i as Qt::UserRole data
    // and "<rate> Hz" as secondary text.
    void fillCombo(QComboBox* combo) const;
    void clear();

    std::vector<QString> names;
    std::vector<std::int32_t> serialNumbers;
    std::vector<std::int32_t> samplingRates;
};

class CombineMonoToStereoDialog : public QDialog
{
    Q_OBJECT
public:
    // engine: the sessions to choose from (the global engine when null).
    explicit CombineMonoToStereoDialog(QWidget* parent, AppEngine* engine = nullptr);
    ~CombineMonoToStereoDialog() override;

    void updateFileLists();
    // Takes the two choices when their sampling rates agree; otherwise warns and stays open.
    void accept() override;

    std::int32_t leftSession = 0;
    std::int32_t rightSession = 0;

    FontStyleComboBox* m_leftFile = nullptr;
    FontStyleComboBox* m_rightFile = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

private:
    // The position a combo's current item stands for, or -1.
    int chosenIndex(const QComboBox* combo) const;
    void updateOkButton();

    AppEngine* m_engine;
    FileListUpdater m_updater;
};

// The name under which a session is listed: its display name, with ":" and the window number
// for a further window of the same file.
QString sessionListName(const FileSession& session);
