// The main window's whole command surface as text: every action (identifier, text, status tip,
// shortcuts, icon, enabled, checkable, checked), the menu bar's menus, the context menus, the
// toolbars and the hotkey table's rows, compared with the file beside this test. The command
// tables can then be rearranged without a menu, toolbar or shortcut moving unnoticed. The window
// runs on the factory settings, as on a first start.
// QD_WRITE_MENU_STRUCTURE=1 writes the file instead (after a deliberate change of the menus).
#include "../core/AppTestSupport.h"

#include "options/CommandIds.h"
#include "options-gui/HotkeyTable.h"
#include "options-gui/ProgramObjects.h"
#include "options/ToolbarTable.h"
#include "widgets/IconTiles.h"
#include "common/RecordedText.h"

#include <QAction>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidgetAction>

#include <map>

namespace MenuStructureTestDetail {

QByteArray pictureDigest(const QIcon& icon)
{
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    return hash.result();
}

// The icon as the strip and tile it shows ("strip:tile"), found by its 16-pixel picture among
// every tile drawn the same way in this process. Naming the tile instead of recording its
// pixels keeps the record the same on processors whose image scaling rounds differently.
QString iconName(const QIcon& icon)
{
    if (icon.isNull())
        return QStringLiteral("-");
    static const std::map<QByteArray, QString> tiles = [] {
        std::map<QByteArray, QString> byPicture;
        for (int strip = 0; strip <= 13; ++strip) {
            const int count = iconTileCount(iconStrip(strip));
            for (int tile = 0; tile < count; ++tile)
                byPicture.emplace(pictureDigest(lazyIconTile(strip, tile)), QStringLiteral("%1:%2").arg(strip).arg(tile));
        }
        return byPicture;
    }();
    const auto found = tiles.find(pictureDigest(icon));
    return found != tiles.end() ? found->second : QStringLiteral("not a tile");
}

QString entry(const QAction* a)
{
    if (a->isSeparator())
        return QStringLiteral("----");
    QString line = a->objectName().isEmpty() ? QStringLiteral("\"%1\"").arg(a->text()) : a->objectName();
    if (auto* widgetAction = qobject_cast<const QWidgetAction*>(a); widgetAction && widgetAction->defaultWidget())
        line += QStringLiteral(" <%1>").arg(QString::fromLatin1(widgetAction->defaultWidget()->metaObject()->className()));
    return line;
}

void dumpMenu(const QMenu* menu, const QString& indent, QStringList& out)
{
    for (const QAction* a : menu->actions()) {
        out << indent + entry(a);
        if (a->menu() && a->menu() != menu)
            dumpMenu(a->menu(), indent + QStringLiteral("  "), out);
    }
}

// The window as the program starts it with the factory settings: the standard hotkey profile
// applied and the toolbars of the standard toolbar profile built.
class MenuStructureFixture : public AppTest::WindowFixture
{
protected:
    void SetUp() override
    {
        savedRows = ToolbarTable::instance().rows;
        savedHotkeys = HotkeyTable::instance();
        WindowFixture::SetUp();
        ASSERT_TRUE(objects.loadDefaultSettings());
        ASSERT_NE(objects.hotkeyProfiles.currentSchema, nullptr);
        HotkeyTable::instance() = objects.hotkeyProfiles.currentSchema->table;
        ToolbarTable::instance().rows.clear();
        window->connectActions();
        window->applyHotkeys();
        window->createToolBars();
        window->updateActions();
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        HotkeyTable::instance() = savedHotkeys;
        ToolbarTable::instance().rows = savedRows;
    }

    ProgramObjects objects;
    std::vector<ToolbarTable::Row> savedRows;
    HotkeyTable::HotkeyTableInstance savedHotkeys;
};

TEST_F(MenuStructureFixture, MenusToolbarsAndHotkeysMatchTheRecordedStructure)
{
    QStringList out;

    out << QStringLiteral("[actions]");
    for (int command = 0; command < CommandCount; ++command) {
        const QAction* a = window->actionById(command);
        if (!a)
            continue;
        QStringList keys;
        for (const QKeySequence& key : a->shortcuts())
            keys << key.toString(QKeySequence::PortableText);
        out << QStringLiteral("%1 %2 | %3 | %4 | keys=%5 | icon=%6 | %7%8%9")
                   .arg(command)
                   .arg(a->objectName(), a->text(), a->statusTip(), keys.join(QLatin1Char(',')), iconName(a->icon()))
                   .arg(a->isEnabled() ? QStringLiteral("E") : QStringLiteral("e"))
                   .arg(a->isCheckable() ? QStringLiteral("C") : QStringLiteral("c"))
                   .arg(a->isChecked() ? QStringLiteral("X") : QStringLiteral("x"));
    }

    out << QStringLiteral("[menubar]");
    for (const QAction* top : window->menuBar()->actions()) {
        out << QStringLiteral("menu \"%1\"").arg(top->text());
        if (top->menu())
            dumpMenu(top->menu(), QStringLiteral("  "), out);
    }

    out << QStringLiteral("[context menus]");
    for (int kind = 1; kind <= MainWindowBase::ContextMenuKinds; ++kind) {
        out << QStringLiteral("context %1").arg(kind);
        if (const QMenu* menu = window->contextMenu(kind))
            dumpMenu(menu, QStringLiteral("  "), out);
    }

    out << QStringLiteral("[toolbars]");
    for (const QToolBar* bar : window->findChildren<QToolBar*>()) {
        out << QStringLiteral("toolbar %1 \"%2\" %3")
                   .arg(bar->objectName(), bar->windowTitle(), bar->isVisibleTo(window.get()) ? QStringLiteral("shown")
                                                                                               : QStringLiteral("hidden"));
        for (const QAction* a : bar->actions())
            out << QStringLiteral("  ") + entry(a);
    }

    // The actions whose keys work in the whole window; the order carries no meaning.
    out << QStringLiteral("[window actions]");
    QStringList windowActions;
    for (const QAction* a : window->actions())
        windowActions << entry(a);
    windowActions.sort();
    out << windowActions;

    out << QStringLiteral("[hotkeys]");
    const HotkeyTable::HotkeyTableInstance& table = HotkeyTable::instance();
    for (int row = 0; row < HotkeyTable::RowCount; ++row) {
        QStringList keys;
        for (int column = 0; column < HotkeyTable::ColumnCount; ++column) {
            if (!table.key(row, column).isEmpty())
                keys << table.key(row, column).toString(QKeySequence::PortableText);
        }
        out << QStringLiteral("%1 %2 | %3%4 | %5 | %6")
                   .arg(row)
                   .arg(QString::fromStdWString(HotkeyTable::rowName(row)),
                        table.isGroupHeader[std::size_t(row)] ? QStringLiteral("header ") : QString(),
                        QString::fromStdWString(commandIdName(table.rowCommand[std::size_t(row)])),
                        keys.join(QLatin1Char(',')), HotkeyTable::rowDisplayName(row));
    }

    const QString actual = out.join(QLatin1Char('\n')) + QLatin1Char('\n');
    TestSupport::expectRecordedText(actual,
        QStringLiteral(QD_TEST_SOURCE_DIR "/app/menus/MenuStructure.txt"),
        "QD_WRITE_MENU_STRUCTURE");
}

// A menu-bar mnemonic that is also an action's shortcut gives one key two meanings, and which one
// wins depends on where the focus is. Every key of the factory hotkeys keeps one meaning.
TEST_F(MenuStructureFixture, MenuBarMnemonicsAreNobodysShortcut)
{
    std::map<QKeySequence, QString> shortcuts;
    for (int command = 0; command < CommandCount; ++command) {
        if (const QAction* a = window->actionById(command)) {
            for (const QKeySequence& key : a->shortcuts())
                shortcuts.emplace(key, a->objectName());
        }
    }
    for (const QAction* a : window->actions()) {
        for (const QKeySequence& key : a->shortcuts())
            shortcuts.emplace(key, entry(a));
    }
    ASSERT_EQ(shortcuts.count(QKeySequence(QStringLiteral("Alt+S"))), 1u);  // the overtone slider's, kept

    std::map<QKeySequence, QString> mnemonics;
    for (const QAction* top : window->menuBar()->actions()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(top->text());
        if (mnemonic.isEmpty())
            continue;
        const auto taken = shortcuts.find(mnemonic);
        EXPECT_EQ(taken, shortcuts.end()) << top->text().toStdString() << " opens with "
                                          << mnemonic.toString().toStdString() << ", the shortcut of "
                                          << (taken != shortcuts.end() ? taken->second.toStdString() : "");
        const auto [other, added] = mnemonics.emplace(mnemonic, top->text());
        EXPECT_TRUE(added) << top->text().toStdString() << " and " << other->second.toStdString()
                           << " share a mnemonic";
    }
    EXPECT_EQ(mnemonics.size(), 9u);  // every menu but "Traces"
}

} // namespace MenuStructureTestDetail
