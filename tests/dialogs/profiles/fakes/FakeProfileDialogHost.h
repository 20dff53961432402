#pragma once
// The profile dialogs' host over lists of their own and small live settings: one number record
// per setting type, written into and read from profiles the way the application binds its live
// settings (a new tag only when the stored text changes); the user's settings file is the profile
// list written to a file in a temporary folder. A prompter that answers in place of the boxes and
// file dialogs, and runs nested dialogs through a test's function.

#include "dialogs/profiles/ProfileDialogHost.h"
#include "widgets/Prompter.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ProfileFakes
{

// A live setting: one number, element named like the application's part of that type.
class NumberPart : public LoadableFromXML
{
public:
    NumberPart(std::wstring name, int initial) : element(std::move(name)), value(initial) {}
    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    bool isUserDefined() const override { return true; }
    std::wstring elementName() const override { return element; }
    std::wstring contentDescription() const override { return L"value " + std::to_wstring(value); }

    std::wstring element;
    int32_t value;
};

class Host : public ProfileDialogHost
{
public:
    // userSettingsPath: where saveUserSettings writes the profile list.
    explicit Host(QString userSettingsPath);
    ~Host() override;

    SettingsSchemaManager& settingsProfiles() override { return profiles; }
    HotkeySchemaManager& hotkeyProfiles() override { return hotkeyProfileList; }
    HotkeyTable::HotkeyTableInstance& hotkeys() override { return table; }
    void applySettingsSchema(const SettingsSchema& profile) override;
    void writeSettingsToSchema(SettingsSchema& profile) override;
    void saveUserSettings() override;
    void applyHotkeys() override { ++hotkeysApplied; }
    void notifyOptionsChanged() override { ++optionsNotified; }
    bool showExportedFilesInExplorer() const override { return showExported; }
    void showInExplorer(const QString& path) override { revealed.push_back(path); }
    void openHelpPage(const QString& page) override { helpPages.push_back(page); }

    // The live setting of a type (0 .. 17 except 6, 8 and 14, which bind nothing).
    NumberPart* part(int type);

    SettingsSchemaManager profiles;
    HotkeySchemaManager hotkeyProfileList;
    HotkeyTable::HotkeyTableInstance table;
    std::map<int, std::unique_ptr<NumberPart>> live;
    QString userSettingsPath;
    bool showExported = false;
    int hotkeysApplied = 0;
    int optionsNotified = 0;
    int userSettingsSaved = 0;
    std::vector<std::wstring> appliedTags;
    std::vector<QString> revealed;
    std::vector<QString> helpPages;
};

struct Shown
{
    QString kind;
    QString title;
    QString text;
};

class Prompts : public Prompter
{
public:
    Prompts() { setPrompter(this); }
    ~Prompts() override { setPrompter(nullptr); }

    QString getSaveFileName(QWidget*, const QString& caption, const QString& proposal, const QString& filter) override
    {
        shown.push_back({QStringLiteral("save"), caption, filter});
        saveProposals.push_back(proposal);
        return savePath;
    }
    QString getOpenFileName(QWidget*, const QString& caption, const QString& folder, const QString& filter) override
    {
        shown.push_back({QStringLiteral("open"), caption, filter});
        openFolders.push_back(folder);
        return openPath;
    }
    void information(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({QStringLiteral("information"), title, text});
    }
    void warning(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({QStringLiteral("warning"), title, text});
    }
    int runDialog(QDialog& dialog) override
    {
        shown.push_back({QStringLiteral("dialog"), dialog.objectName(), dialog.windowTitle()});
        return answerDialog ? answerDialog(dialog) : int(QDialog::Rejected);
    }
    // The boxes shown, without the dialogs run.
    std::vector<Shown> boxes() const;

    std::vector<Shown> shown;
    // What each save dialog was opened with (folder and name).
    QStringList saveProposals;
    // The folder each open dialog started in.
    QStringList openFolders;
    QString savePath;
    QString openPath;
    std::function<int(QDialog&)> answerDialog;
};

} // namespace ProfileFakes
