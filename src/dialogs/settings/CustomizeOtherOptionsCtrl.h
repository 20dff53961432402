#pragma once
// The list of advanced settings: about sixty entries in fourteen groups, read from the application
// options, the window layout, the analysis settings, the device options, the log, the language
// and two values of the settings store. Only entries the user edited since the last apply are
// written back, so a value changed elsewhere while the settings window is open is not reverted.
// The cache-folder entry is a command menu whose label shows the folder's size, measured on the
// global thread pool. GUI thread only, except the size measurement.

#include "options/LanguageKind.h"
#include "widgets/propertygrid/CustomizeUIPropertyCtrl.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <set>

class CustomizeOtherOptionsCtrl : public CustomizeUIPropertyCtrl
{
    Q_OBJECT

public:
    // Delay after a cache command before the entry shows "Select command" again.
    static constexpr int CacheEntryResetMs = 250;

    explicit CustomizeOtherOptionsCtrl(QWidget* parent = nullptr);
    ~CustomizeOtherOptionsCtrl() override;

    // Builds the whole list from the current settings; nothing counts as edited afterwards.
    void fillFromSettings();
    // Writes the entries edited since the last apply and performs their side effects (toolbars,
    // menus, statistics rate, log level, language, device rescans, restart notice).
    void applyToSettings();
    // Re-reads the entries that other pages and device changes can alter while the settings
    // window is open; a value that really changes is reported like an edit.
    void refreshExternalValues();

    static QStringList iconSizeNames();

    // The language kinds in list order: the system language first, then by English name.
    QList<LanguageKind> languageIds;
    // The "mp3PresetMode" values of the four quality items.
    QList<int> mp3PresetValues;

    QtProperty* vowelChartGroup() const { return m_vowelChartGroup; }
    QtVariantProperty* cacheEntry() const { return m_cacheFolder; }
    QtVariantProperty* entry(const QString& name) const;
    bool isEdited(QtProperty* property) const { return edited.count(property) != 0; }
    QTimer* cacheResetTimer() const { return m_cacheResetTimer; }

signals:
    void updatedCacheFolderSize(qlonglong folderSize);

public slots:
    void onScrollToVowelChartOptions();
    void resetCacheManagementEntry();
    void onUpdatedCacheFolderSize(qlonglong folderSize);

public:
    void OnPropertyChanged(QtProperty* property, const QVariant& value) override;

private:
    // fillFromSettings, a group or two at a time.
    struct FillContext;
    void fillSystemGroups(const FillContext& context);
    void fillDisplayGroups(const FillContext& context);
    void fillRecordingGroups(const FillContext& context);
    void fillAudioGroups(const FillContext& context);
    void fillGraphicsGroup();
    using Writer = std::function<void(const QVariant&)>;

    QtVariantProperty* boolEntry(QtProperty* group, const QString& name, bool& field);
    template <class Int>
    QtVariantProperty* intEntry(QtProperty* group, const QString& name, Int& field, int minimum, int maximum);
    QtVariantProperty* doubleEntry(QtProperty* group, const QString& name, double& field);
    QtVariantProperty* visibilityEntry(QtProperty* group, const QString& name, uint32_t bit);
    QtVariantProperty* listEntry(QtProperty* group, const QString& name, const QStringList& items, int value,
                                 Writer writer);
    void startCacheFolderSizeUpdate();
    void runCacheCommand(int item);
    bool changed(QtProperty* property) const;

    std::map<QtProperty*, Writer> writers;
    std::set<QtProperty*> edited;

    QString cachePath;
    bool graphicsCompatibilityAtFill = false;
    int msaaAtFill = 16;

    QtProperty* m_vowelChartGroup = nullptr;
    QtVariantProperty* m_cacheFolder = nullptr;
    QtVariantProperty* m_loggingLevel = nullptr;
    QtVariantProperty* m_language = nullptr;
    QtVariantProperty* m_floatable = nullptr;
    QtVariantProperty* m_iconSize = nullptr;
    QtVariantProperty* m_menuTitles = nullptr;
    QtVariantProperty* m_statisticsRate = nullptr;
    QtVariantProperty* m_fullRange = nullptr;
    QtVariantProperty* m_f1Min = nullptr;
    QtVariantProperty* m_f1Max = nullptr;
    QtVariantProperty* m_f2Min = nullptr;
    QtVariantProperty* m_f2Max = nullptr;
    QtVariantProperty* m_asio = nullptr;
    QtVariantProperty* m_samplingRate = nullptr;
    QtVariantProperty* m_graphicsCompatibility = nullptr;
    QtVariantProperty* m_msaa = nullptr;
    QTimer* m_cacheResetTimer = nullptr;
};
