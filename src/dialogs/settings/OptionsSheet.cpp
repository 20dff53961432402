/*
 * Builds the settings dialog from one table of pages and keeps the pages in step with the options.
 * The table's order gives the stack index, the selector row and the position in m_pages, so one
 * index serves all three, while callers name pages by id and indexOfPage() translates. Once open,
 * the pages apply themselves; the sheet reloads them when the options change elsewhere and passes
 * device changes on to the device pages. Closing asks each page for consent, then has each write
 * its values. The destructor stores the current page and deletes the pages in a fixed order.
 */
#include "dialogs/settings/OptionsSheet.h"

#include "dialogs/settings/AnalyzerInputOptionsDialog.h"
#include "dialogs/settings/AnalyzerOutputOptionsDialog.h"
#include "dialogs/settings/AnalyzerViewSettingsParent.h"
#include "dialogs/settings/ColorSchemeDialog.h"
#include "dialogs/settings/CustomizeAmbitusViewDialog.h"
#include "dialogs/settings/CustomizeFontsAndColorsDialog.h"
#include "dialogs/settings/CustomizeHotkeysDialog.h"
#include "dialogs/settings/CustomizeOtherDialog.h"
#include "dialogs/settings/NavigationOptionsDialog.h"
#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/OptionsSelectorWnd.h"
#include "dialogs/settings/PlaybackSettingsDialog.h"
#include "dialogs/settings/RecordingSettingsParent.h"
#include "dialogs/settings/ScaleOptionsDialog.h"
#include "dialogs/settings/SettingsPageHost.h"
#include "dialogs/settings/SliderOptionsDialog.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "foundation/StoredSettings.h"
#include "options-gui/ProgramObjects.h"
#include "widgets/CursorManager.h"
#include "widgets/UiUtilities.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <type_traits>

namespace OptionsSheetDetail {

// Creates a page: the device pages take the sheet as their DeviceOptionsDialogParent, the others
// as their parent widget.
template <class Page>
OptionsPage* makePage(OptionsSheet& sheet)
{
    // Decided at compile time by the constructor a page offers, so a new page needs no entry here,
    // only one of the two constructor forms.
    if constexpr (std::is_constructible_v<Page, DeviceOptionsDialogParent*>)
        return new Page(static_cast<DeviceOptionsDialogParent*>(&sheet));
    else
        return new Page(&sheet);
}

// The device-options listener of a page: the page itself, or the one a host page names.
template <class Page>
DeviceOptionsDialogListener* deviceListenerOf(OptionsPage* page)
{
    // The unchecked cast is valid only for a page made by makePage() with the same class; row()
    // guarantees that by filling both function pointers from one template argument. A listener
    // named by a host page takes precedence over the page's own base class.
    auto* typed = static_cast<Page*>(page);
    if constexpr (requires { typed->deviceOptionsListener(); })
        return typed->deviceOptionsListener();
    else if constexpr (std::is_base_of_v<DeviceOptionsDialogListener, Page>)
        return typed;
    else
        return nullptr;
}

// One page of the sheet. Rows stand in creation order (stack index and selector row); `declared`
// is the order in which the sheet declares its pages and deletes them, last first.
struct PageRow
{
    int id;
    int declared;
    const char* icon;
    const char* helpTopic;
    OptionsPage* (*create)(OptionsSheet&);
    DeviceOptionsDialogListener* (*deviceListener)(OptionsPage*);
};

template <class Page>
constexpr PageRow row(int id, int declared, const char* icon, const char* helpTopic)
{
    return {id, declared, icon, helpTopic, &makePage<Page>, &deviceListenerOf<Page>};
}

// A page whose class the program does not have yet: no selector row, and its id opens the first
// page.
constexpr PageRow notBuilt(int id, int declared, const char* icon, const char* helpTopic)
{
    return {id, declared, icon, helpTopic, nullptr, nullptr};
}

constexpr int AnalyzerViewId = 4;
constexpr int AdvancedId = 11;

// Id, position and declared number are independent. ColorSchemeDialog has id 5, stands at index 4
// and, with declared number 10, is the second page to be deleted. Moving a row changes the meaning
// of a stored lastOptionsPage, which is an index.
const std::array<PageRow, 12>& pageRows()
{
    static const std::array<PageRow, 12> rows = {{
        row<RecordingSettingsParent>(1, 1, "record_opt", "main_recording_settings"),
        row<PlaybackSettingsDialog>(2, 0, "playback_opt", "main_playback_settings"),
        row<AnalyzerInputOptionsDialog>(3, 2, "analyzer_opt", "main_analyzer_settings"),
        row<AnalyzerViewSettingsParent>(AnalyzerViewId, 3, "analyzer_view", "main_analyzer_output"),
        row<ColorSchemeDialog>(5, 10, "colorscheme", "main_colormap_editor"),
        row<ScaleOptionsDialog>(6, 4, "scale", "main_scale_settings"),
        row<SliderOptionsDialog>(7, 5, "notes", "main_note_sliders"),
        row<CustomizeAmbitusViewDialog>(10, 8, "ambitus", "main_ambitus"),
        row<NavigationOptionsDialog>(13, 11, "navigation", "main_navigation"),
        row<CustomizeHotkeysDialog>(8, 6, "keyboard", "main_keyboard_shortcuts"),
        row<CustomizeFontsAndColorsDialog>(9, 7, "fonts", "main_fonts_and_colors"),
        row<CustomizeOtherDialog>(AdvancedId, 9, "advanced_settings", "main_advanced_settings"),
    }};
    return rows;
}

// Null for an id that is not in the table, for example 12.
const PageRow* rowOf(int id)
{
    for (const PageRow& r : pageRows())
        if (r.id == id)
            return &r;
    return nullptr;
}

// Requires an existing engine, since the pointer is not tested. The destructor asks
// AppEngine::global() itself because it has to cope with the engine being gone.
AppEngine& engine()
{
    return *AppEngine::global();
}

} // namespace OptionsSheetDetail

// The order of the steps matters: the pages must exist before startIndex() can look them up and
// before their window titles can label the selector, and the layout takes in the filled selector
// and stack.
OptionsSheet::OptionsSheet(const QString& title, QWidget* parent, int startPage) : QDialog(parent)
{
    using namespace OptionsSheetDetail;
    // The device pages list the devices: the start's device scan ends first.
    engine().completeDeviceSetUp();
    m_deviceOptions = &engine().deviceOptions();
    CursorManager::setCursor(0);

    m_stack = new QStackedWidget(this);
    setWindowTitle(title);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    if (ProgramObjects* objects = ProgramObjects::instance())
        if (!objects->modelessDialogs().contains(this))
            objects->registerModelessDialog(this);

    engine().syncOptions();

    m_selector = new OptionsSelectorWnd(this);
    // Row and stack index can be passed on unchanged because the entries below skip exactly the
    // table rows that got no page.
    connect(m_selector, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);

    createPages();

    const int start = startIndex(startPage);
    m_stack->setCurrentIndex(start);
    QVector<OptionsSelectorWnd::Entry> entries;
    for (const PageRow& r : pageRows()) {
        if (!m_pageIndex.count(r.id))
            continue;
        const QString base = QStringLiteral(":/res/icohd_%1_512").arg(QLatin1String(r.icon));
        entries.append({base + QStringLiteral("@2x.png"), base + QStringLiteral("_h@2x.png"),
                        m_pages[static_cast<size_t>(m_pageIndex.at(r.id))]->windowTitle()});
    }
    m_selector->setPages(entries);
    m_selector->setCurrentRow(start);

    buildLayout();
    // Colours picked on the "Acoustic" tab become edits of the fonts page's current profile.
    if (auto* view = page<AnalyzerViewSettingsParent>(); view && view->m_acousticSettings)
        view->m_acousticSettings->setFontAndColorEditor(page<CustomizeFontsAndColorsDialog>());
    wrapToolTipsAsRichText(this);
    // Tracking starts only now, so values the pages set while being built do not count as edits
    // and start no apply timer.
    for (OptionsPage* page : m_pages)
        page->setChangeTracking(true);
    // Activating the layout first brings the minimum size up to date, which the next line reads.
    layout()->activate();
    resize(minimumSize());
    adjustSize();
}

// Stores what is still needed before anything is deleted, then takes the pages down itself. Left
// to Qt, the pages would be destroyed as child widgets only after the sheet's own members were
// gone.
OptionsSheet::~OptionsSheet()
{
    if (ProgramObjects* objects = ProgramObjects::instance())
        objects->unregisterModelessDialog(this);
    // Has to precede the deletions: a deleted page leaves the stack, which shifts or changes the
    // current index. startIndex() reads this value back as an index, not as an id.
    if (AppEngine* engine = AppEngine::global(); engine && engine->hasImplementation())
        engine->options().lastOptionsPage = m_stack->currentIndex();
    if (SettingsPageHost* host = SettingsPageHost::installed())
        host->saveUserSettings();
    if (QWidget* owner = parentWidget())
        owner->setFocus();
    // The fonts page goes before the tab whose swatches point at it.
    if (auto* view = page<AnalyzerViewSettingsParent>(); view && view->m_acousticSettings)
        view->m_acousticSettings->setFontAndColorEditor(nullptr);
    // Highest declared number first: NavigationOptionsDialog (11) goes first and
    // PlaybackSettingsDialog (0) last, with the fonts page (7) before the analyzer view page (3).
    std::sort(m_created.begin(), m_created.end(),
              [](const CreatedPage& a, const CreatedPage& b) { return a.declared > b.declared; });
    for (const CreatedPage& created : m_created)
        delete created.page;
    m_pages.clear();
    m_devicePages.clear();
}

void OptionsSheet::createPages()
{
    using namespace OptionsSheetDetail;
    for (const PageRow& r : pageRows()) {
        if (!r.create)
            continue;
        // The count before addWidget() is the index the page is about to get. It also equals the
        // page's position in m_pages, since both grow together and rows without a class are
        // skipped in both.
        m_pageIndex[r.id] = m_stack->count();
        OptionsPage* page = r.create(*this);
        m_stack->addWidget(page);
        m_pages.push_back(page);
        m_created.push_back({page, r.declared});
        if (DeviceOptionsDialogListener* listener = r.deviceListener(page))
            m_devicePages.add(listener);
    }
}

// Turns a requested start page into a stack index. The special values are handled before the
// ordinary ids, and a page that does not exist leads to index 0, so the caller needs no check of
// its own.
int OptionsSheet::startIndex(int startPage)
{
    using namespace OptionsSheetDetail;
    if (startPage == RememberedPage) {
        const int remembered = engine().options().lastOptionsPage;
        // The stored index may come from a run with a different number of pages, hence the range
        // check: with twelve pages, 12 or -1 opens the first one.
        return remembered >= 0 && remembered < m_stack->count() ? remembered : 0;
    }
    if (startPage == VowelChartOptions) {
        const int index = indexOfPage(AdvancedId);
        if (index < 0)
            return 0;
        // The advanced page's list is scrolled once the event loop runs again.
        QMetaObject::invokeMethod(m_pages[static_cast<size_t>(index)], "scrollToVowelChartOptions", Qt::QueuedConnection);
        return index;
    }
    if (startPage == VibratoTab) {
        auto* view = page<AnalyzerViewSettingsParent>();
        if (!view)
            return 0;
        view->showVibratoTab();
        return indexOfPage(AnalyzerViewId);
    }
    const int index = indexOfPage(startPage);
    return index < 0 ? 0 : index;
}

void OptionsSheet::buildLayout()
{
    // Constructing it with the sheet as parent installs it as the sheet's layout, which the
    // constructor relies on when it calls layout()->activate().
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(12, 12, 12, 6);
    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    body->setContentsMargins(0, 0, 0, 0);
    auto* selectorColumn = new QVBoxLayout;
    selectorColumn->setContentsMargins(0, 0, 0, 1);
    selectorColumn->addWidget(m_selector);
    body->addLayout(selectorColumn);
    body->addWidget(m_stack);
    outer->addLayout(body);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 7, 2, 2);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Help, this);
    connect(box->button(QDialogButtonBox::Help), &QPushButton::clicked, this, &OptionsSheet::OnShowHelp);
    buttons->addWidget(box);
    outer->addLayout(buttons);
    setSizeGripEnabled(true);
}

// Answers from the table alone, without creating a page. It maps the special start values to page
// ids as startIndex() does, so a new special value has to be added in both places.
bool OptionsSheet::hasPageFor(int startPage)
{
    using namespace OptionsSheetDetail;
    if (startPage == RememberedPage)
        return true;
    if (startPage == VowelChartOptions)
        startPage = AdvancedId;
    else if (startPage == VibratoTab)
        startPage = AnalyzerViewId;
    const PageRow* r = rowOf(startPage);
    return r && r->create;
}

// Returns -1 for an id without a page; callers test for it before indexing m_pages.
int OptionsSheet::indexOfPage(int id) const
{
    const auto it = m_pageIndex.find(id);
    return it == m_pageIndex.end() ? -1 : it->second;
}

QString OptionsSheet::currentHelpTopic() const
{
    const int index = m_stack->currentIndex();
    if (index < 0 || index >= m_stack->count())
        return QString();
    // Searches backwards from index to row: index 9 belongs to id 8 and gives
    // "main_keyboard_shortcuts". The analyzer view page names its topic itself, and the table's
    // topic serves only if that page is not found.
    for (const auto& r : OptionsSheetDetail::pageRows()) {
        if (indexOfPage(r.id) != index)
            continue;
        if (r.id == OptionsSheetDetail::AnalyzerViewId) {
            if (auto* view = page<AnalyzerViewSettingsParent>())
                return view->helpTopic();
        }
        return QString::fromLatin1(r.helpTopic);
    }
    return QString();
}

void OptionsSheet::OnShowHelp()
{
    const QString topic = currentHelpTopic();
    if (topic.isEmpty())
        return;
    if (SettingsPageHost* host = SettingsPageHost::installed())
        host->openHelpPage(topic + QStringLiteral(".html"));
}

DeviceOptionsManager& OptionsSheet::deviceOptions()
{
    return *m_deviceOptions;
}

const DeviceOptionsManager& OptionsSheet::deviceOptions() const
{
    return *m_deviceOptions;
}

// A null folder leaves the recording folder as it is. The options are handed to the engine only
// with restart set.
void OptionsSheet::applyDeviceOptions(bool restart, const wchar_t* recordingFolder)
{
    AppEngine& engine = OptionsSheetDetail::engine();
    if (recordingFolder)
        m_deviceOptions->setRecordingTempFolder(recordingFolder);
    // Read before the new format is applied, so that the state from before the restart is the one
    // passed to resumeState().
    const EngineStateId state = engine.currentStateId();
    if (restart)
        engine.applyDeviceFormat(*m_deviceOptions);
    engine.resumeState(state);
}

void OptionsSheet::notifyDeviceOptionsChanged(DeviceOptionsDialogListener* sender)
{
    // The sender is left out because it made the change itself and would otherwise be told to
    // react to its own edit.
    for (DeviceOptionsDialogListener* page : m_devicePages)
        if (page && page != sender)
            page->onDeviceOptionsChanged();
}

void OptionsSheet::onDeviceChange(bool devicesChanged, bool secondFlag)
{
    (void)devicesChanged, (void)secondFlag;
    for (DeviceOptionsDialogListener* page : m_devicePages)
        if (page)
            page->onPreliminaryChangeDeviceNumber();
}

// Ignored while closing, when the pages write their own values and must not be overwritten
// halfway, and while a reload is already running, so a nested notification cannot start a second
// one.
void OptionsSheet::onOptionsChanged()
{
    if (m_closing || m_reloading)
        return;
    m_reloading = true;
    // Three separate passes: tracking is off on every page before the first one loads and returns
    // after the last has finished. A load that touches another page's controls thus marks nothing
    // as modified.
    for (OptionsPage* page : m_pages)
        page->setChangeTracking(false);
    for (OptionsPage* page : m_pages)
        page->updateFromSettings();
    for (OptionsPage* page : m_pages)
        page->setChangeTracking(true);
    m_reloading = false;
}

void OptionsSheet::closeEvent(QCloseEvent* event)
{
    // Consent is collected from the pages before any of them is applied, so a refusal keeps the
    // sheet open and this function has written nothing.
    for (OptionsPage* page : m_pages) {
        if (!page->OnKillActive()) {
            event->ignore();
            return;
        }
    }
    // Set before the focus is cleared and the pages are applied, since either step can change
    // options and so lead back to onOptionsChanged().
    m_closing = true;
    // An edit field in progress commits its value when it loses the focus.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    // Applies every page directly, modified or not; an edit made less than half a second ago does
    // not have to wait for its timer.
    for (OptionsPage* page : m_pages)
        page->OnOK();
    StoredSettings::OptionsSheetGeometry.write(saveGeometry());
    event->accept();
}

void OptionsSheet::showEvent(QShowEvent* event)
{
    if (StoredSettings::OptionsSheetGeometry.isStored())
        restoreGeometry(StoredSettings::OptionsSheetGeometry.read());
    // Comes after restoreGeometry() and replaces the restored size, so the stored geometry decides
    // where the sheet appears but not how large it is.
    resize(minimumSize());
    QDialog::showEvent(event);
}

bool OptionsSheet::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        if (ProgramObjects* objects = ProgramObjects::instance())
            objects->registerModelessDialog(this);
    return QDialog::event(event);
}

void OptionsSheet::enterEvent(QEnterEvent* event)
{
    CursorManager::setCursor(0);
    QDialog::enterEvent(event);
}
