#pragma once
// The small modal dialog that asks for the name, description and category of a profile when it
// is saved under a new name, renamed, copied or created, and can export the profile to a profile
// exchange file. It changes no profile list itself: callers apply what it returns. GUI thread.

#include <QDialog>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SchemaBase;

// The dialog's form; object names are fixed, texts translate in the context "SaveSchemaDialogForm".
struct SaveSchemaDialogForm
{
    void setupUi(QDialog* dialog);

    QLabel* m_titleLabel = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* m_schemaName = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QLineEdit* m_schemaDescription = nullptr;
    QLabel* m_categoryLabel = nullptr;
    QComboBox* m_category = nullptr;
    QWidget* overwritePanel = nullptr;
    QCheckBox* m_overwriteExistingControl = nullptr;
    QCheckBox* m_setAsDefaultVowelChartProfile = nullptr;
    QGroupBox* m_groupBox = nullptr;
    QRadioButton* m_renameAction = nullptr;
    QRadioButton* m_copyAction = nullptr;
    QPushButton* m_exportToFileButton = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

class SaveSchemaDialog : public QDialog
{
    Q_OBJECT
public:
    SaveSchemaDialog(const wchar_t* name, const wchar_t* description, const wchar_t* category,
                     bool showOverwriteOption, bool allowRename, bool showDescriptionAndCategory,
                     bool showVowelChartOption, QWidget* parent, SchemaBase* profileToExport,
                     const QStringList* categories, const QString* title);
    ~SaveSchemaDialog() override;

    QString schemaName() const;
    QString description() const;
    QString category() const;
    bool overwriteExisting() const;
    bool setAsDefaultVowelChartProfile() const;
    void setDialogTitle(bool createNew);
    static QString profileFileFilter();
    // Where the profile file dialogs start: the folder of the last profile file exported or
    // imported while it exists, else the user's documents folder, else the home folder; never
    // the folder the program was started in.
    static QString profileFolder();
    // Keeps the folder of a profile file just exported or imported for the next dialog.
    static void rememberProfileFolder(const QString& file);

    // Repeats the state part of construction (actions, focus, check-box visibility, title bar).
    virtual void reinitialize();

    const SaveSchemaDialogForm& form() const { return *form_; }

    // 0 none, 1 rename, 2 copy; read by the caller after exec().
    int saveAction = 0;

public slots:
    void tryToSave();
    void OnBnClickedSaveCopy();
    void OnBnClickedRename();
    void OnBnClickedExportToFile();

private:
    std::unique_ptr<SaveSchemaDialogForm> form_;
    bool showOverwriteOption_;
    bool showVowelChartOption_;
    bool allowRename_;
    SchemaBase* profileToExport_;
};
