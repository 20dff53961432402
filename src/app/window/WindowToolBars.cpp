#include "app/window/WindowToolBars.h"

#include "app/core/MainWindowBase.h"
#include "app/window/ToolbarControls.h"
#include "app/window/ProfileList.h"
#include "app/core/BrisantoGraphApp.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/commands/CommandHistory.h"
#include "engine/control/session/FileSession.h"
#include "dialogs/scale/ScaleWidgetController.h"
#include "engine/control/facade/UpdateLevels.h"
#include "foundation/ScreenScale.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options-gui/ProgramObjects.h"
#include "options/SliderData.h"
#include "options/ToolbarTable.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/HXSlider.h"
#include "widgets/IconTiles.h"
#include "widgets/LevelMeterSlider.h"
#include "widgets/NumericEdit.h"
#include "widgets/UndoRedoMenu.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWhatsThis>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace WindowToolBarsDetail {

// Strips of the icon tiles.
constexpr int CalibrationStrip = 1;
constexpr int EditStrip = 2;
constexpr int ExportStrip = 3;
constexpr int MicrophoneStrip = 8;
constexpr int SlidersStrip = 10;

Options::BrisantoGraphOptions* engineOptions()
{
    AppEngine* engine = AppEngine::global();
    return engine && engine->hasImplementation() ? &engine->options() : nullptr;
}

AppEngine* runningEngine()
{
    return AppEngine::running();
}

FileSession* activeSession()
{
    return AppEngine::runningActiveSession();
}

// The active recording's sliders, else the engine's default set.
SliderData* currentSliderData()
{
    if (FileSession* session = activeSession())
        return &session->sliderData();
    AppEngine* engine = runningEngine();
    return engine ? &engine->defaultSliderData() : nullptr;
}

QStringList stepNames(const std::vector<std::wstring>& names)
{
    QStringList list;
    list.reserve(qsizetype(names.size()));
    for (const std::wstring& name : names)
        list.append(QString::fromStdWString(name));
    return list;
}

} // namespace WindowToolBarsDetail

// ---------------------------------------------------------------------------------------------
// ToolbuttonProxyStyle

ToolbuttonProxyStyle::ToolbuttonProxyStyle() : QProxyStyle() {}

void ToolbuttonProxyStyle::drawItemPixmap(QPainter* painter, const QRect& rectangle, int alignment,
                                          const QPixmap& pixmap) const
{
    (void)alignment;
    QProxyStyle::drawItemPixmap(painter, rectangle.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, pixmap);
}

void ToolbuttonProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                         const QWidget* widget) const
{
    if (element == PE_IndicatorArrowDown && option) {
        QStyleOption wider(*option);
        wider.rect = option->rect.adjusted(-3, 0, 0, 3);
        QProxyStyle::drawPrimitive(element, &wider, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// ---------------------------------------------------------------------------------------------
// WindowToolBars

WindowToolBars::WindowToolBars(MainWindowBase* window, ToolbarControls* controls)
    : m_window(window), m_controls(controls)
{
    profileTipTimer.setInterval(2000);
    connect(&profileTipTimer, &QTimer::timeout, this, &WindowToolBars::OnProfileAppliedTimeout);
}

WindowToolBars::~WindowToolBars()
{
    // The redo list belongs to the window, which may outlive this object.
    delete redoMenu.data();
}

const ToolbarTable* WindowToolBars::currentLayout()
{
    const ToolbarTable& current = ToolbarTable::instance();
    if (!current.rows.empty())
        return &current;
    ProgramObjects* objects = ProgramObjects::instance();
    if (objects && objects->toolbarProfiles.currentSchema)
        return &objects->toolbarProfiles.currentSchema->toolbar;
    return &current;
}

int WindowToolBars::toolbarIconSize(int option)
{
    double factor = 1.0;
    switch (option) {
    case 0: factor = 0.5; break;
    case 1: factor = 0.75; break;
    case 3: factor = 1.5; break;
    case 4: factor = 2.0; break;
    default: break;
    }
    return int(std::lround(double(ScreenScale::instance().scaleYRounded(21)) * factor));
}

int WindowToolBars::toolbarIconSize() const
{
    Options::BrisantoGraphOptions* options = WindowToolBarsDetail::engineOptions();
    return toolbarIconSize(options ? options->toolbarIconSize : 2);
}

bool WindowToolBars::toolbarItemInfo(int number, QString& title, QIcon& icon)
{
    using namespace WindowToolBarsDetail;
    struct Info
    {
        Commands::Id command;
        const char* title;
        int strip;
        int tile;
    };
    static const Info infos[] = {
        {Commands::NoteMin, QT_TRANSLATE_NOOP("MainWindow", "Min Note"), -1, 0},
        {Commands::NoteMax, QT_TRANSLATE_NOOP("MainWindow", "Max Note"), -1, 0},
        {Commands::ToolsSelectprofile, QT_TRANSLATE_NOOP("MainWindow", "Profile Selector"), -1, 0},
        {Commands::ChannelDisplay, QT_TRANSLATE_NOOP("MainWindow", "Displayed Channel Format"), -1, 0},
        {Commands::Numsliders, QT_TRANSLATE_NOOP("MainWindow", "Number of Overtone Sliders"), -1, 0},
        {Commands::Inputvolume, QT_TRANSLATE_NOOP("MainWindow", "Input Volume"), MicrophoneStrip, 0},
        {Commands::Dynrangetop, QT_TRANSLATE_NOOP("MainWindow", "Brightness"), CalibrationStrip, 1},
        {Commands::Outputzoom, QT_TRANSLATE_NOOP("MainWindow", "Contrast"), CalibrationStrip, 2},
        {Commands::ScaleMin, QT_TRANSLATE_NOOP("MainWindow", "Min Frequency"), -1, 0},
        {Commands::ScaleMax, QT_TRANSLATE_NOOP("MainWindow", "Max Frequency"), -1, 0},
        {Commands::Mastervolume, QT_TRANSLATE_NOOP("MainWindow", "Output Volume"), SlidersStrip, 0},
    };
    auto fill = [&title, &icon](const char* text, int strip, int tile) {
        title = QCoreApplication::translate("MainWindow", text);
        if (strip >= 0)
            icon = lazyIconTile(strip, tile);
        return true;
    };
    if (number == CommandSeparator)
        return fill(QT_TRANSLATE_NOOP("MainWindow", "Separator"), ExportStrip, 2);
    if (number == CommandSpacer)
        return fill(QT_TRANSLATE_NOOP("MainWindow", "Spacer"), ExportStrip, 3);
    for (const Info& info : infos) {
        if (info.command == number)
            return fill(info.title, info.strip, info.tile);
    }
    return false;
}

void WindowToolBars::disposeControls()
{
    auto dispose = [](auto& pointer) {
        if (pointer)
            pointer->deleteLater();
        pointer = nullptr;
    };
    dispose(m_controls->inputVolumeSlider);
    dispose(m_controls->masterVolumeSlider);
    dispose(m_controls->colorMapTopSlider);
    dispose(m_controls->outputZoomSlider);
    dispose(m_controls->channelDisplayCombo);
    dispose(m_controls->scaleController);
    dispose(profileCombo);
    dispose(profileSpacer);
    dispose(noteMinBox);
    dispose(noteMaxBox);
    dispose(scaleMinEdit);
    dispose(scaleMaxEdit);
    dispose(numSlidersEdit);
    dispose(undoToolAction);
    dispose(redoToolAction);
    dispose(undoMenu);
    dispose(redoMenu);
    for (QPointer<QWidget>& spacer : toolbarSpacers)
        dispose(spacer);
    toolbarSpacers.clear();
    for (QPointer<QWidget>& item : m_sliderItems)
        dispose(item);
    m_sliderItems.clear();
}

void WindowToolBars::createToolBars()
{
    disposeControls();
    const int iconSide = toolbarIconSize();
    m_window->setIconSize(QSize(iconSide, iconSide));
    const int controlWidth = ScreenScale::instance().scaleXRounded(160);

    for (const QPointer<QToolBar>& toolbar : m_toolBars) {
        if (!toolbar)
            continue;
        m_window->removeToolBar(toolbar);
        toolbar->deleteLater();
    }
    m_toolBars.clear();

    Options::BrisantoGraphOptions* options = WindowToolBarsDetail::engineOptions();
    // Full screen has no toolbars at all.
    if (options && options->windowLayout.fullScreen)
        return;
    const bool floatable = options && options->toolbarsFloatable;

    const ToolbarTable* layout = currentLayout();
    int built = 0;
    for (std::size_t r = 0; r < layout->rows.size(); ++r) {
        const ToolbarTable::Row& row = layout->rows[r];
        if (row.empty())
            continue;
        if (r > 0)
            m_window->addToolBarBreak(Qt::TopToolBarArea);
        const QString name = QStringLiteral("ToolBar%1").arg(built++);
        QToolBar* toolbar = m_window->addToolBar(name);
        toolbar->setObjectName(name);
        toolbar->setMovable(floatable);
        toolbar->setFloatable(floatable);
        toolbar->layout()->setSpacing(2);
        std::vector<int> items;
        items.reserve(row.size());
        for (const ToolbarElement& element : row)
            items.push_back(element.id);
        addItems(toolbar, items, controlWidth);
        applyScaleControlRule(toolbar);
        m_toolBars.append(toolbar);
    }

    m_window->updateActions();
    QTimer::singleShot(0, m_controls, &ToolbarControls::refreshVolumeSliders);
}

void WindowToolBars::addItems(QToolBar* toolbar, const std::vector<int>& items, int controlWidth)
{
    using namespace WindowToolBarsDetail;
    const int iconSide = m_window->iconSize().height();
    bool lastWasSeparator = false;
    for (int item : items) {
        const qsizetype before = toolbar->actions().size();
        if (item == CommandSeparator) {
            if (!lastWasSeparator)
                toolbar->addSeparator();
            lastWasSeparator = true;
            continue;
        }
        if (item == CommandSpacer) {
            auto* spacer = new QWidget;
            toolbarSpacers.push_back(spacer);
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            spacer->setMaximumWidth(2 * iconSide);
            toolbar->addWidget(spacer);
            lastWasSeparator = false;
            continue;
        }

        if (item == Commands::EditUndo || item == Commands::EditRedo) {
            addUndoRedoItem(toolbar, item == Commands::EditRedo);
        } else if (item == Commands::Numsliders) {
            auto* edit = new NumericEditWidget(toolbar);
            numSlidersEdit = edit;
            edit->setStatusTip(tr("Set the number of fixed overtone sliders visible on the screen"));
            edit->setToolTip(tr("Number of overtone sliders"));
            const SliderData* sliders = currentSliderData();
            const int maximum = std::max(sliders ? sliders->maxSliders : 0, int(SliderData::StaticSliderLimit));
            edit->setRange(0, maximum, sliders ? sliders->numSliders : 0, NumericEditUnit::None, 0, 1, false);
            connect(edit, &NumericEditWidget::valueChanged, this, &WindowToolBars::commitChangeNumSliders);
            toolbar->addWidget(edit);
            refreshNumSliders();
        } else if (item == Commands::ToolbarAnalyzerSpectrum || item == Commands::ToolbarSnaptotempered ||
            item == Commands::ToolbarAnalyzerSpectrogram) {
            if (addCommandAction(toolbar, item))
                applyToolButtonStyle(toolbar, m_window->actionById(item));
        } else if (item == Commands::ToolsUseVideo) {
            // No video in this program's toolbars.
        } else if (item == Commands::NoteMin || item == Commands::NoteMax) {
            auto* box = new FontStyleComboBox(toolbar);
            (item == Commands::NoteMin ? noteMinBox : noteMaxBox) = box;
            toolbar->addWidget(box);
        } else if (item == Commands::ToolsSelectprofile) {
            // The selector sits at the right end of its row, after no separator.
            while (!toolbar->actions().isEmpty() && toolbar->actions().last()->isSeparator()) {
                QAction* separator = toolbar->actions().last();
                toolbar->removeAction(separator);
                separator->deleteLater();
            }
            auto* spacer = new QWidget;
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            profileSpacer = spacer;
            toolbar->addWidget(spacer);
            auto* combo = new FontStyleComboBox(toolbar);
            combo->setToolTip(tr("Select Profile"));
            combo->setMaximumWidth(controlWidth);
            combo->setMaxVisibleItems(30);
            profileCombo = combo;
            toolbar->addWidget(combo);
            connect(combo, &QComboBox::activated, this, &WindowToolBars::OnSelectProfile);
            // After the choice the keys are the document's again (Space plays, not reopens).
            connect(combo, &QComboBox::activated, this, [this] { m_window->setFocus(); }, Qt::QueuedConnection);
            OnUpdateSelectProfile();
        } else if (item == Commands::ChannelDisplay) {
            auto* combo = new FontStyleComboBox(toolbar);
            combo->setToolTip(tr("Displayed Channel Format"));
            combo->setStatusTip(tr("Determines how the current recording is displayed. For stereo recordings, you "
                                   "can display either channel separately, both channels mixed."));
            const int width = int(double(controlWidth) * 0.62);
            combo->setMinimumWidth(width);
            combo->setMaximumWidth(width);
            m_controls->channelDisplayCombo = combo;
            m_controls->refillChannelDisplay();
            toolbar->addWidget(combo);
            connect(combo, &QComboBox::activated, m_controls, &ToolbarControls::onChangeChannelDisplay);
            connect(combo, &QComboBox::activated, this, [this] { m_window->setFocus(); }, Qt::QueuedConnection);
        } else if (item == Commands::Inputvolume) {
            auto* slider = new LevelMeterSlider(m_window);
            m_controls->inputVolumeSlider = slider;
            addToolbarSlider(toolbar, slider, lazyIconTile(MicrophoneStrip, 0), controlWidth);
            connect(slider, &HXSlider::updateLabel, m_controls, &ToolbarControls::updateSliderLabels);
            connect(slider, &QSlider::valueChanged, m_controls, &ToolbarControls::setInputVolume);
        } else if (item == Commands::Dynrangetop) {
            auto* slider = new HXSlider(m_window);
            m_controls->colorMapTopSlider = slider;
            addToolbarSlider(toolbar, slider, lazyIconTile(CalibrationStrip, 1), controlWidth);
            slider->setRange(0, 50);
            connect(slider, &HXSlider::updateLabel, m_controls, &ToolbarControls::updateSliderLabels);
            connect(slider, &QSlider::valueChanged, m_controls, &ToolbarControls::onSliderChangeDynRangeTop);
        } else if (item == Commands::Outputzoom) {
            auto* slider = new HXSlider(m_window);
            m_controls->outputZoomSlider = slider;
            addToolbarSlider(toolbar, slider, lazyIconTile(CalibrationStrip, 2), controlWidth);
            slider->setRange(5, 200);
            connect(slider, &HXSlider::updateLabel, m_controls, &ToolbarControls::updateSliderLabels);
            connect(slider, &QSlider::valueChanged, m_controls, &ToolbarControls::onSliderChangeOutputZoom);
        } else if (item == Commands::ScaleMin || item == Commands::ScaleMax) {
            auto* edit = new NumericEditWidget(toolbar);
            (item == Commands::ScaleMin ? scaleMinEdit : scaleMaxEdit) = edit;
            toolbar->addWidget(edit);
        } else if (item == Commands::Mastervolume) {
            auto* slider = new OutputVolumeSlider(m_window);
            m_controls->masterVolumeSlider = slider;
            addToolbarSlider(toolbar, slider, lazyIconTile(SlidersStrip, 0), controlWidth);
            connect(slider, &HXSlider::updateLabel, m_controls, &ToolbarControls::updateSliderLabels);
            connect(slider, &QSlider::valueChanged, m_controls, &ToolbarControls::onMasterVolumeSliderChanged);
        } else {
            addCommandAction(toolbar, item);
        }
        if (toolbar->actions().size() > before)
            lastWasSeparator = false;
    }
    // The colour-map sliders start at the options' values.
    if (m_controls->colorMapTopSlider || m_controls->outputZoomSlider)
        m_controls->onOutputZoomChanged();
}

bool WindowToolBars::addCommandAction(QToolBar* toolbar, int number)
{
    QAction* action = m_window->actionById(number);
    if (!action) {
        qDebug() << "no qaction for" << QString::fromStdWString(commandIdName(number));
        return false;
    }
    toolbar->addAction(action);
    return true;
}

void WindowToolBars::addUndoRedoItem(QToolBar* toolbar, bool redo)
{
    auto* action = new QAction(toolbar);
    auto* menu = new UndoRedoMenu;
    // The undo list goes with its toolbar, the redo list with the window; both stay pop-ups.
    menu->setParent(redo ? static_cast<QWidget*>(m_window) : static_cast<QWidget*>(toolbar), menu->windowFlags());
    if (redo) {
        menu->setMode(1);
        redoToolAction = action;
        redoMenu = menu;
        connect(action, &QAction::triggered, this, [this]() { emit redoRequested(1); });
        connect(menu, &UndoRedoMenu::doUndoRedo, this, &WindowToolBars::redoRequested);
    } else {
        undoToolAction = action;
        undoMenu = menu;
        connect(action, &QAction::triggered, this, [this]() { emit undoRequested(1); });
        connect(menu, &UndoRedoMenu::doUndoRedo, this, &WindowToolBars::undoRequested);
    }
    action->setMenu(menu);
    action->setIcon(lazyIconTile(WindowToolBarsDetail::EditStrip, redo ? 8 : 7));
    action->setToolTip(redo ? tr("Redo") : tr("Undo"));
    connect(action, &QAction::triggered, m_window, [this]() { m_window->updateActions(); });
    toolbar->addAction(action);
    // A click on the button steps once; the arrow beside it opens the list.
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    applyToolButtonStyle(toolbar, action);
}

void WindowToolBars::refreshUndoRedo()
{
    using namespace WindowToolBarsDetail;
    FileSession* session = activeSession();
    const CommandHistory* history = session ? session->commandHistory() : nullptr;
    if (undoToolAction) {
        undoToolAction->setEnabled(history && history->canUndo());
        if (undoMenu)
            undoMenu->setItems(history ? stepNames(history->undoNames()) : QStringList());
    }
    if (redoToolAction) {
        redoToolAction->setEnabled(history && history->canRedo());
        if (redoMenu)
            redoMenu->setItems(history ? stepNames(history->redoNames()) : QStringList());
    }
}

SliderData* WindowToolBars::currentSliderData()
{
    return WindowToolBarsDetail::currentSliderData();
}

void WindowToolBars::refreshNumSliders()
{
    if (!numSlidersEdit)
        return;
    const SliderData* sliders = WindowToolBarsDetail::currentSliderData();
    const int count = sliders ? sliders->numSliders : 0;
    numSlidersEdit->setValueQuietly(count);
    // Sliders fixed on screen (the set that is not temporal) keep their count once they have one.
    const bool fixedOnScreen = sliders && !sliders->temporal;
    numSlidersEdit->setEnabled(!(fixedOnScreen && count != 0));
}

void WindowToolBars::commitChangeNumSliders(double value)
{
    SliderData* sliders = WindowToolBarsDetail::currentSliderData();
    if (!sliders)
        return;
    if (sliders->temporal)
        sliders->setTemporal(false);
    sliders->setNumSliders(int(value), false);
    if (FileSession* session = WindowToolBarsDetail::activeSession())
        session->notifySliderChange();
}

void WindowToolBars::addToolbarSlider(QToolBar* toolbar, QSlider* slider, const QIcon& icon, int width)
{
    const int side = m_window->iconSize().height();
    auto* item = new QWidget;
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* picture = new QLabel(item);
    picture->setPixmap(icon.pixmap(side, side));
    row->addWidget(picture);
    slider->setOrientation(Qt::Horizontal);
    slider->setParent(item);
    row->addWidget(slider, 1);
    item->setMaximumWidth(width);
    toolbar->addWidget(item);
    m_sliderItems.append(item);
}

void WindowToolBars::applyToolButtonStyle(QToolBar* toolbar, QAction* action)
{
    QWidget* button = action ? toolbar->widgetForAction(action) : nullptr;
    if (!button)
        return;
    auto* style = new ToolbuttonProxyStyle;
    style->setParent(button);
    button->setStyle(style);
}

void WindowToolBars::applyScaleControlRule(QToolBar* toolbar)
{
    QWidget* controls[] = {noteMinBox, noteMaxBox, scaleMinEdit, scaleMaxEdit};
    int present = 0;
    for (QWidget* control : controls)
        present += control ? 1 : 0;
    if (present == 0)
        return;
    AppEngine* engine = AppEngine::global();
    const bool complete = present == 4 && engine && engine->hasImplementation();
    // The boxes act only through the controller, which needs all four of them.
    for (QWidget* control : controls) {
        if (control)
            control->setEnabled(complete);
    }
    if (!complete)
        return;
    if (m_controls->scaleController)
        m_controls->scaleController->deleteLater();
    auto* controller = new ScaleWidgetController(toolbar, noteMinBox, noteMaxBox, scaleMinEdit, scaleMaxEdit);
    controller->setConverter(&engine->linLogConverter());
    controller->initialize();
    connect(controller, &ScaleWidgetController::commitScaleChange, this, []() {
        if (AppEngine* e = AppEngine::global(); e && e->hasImplementation() && !e->isShuttingDown())
            e->requestUpdate(EngineUpdateLevel::All, false);
    });
    m_controls->scaleController = controller;
}

void WindowToolBars::watchScreenDpi(QWidget* widget)
{
    QWindow* handle = widget ? widget->windowHandle() : nullptr;
    QScreen* screen = handle ? handle->screen() : nullptr;
    if (!screen)
        return;
    m_watched = widget;
    connect(handle, &QWindow::screenChanged, this, &WindowToolBars::handleWindowScreenChange, Qt::UniqueConnection);
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, &WindowToolBars::handleScreenChange,
            Qt::UniqueConnection);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &WindowToolBars::handleScreenChange,
            Qt::UniqueConnection);
}

void WindowToolBars::handleWindowScreenChange()
{
    // The old screen's signals may stay connected: a DPI change there only rebuilds once more.
    watchScreenDpi(m_watched);
    handleScreenChange();
}

void WindowToolBars::handleScreenChange()
{
    ScreenScale::invalidate();
    createToolBars();
    // The panes take the new pixel ratio before the views are brought up to date.
    emit screenChanged();
    if (AppEngine* engine = AppEngine::global(); engine && engine->hasImplementation() && !engine->isShuttingDown())
        engine->requestUpdate(EngineUpdateLevel::All, false);
}

void WindowToolBars::OnUpdateSelectProfile()
{
    ProgramObjects* objects = ProgramObjects::instance();
    if (!profileCombo || !objects)
        return;
    const int remembered = profileCombo->currentIndex();
    profileNames = ProfileList(profileCombo, objects->settingsProfiles).rowNames();
    const QSignalBlocker blocker(profileCombo.data());
    profileCombo->setCurrentIndex(remembered < 0 ? 0 : std::min(remembered, profileCombo->count() - 1));
}

void WindowToolBars::OnSelectProfile()
{
    ProgramObjects* objects = ProgramObjects::instance();
    if (!profileCombo || !objects)
        return;
    bool manage = false;
    int row = -1;
    const SettingsSchema* profile =
        ProfileList::schemaAtRow(profileNames, profileCombo, objects->settingsProfiles, manage, row);
    if (manage) {
        if (QAction* action = m_window->actionById(Commands::ToolsManageprofiles))
            action->trigger();
        if (profileCombo) {
            const QSignalBlocker blocker(profileCombo.data());
            profileCombo->setCurrentIndex(0);
        }
        OnUpdateSelectProfile();
        return;
    }
    if (!profile)
        return;
    // Applying may rebuild the toolbars (and this combo with them), so the profile is copied
    // first and the combo looked at again afterwards.
    const SettingsSchema chosen = *profile;
    QPointer<FontStyleComboBox> combo = profileCombo;
    if (applyProfile)
        applyProfile(chosen);
    else if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
        app->applySettingsSchema(chosen);
    if (combo && combo == profileCombo) {
        const QSignalBlocker blocker(combo.data());
        combo->setCurrentIndex(row);
    }
    // After the applied profile has been laid out, so that the tip sits under the selector.
    if (profileCombo)
        QTimer::singleShot(0, this, &WindowToolBars::OnProfileAppliedShowTip);
}

void WindowToolBars::OnProfileAppliedShowTip()
{
    if (!profileCombo)
        return;
    m_profileTipText = tr("The profile '%1' was applied.").arg(profileCombo->currentText().trimmed());
    const QRect area = profileCombo->rect();
    const QPoint below(area.center().x(), area.bottom() + profileCombo->fontMetrics().lineSpacing() / 3);
    QWhatsThis::showText(profileCombo->mapToGlobal(below), m_profileTipText, m_window);
    m_profileTipShown = true;
    profileTipTimer.start();
}

void WindowToolBars::OnProfileAppliedTimeout()
{
    m_profileTipShown = false;
    if (!profileCombo)
        return;
    profileTipTimer.stop();
    const QSignalBlocker blocker(profileCombo.data());
    profileCombo->setCurrentIndex(0);
    QWhatsThis::hideText();
}
