#pragma once
// "Generator Profiles": the global generator profile list as a tree of categories and profiles.
// Profiles move between categories by drag and drop, are renamed, copied, deleted, made
// read-only, edited in place, and exchanged through profile files. Every change takes effect in
// the global list at once; nothing is undone on closing. GUI thread only.

#include "options/ToneGeneratorOptions.h"

#include <QDialog>
#include <QStandardItemModel>
#include <QStringList>
#include <QStyledItemDelegate>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeView;

// How the tree model hands a drop to the dialog.
class SchemaTreeLoaderCallback
{
public:
    virtual ~SchemaTreeLoaderCallback() = default;
    virtual void moveSchemasToCategory(const std::vector<std::wstring>& names, const QString& categoryText) = 0;
};

// Fills a two-column tree (name, description) with the profiles of a list, grouped by category.
class SchemaTreeLoader
{
public:
    static constexpr int IsCategoryRole = Qt::UserRole + 1;
    static constexpr int SchemaNameRole = Qt::UserRole + 2;

    class DragDropSchemaModel;
    class CategoryItemDelegate;

    SchemaTreeLoader(QTreeView* view, ToneGeneratorSchemaManager* list);

    void setModel(DragDropSchemaModel* model) { m_model = model; }
    void reload();
    void setHeaderLabels();
    std::vector<std::wstring> selectedSchemaNames() const;
    void setSelectedSchemaNames(const std::vector<std::wstring>& names);
    // The category text a profile is shown under.
    static std::wstring categoryText(const Options::ToneGeneratorOptions& profile);

    QTreeView* view = nullptr;
    QStringList categoryNames;

private:
    void addCategoryItems(const std::wstring& category, const std::vector<std::wstring>& names);
    void addSchemaItem(QStandardItem* categoryItem, const std::wstring& name);

    DragDropSchemaModel* m_model = nullptr;
    ToneGeneratorSchemaManager* m_list;
};

class SchemaTreeLoader::DragDropSchemaModel : public QStandardItemModel
{
public:
    DragDropSchemaModel(SchemaTreeLoader* loader, QTreeView* view, SchemaTreeLoaderCallback* callback);

    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QModelIndex dropTarget(const QModelIndex& parent, int row) const;
    void onViewSelectionChanged();

    QModelIndexList lastSelectedIndexes;
    std::vector<std::wstring> selectedNames;

private:
    SchemaTreeLoader* m_loader;
    QTreeView* m_view;
    SchemaTreeLoaderCallback* m_callback;
};

class SchemaTreeLoader::CategoryItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

class ToneGeneratorProfiles : public QDialog, public SchemaTreeLoaderCallback
{
    Q_OBJECT
public:
    ToneGeneratorProfiles(QWidget* parent, const std::wstring& initialName);
    ~ToneGeneratorProfiles() override;

    void done(int result) override;
    void moveSchemasToCategory(const std::vector<std::wstring>& names, const QString& categoryText) override;

    void reloadTree(bool reselect);
    SchemaTreeLoader& treeLoader() { return m_loader; }
    SchemaTreeLoader::DragDropSchemaModel* model() const { return m_model; }

    std::wstring initialSchemaName;
    std::wstring selectedSchemaName;

    QTreeView* m_profilesTreeView = nullptr;
    QPushButton* m_renameCopyButton = nullptr;
    QPushButton* m_deleteSchemeButton = nullptr;
    QCheckBox* m_isReadOnlyCheckbox = nullptr;
    QPushButton* m_importFromFileButton = nullptr;
    QPushButton* m_exportToFileButton = nullptr;
    QLabel* m_msgLabel = nullptr;

public slots:
    void onSelectionChanged();
    void onRenameCopyClicked();
    void onDeleteClicked();
    void onReadOnlyClicked();
    void onExportClicked();
    void onImportClicked();

private:
    void buildForm();
    void fitNameColumn();
    void onItemChanged(QStandardItem* item);

    SchemaTreeLoader m_loader;
    SchemaTreeLoader::DragDropSchemaModel* m_model = nullptr;
};
