#pragma once
// Asks for the target level of a peak normalisation of a session's operation range (the
// selection, or the whole file) and whether the two channels of a stereo recording are
// normalised independently; shows the range and the present peak levels. The caller reads the
// range, the target and the channel choice after Accepted; the options are written only then.
// GUI thread.

#include "engine/signal/dsp/FrameRange.h"

#include <QDialog>

class FileSession;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;

class NormalizeDialog : public QDialog
{
    Q_OBJECT
public:
    NormalizeDialog(FileSession* session, QWidget* parent);
    // Gives the keyboard focus back to the parent.
    ~NormalizeDialog() override;

    FrameRange range() const { return m_range; }
    double targetDb() const { return m_targetDb; }
    bool separateChannels() const { return m_separateChannels; }
    bool storesChannelChoice() const { return m_storeChannelChoice; }

    QLabel* m_timeRangeLabel = nullptr;
    QLabel* m_currentAmplitudeCtrl = nullptr;
    QComboBox* m_newAmplitudeCtrl = nullptr;
    QCheckBox* m_separateStereoChannelsCheckbox = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

private:
    void buildForm();
    void fill();
    void onAccepted();

    FileSession* m_session;
    FrameRange m_range;
    double m_targetDb = -0.5;
    bool m_separateChannels = false;
    bool m_storeChannelChoice = false;
};
