#pragma once
// Shows the format of the recording behind one session (file, sampling rate, bit depth, channel
// format, length, size) and lets the user choose a new sampling rate, bit depth and channel
// count. A confirmed change never touches the source: the converted sound goes into a new,
// untitled document, and when the conversion fails or is cancelled that document is closed
// again, so no half-filled document stays. The document view runs it with exec. GUI thread.

#include <QDialog>
#include <QString>

class FileSession;
class FontStyleComboBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;

class FileFormatDialog : public QDialog
{
    Q_OBJECT
public:
    // A session's format: sampling rate in Hz, channel count, bit-depth type (0 16-bit integer,
    // 1 24-bit integer, 2 32-bit float).
    struct Format
    {
        int rate = 0;
        int channels = 0;
        int bitDepthType = 0;
        bool operator==(const Format&) const = default;
    };

    FileFormatDialog(QWidget* parent, FileSession* session);
    ~FileFormatDialog() override;

    // Unchanged choices close the dialog; a change is confirmed and converted into a new
    // document (the dialog closes before the conversion starts).
    void accept() override;
    void fillChoices();

    // The chosen format: each list's item data, or the current value where "no change" stands.
    Format chosenFormat() const;
    // The session's current format; false when the file manager cannot tell.
    bool currentFormat(Format& format) const;
    // The changes from one format to another, one entry per changed value (rate, channels, bit
    // depth), joined by "<br/>".
    QString changeList(const Format& from, const Format& to) const;

    QLabel* m_fileName = nullptr;
    QLabel* m_currentLabel = nullptr;
    QLabel* m_changeToLabel = nullptr;
    QLabel* m_samplingRate = nullptr;
    FontStyleComboBox* m_newSamplingRate = nullptr;
    QLabel* m_bits = nullptr;
    FontStyleComboBox* m_newBitDepth = nullptr;
    QLabel* m_channels = nullptr;
    FontStyleComboBox* m_newChannelFormat = nullptr;
    QLabel* m_length = nullptr;
    QLabel* m_size = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void onChoiceChanged();

private:
    void buildForm();
    void describe();
    // Runs the conversion into a new document; a failure is told to the user and the new
    // document closed again.
    void convert(const Format& current, const Format& target, const QString& changes);

    FileSession* m_session;
    bool m_described = false;
    QString m_okText;
};

// The names the dialog shows for channel counts and bit-depth types.
QString channelCountName(int channels);
QString bitDepthTypeName(int type);
