// The "Open Web Link" dialog: the user pastes the address of a page with audio or video; the
// web-video tool checks it in the background and the dialog lists the media's formats that carry
// sound, with a folder and a file name for the download. It downloads nothing itself: the main
// window reads the checked link, the chosen format and the target path after Open.
#pragma once

#include "widgets/RecentList.h"

#include <QDialog>
#include <QJsonArray>
#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

class BusyIndicator;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
template <typename T>
class QFutureWatcher;

// What one check of a link delivers.
struct VideoLinkInfo
{
    QString url;
    QString title;
    QString fileName;
    QString description;
    QString preferredFormatId;
    double duration = 0.0;
    QJsonArray formats;
    bool ok = false;
    // Why the link could not be described, in a few words; empty when not known.
    QString failure;
};

// The web-video tool as the dialog uses it. The program's own is defaultWebLinkTool().
class WebLinkTool
{
public:
    virtual ~WebLinkTool() = default;
    // GUI thread. True when the tool can run now. Otherwise the user is told why (a missing
    // package, with Retry and Cancel, or a sandbox that cannot be built) and false comes back.
    virtual bool ensureUsable(QWidget* parent) = 0;
    // Any thread. The tool is installed and can run, without asking anyone.
    virtual bool isIntact() = 0;
    // A pool thread. Fills everything but url and ok; true when the tool described the link, else
    // failure says why when the tool told.
    virtual bool fetchInfo(const QString& url, VideoLinkInfo& info) = 0;
};
// The tool of Debian's yt-dlp package, run in the sandbox. Lives for the whole process.
WebLinkTool& defaultWebLinkTool();

class OpenVideolinkDialog : public QDialog
{
    Q_OBJECT
public:
    // tool must outlive every check the dialog starts (the program's tool always does).
    explicit OpenVideolinkDialog(QWidget* parent = nullptr, WebLinkTool* tool = nullptr);
    ~OpenVideolinkDialog() override;

    // ---- Results, read after exec() returned Accepted
    // The checked link with its white space simplified.
    QString url() const { return m_url; }
    // The full path of the file to write, cleaned; it lies inside targetFolder().
    QString targetPath() const { return m_targetPath; }
    // The folder the user chose.
    QString targetFolder() const;
    // Why the download must not start (a format whose extension is not plain, a target outside
    // the chosen folder), empty when it may.
    QString refusal() const;
    // The "format_id" of the selected row, empty without one. When the format has a known size
    // (also a negative one), size receives it; otherwise size is left alone.
    QString selectedFormat(int64_t& size) const;

    // Makes sure that the tool can be used now.
    bool verifyAndDownloadYTDownloader();

    void done(int result) override;
    void accept() override;

    // Text of a size cell: 1536 gives "1.5 KB", a negative value "Unknown".
    static QString formatFileSize(int64_t bytes);
    // " %1:%2" after "Duration:", whole minutes and two-digit seconds.
    static QString durationText(double seconds);

    // ---- Widgets, for the tests
    QLineEdit* videoLinkEdit() const { return m_videoLink; }
    QPushButton* pasteButton() const { return m_pasteButton; }
    QComboBox* outputFolderControl() const { return m_outputFolderControl; }
    QLineEdit* fileNameEdit() const { return m_fileName; }
    QLabel* statusLabel() const { return m_durationLabel; }
    BusyIndicator* busyIndicator() const { return m_busyIndicator; }
    QTreeWidget* formatList() const { return m_fileFormats; }
    QPushButton* showAllFormatsButton() const { return m_showAllFormats; }
    QCheckBox* disclaimerCheckbox() const { return m_disclaimerCheckbox; }
    QPushButton* openButton() const;
    bool isChecking() const { return m_checkWatcher != nullptr; }
    bool infoLoaded() const { return m_infoLoaded; }

    // Submits a link for checking, as leaving the link field does.
    void verifyURL(const QString& link);

public slots:
    void showDisclaimer();

private slots:
    void onClickedPasteLink();
    void onFinishedEditingVideoLink();
    void onClickedBrowseFolder();
    void onClickedSaveAsFile();
    void onClickedDisclaimerCheckbox(bool checked);
    void onClickedShowAllFormats();
    void onFormatSelectionChanged();
    void onVideoLinkChecked();

private:
    // What a check task shares with the dialog; the task keeps it alive when the dialog goes.
    struct CheckShared
    {
        QMutex mutex;
        std::atomic<int> generation{0};
        VideoLinkInfo result;
    };

    void buildForm();
    void cancelPendingCheck();
    // "Could not open URL", with the reason (when known) on the next line.
    void showURLError(const QString& reason = QString());
    void fillFormatList(bool preferredOnly);
    void fillFormatItem(QTreeWidgetItem* item, const class QJsonObject& format);
    void updateTargetPath();
    void updateOpenButton();
    static bool storedConfirmation(bool store, bool value);

    WebLinkTool* m_tool = nullptr;
    QLineEdit* m_videoLink = nullptr;
    QPushButton* m_pasteButton = nullptr;
    QComboBox* m_outputFolderControl = nullptr;
    QPushButton* m_browseFolderButton = nullptr;
    QLineEdit* m_fileName = nullptr;
    QPushButton* m_saveAsFileButton = nullptr;
    QLabel* m_durationLabel = nullptr;
    BusyIndicator* m_busyIndicator = nullptr;
    QTreeWidget* m_fileFormats = nullptr;
    QPushButton* m_showAllFormats = nullptr;
    QCheckBox* m_disclaimerCheckbox = nullptr;
    QLabel* m_disclaimerLabel = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;

    QFutureWatcher<void>* m_checkWatcher = nullptr;
    std::shared_ptr<CheckShared> m_check;
    bool m_confirmed = false;
    bool m_infoLoaded = false;
    QString m_url;
    QString m_title;
    QString m_description;
    double m_duration = 0.0;
    QJsonArray m_formats;
    std::map<QString, int64_t> m_formatSizes;
    QString m_preferredFormatId;
    QString m_targetPath;
    RecentList m_recentFolders{StoredSettings::MediaDownloadFolders, 10};
    QString m_linkHint;
};
