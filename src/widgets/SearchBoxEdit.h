#pragma once
// The marker search field: a line edit with a clear button and a hint text, and below it a popup
// with the recent searches and two check boxes choosing which fields are searched ("Marker
// texts", "File names"; at least one stays checked). A search starts a second after the last
// keystroke or at once when editing finishes; the field hands text and flags to its client and
// searches nothing itself. The history is read from the search settings record given to the
// field. GUI thread only.

#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QCheckBox;
class QListView;
class QStandardItemModel;
class QWindow;
class SearchHistoryData;

class SearchListBox : public QFrame
{
    Q_OBJECT
public:
    // history is not owned and may be null (then the list is empty and both boxes checked).
    explicit SearchListBox(QWidget* parent, SearchHistoryData* history = nullptr);

    QListView* listView() const { return listView_; }
    QCheckBox* markerTextsBox() const { return markerTextsBox_; }
    QCheckBox* fileNamesBox() const { return fileNamesBox_; }
    QStandardItemModel* model() const { return model_; }
    // Whether a row of the list shows exactly this text.
    bool listContains(const QString& text) const;

public slots:
    // Fills the list from the history, newest first (text, and the flags in Qt::UserRole).
    virtual void loadHistoryAndShow();
    virtual void OnItemEntered(const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SearchHistoryData* history_;
    QStandardItemModel* model_;
    QListView* listView_;
    QCheckBox* markerTextsBox_;
    QCheckBox* fileNamesBox_;
};

class SearchBoxEdit : public QLineEdit
{
    Q_OBJECT
public:
    // Field flags: bit 0 the marker texts, bit 1 the file names.
    class Client
    {
    public:
        virtual void onRecentSearchChosen(const QString& text, int flags) = 0;
        virtual void onChangeFlags(int flags) = 0;
        virtual void onChangeFilter(int filter) = 0;
        virtual void onDoSearch(const QString& text) = 0;

    protected:
        ~Client() = default;
    };

    explicit SearchBoxEdit(QWidget* parent, SearchHistoryData* history = nullptr);

    void setClient(Client* c) { client = c; }
    // The field flags of the next search: the newest history entry's while the field is hidden,
    // else the boxes (1 when neither is checked).
    int searchFlags() const;
    SearchListBox* popupList() const { return popup; }
    QStringList recentSearches() const { return QStringList(); }
    // The delay between the last keystroke and the search.
    static constexpr int SearchDelayMs = 1000;

public slots:
    void slotDoSearch();
    void slotTextChanged(const QString& text);
    void slotRecentSearchChosen(const QModelIndex& index);
    void showPopup();
    void OnBnClickedSearchDescription();
    void OnBnClickedSearchFilename();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void flagsChanged(QCheckBox* focusTarget);
    // Sends a press that closed the popup on to the window under the pointer.
    void passPressOn(const QMouseEvent& press);

    QTimer timer;
    // The window a press that closed the popup went on to, until its release.
    QPointer<QWindow> pressTarget;
    Client* client = nullptr;
    SearchHistoryData* history;
    SearchListBox* popup;
};
