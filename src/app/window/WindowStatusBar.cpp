#include "app/window/WindowStatusBar.h"

#include "app/window/WindowDocks.h"

#include "engine/control/facade/AppEngine.h"
#include "foundation/ScreenScale.h"
#include "options/WindowLayout.h"
#include "views/StatusbarSource.h"
#include "widgets/Indicators.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPalette>
#include <QStatusBar>
#include <QStatusTipEvent>

WindowStatusBar::WindowStatusBar(QMainWindow* window, Options::WindowLayout* layout) : m_window(window), m_layout(layout)
{
    StatusbarHost::setInstance(this);
    m_window->installEventFilter(this);
}

WindowStatusBar::~WindowStatusBar()
{
    if (StatusbarHost::instance() == this)
        StatusbarHost::setInstance(nullptr);
    m_window->removeEventFilter(this);
}

bool WindowStatusBar::statusBarWanted() const
{
    return m_layout && m_layout->isVisible(Options::WindowLayout::StatusBarBit);
}

void WindowStatusBar::createStatusBar()
{
    if (!statusBarWanted())
        return;
    if (!exists())
        buildStatusBar();
    m_statusBarWidget->show();
}

void WindowStatusBar::hideStatusBar()
{
    if (m_statusBarWidget)
        m_statusBarWidget->hide();
}

void WindowStatusBar::toggleStatusBar()
{
    if (!m_layout)
        return;
    const bool show = !statusBarWanted();
    m_layout->setVisibilityBit(Options::WindowLayout::StatusBarBit, show);
    if (show)
        createStatusBar();
    else
        hideStatusBar();
}

void WindowStatusBar::buildStatusBar()
{
    m_statusBarWidget = m_window->statusBar();
    const QPalette palette = QApplication::palette();
    const QString background = palette.color(QPalette::Window).darker(105).name();
    const QString border = palette.color(QPalette::Dark).name();
    m_statusBarWidget->setStyleSheet(QStringLiteral("QStatusBar {    background: %1;    border-top: 1px solid %2;}"
                                                    "QStatusBar::item {border: None; margin:0; padding:0;}")
                                         .arg(background, border));

    const QString padding = QStringLiteral("padding-right: %1px;").arg(ScreenScale::instance().scaleXRounded(5));
    for (int i = 0; i < 4; ++i) {
        auto* value = new QLabel;
        value->setAlignment((i == Note ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        value->setStyleSheet(padding);
        m_statusBarWidget->addPermanentWidget(value, 0);
        m_values[std::size_t(i)] = value;
    }
    m_statusCaptions = QStringList{tr("Time:"), tr("Frequency:"), tr("Note:"), tr("Intensity:")};
    for (int i = 0; i < 4; ++i) {
        auto* caption = new QLabel;
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_statusBarWidget->insertPermanentWidget(2 * i, caption);
        m_captions[std::size_t(i)] = caption;
    }

    auto* busy = new BusyIndicator;
    busy->size = ScreenScale::instance().scaleYRounded(16);
    busy->setIndicatorStyle(0);
    busy->hide();
    m_statusBarWidget->addPermanentWidget(busy);
    m_busyIndicator = busy;
    if (m_busyCount > 0)
        busy->show();

    if (m_placeholderDock) {
        auto* strip = new QWidget;
        m_statusBarWidget->addPermanentWidget(strip);
        m_placeholderStrip = strip;
        m_placeholderDock->setStrip(strip);
    }
    m_statusBarWidget->show();
}

void WindowStatusBar::clearStatus(bool includeTime)
{
    if (!statusBarWanted() || !exists())
        return;
    for (int i = includeTime ? Time : Frequency; i <= Intensity; ++i) {
        if (m_captions[std::size_t(i)])
            m_captions[std::size_t(i)]->clear();
        if (m_values[std::size_t(i)])
            m_values[std::size_t(i)]->clear();
    }
}

void WindowStatusBar::updateStatus(const StatusbarSource* source)
{
    if (!source || !statusBarWanted() || !exists())
        return;
    AppEngine* engine = AppEngine::global();
    if (!engine || !engine->hasImplementation() || !engine->hasActiveFileSession())
        return;
    StatusRecord record;
    source->fillStatus(record);
    const std::array<const QString*, 4> texts{&record.timeText, &record.frequencyText, &record.noteLabel,
                                              &record.levelText};
    for (int i = 0; i < 4; ++i) {
        QLabel* caption = m_captions[std::size_t(i)];
        QLabel* value = m_values[std::size_t(i)];
        if (!caption || !value)
            continue;
        const QString& text = *texts[std::size_t(i)];
        if (text.isEmpty()) {
            caption->clear();
            value->clear();
        } else {
            caption->setText(m_statusCaptions.value(i));
            value->setText(text);
        }
        // Value labels only grow, so that the read-outs keep still while the texts change.
        const int width = value->sizeHint().width();
        if (width > m_valueWidths[std::size_t(i)]) {
            m_valueWidths[std::size_t(i)] = width;
            value->setMinimumWidth(width);
        }
    }
}

void WindowStatusBar::showStatusFrom(const StatusbarSource* source)
{
    if (source)
        updateStatus(source);
    else
        clearStatus(true);
}

void WindowStatusBar::beginBusyIndicator()
{
    ++m_busyCount;
    if (m_busyIndicator)
        m_busyIndicator->show();
}

void WindowStatusBar::endBusyIndicator()
{
    --m_busyCount;
    if (m_busyCount <= 0) {
        m_busyCount = 0;
        if (m_busyIndicator)
            m_busyIndicator->hide();
    }
}

bool WindowStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::StatusTip) {
        if (statusBarWanted() && exists()) {
            const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
            const qsizetype lineFeed = tip.indexOf(QLatin1Char('\n'));
            m_statusBarWidget->showMessage(lineFeed < 0 ? tip : tip.left(lineFeed));
        } else {
            // Without a shown bar no status tip appears anywhere.
            event->ignore();
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void WindowStatusBar::setPlaceholderDock(PlaceholderWidget* dock)
{
    m_placeholderDock = dock;
}
