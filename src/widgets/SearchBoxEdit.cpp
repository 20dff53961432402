#include "widgets/SearchBoxEdit.h"

#include "foundation/ScreenScale.h"
#include "options/SearchHistoryData.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// SearchListBox

SearchListBox::SearchListBox(QWidget* parent, SearchHistoryData* history)
    : QFrame(parent, Qt::Popup)
    , history_(history)
{
    setFocusPolicy(Qt::NoFocus);
    // Placeholders until the list is shown for the first time.
    // A standard model: a string-list model keeps no flags in Qt::UserRole.
    model_ = new QStandardItemModel(this);
    for (const char* placeholder : {"one", "two", "three", "four"})
        model_->appendRow(new QStandardItem(QString::fromLatin1(placeholder)));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    listView_ = new QListView(this);
    listView_->setFocusPolicy(Qt::NoFocus);
    listView_->setModel(model_);
    layout->addWidget(listView_);

    markerTextsBox_ = new QCheckBox(tr("Marker texts"), this);
    fileNamesBox_ = new QCheckBox(tr("File names"), this);
    auto* row = new QHBoxLayout;
    const int m = ScreenScale::instance().scaleXRounded(4);
    row->setContentsMargins(m, m, m, m);
    row->addWidget(markerTextsBox_);
    row->addStretch(1);
    row->addWidget(fileNamesBox_);
    row->addStretch(5);
    layout->addLayout(row);

    listView_->setMouseTracking(true);
    connect(listView_, &QListView::entered, this, &SearchListBox::OnItemEntered);
    hide();

    if (!history_ || history_->terms.empty()) {
        markerTextsBox_->setChecked(true);
        fileNamesBox_->setChecked(true);
    } else {
        const uint32_t flags = history_->terms.back().flags;
        markerTextsBox_->setChecked(flags & 1u);
        fileNamesBox_->setChecked(flags & 2u);
        if (!markerTextsBox_->isChecked() && !fileNamesBox_->isChecked())
            markerTextsBox_->setChecked(true);
    }
    listView_->installEventFilter(this);
}

bool SearchListBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == listView_ && event->type() == QEvent::Show)
        loadHistoryAndShow();
    return QFrame::eventFilter(watched, event);
}

void SearchListBox::loadHistoryAndShow()
{
    model_->removeRows(0, model_->rowCount());
    if (!history_)
        return;
    const auto& terms = history_->terms;
    for (auto it = terms.rbegin(); it != terms.rend(); ++it) {
        auto* item = new QStandardItem(QString::fromStdWString(it->term));
        item->setData(static_cast<int>(it->flags), Qt::UserRole);
        item->setEditable(false);
        model_->appendRow(item);
    }
}

bool SearchListBox::listContains(const QString& text) const
{
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->item(row)->text() == text)
            return true;
    return false;
}

void SearchListBox::OnItemEntered(const QModelIndex& index)
{
    const QSignalBlocker block(listView_);
    listView_->setCurrentIndex(index);
}

// ---------------------------------------------------------------------------------------------
// SearchBoxEdit

SearchBoxEdit::SearchBoxEdit(QWidget* parent, SearchHistoryData* historyRecord)
    : QLineEdit(parent)
    , history(historyRecord)
{
    popup = new SearchListBox(this, history);
    popup->listView()->setFocusProxy(this);
    popup->listView()->installEventFilter(this);
    popup->markerTextsBox()->installEventFilter(this);
    popup->fileNamesBox()->installEventFilter(this);
    popup->installEventFilter(this);
    installEventFilter(this);

    connect(popup->listView(), &QListView::activated, this, &SearchBoxEdit::slotRecentSearchChosen);
    connect(popup->listView(), &QListView::clicked, this, &SearchBoxEdit::slotRecentSearchChosen);
    connect(popup->markerTextsBox(), &QCheckBox::toggled, this, &SearchBoxEdit::OnBnClickedSearchDescription);
    connect(popup->fileNamesBox(), &QCheckBox::toggled, this, &SearchBoxEdit::OnBnClickedSearchFilename);
    connect(this, &QLineEdit::textChanged, this, &SearchBoxEdit::slotTextChanged);
    connect(this, &QLineEdit::editingFinished, this, &SearchBoxEdit::slotDoSearch);
    connect(this, &QLineEdit::editingFinished, popup, &QWidget::hide);
    connect(&timer, &QTimer::timeout, this, &SearchBoxEdit::slotDoSearch);

    setClearButtonEnabled(true);
    timer.setSingleShot(true);
    popup->hide();
}

int SearchBoxEdit::searchFlags() const
{
    if (!isVisible() && history && !history->terms.empty())
        return static_cast<int>(history->terms.back().flags);
    int flags = 0;
    if (popup->markerTextsBox()->isChecked())
        flags |= 1;
    if (popup->fileNamesBox()->isChecked())
        flags |= 2;
    return flags == 0 ? 1 : flags;
}

void SearchBoxEdit::slotTextChanged(const QString&)
{
    timer.start(SearchDelayMs);
}

void SearchBoxEdit::slotDoSearch()
{
    timer.stop();
    const QString value = text();
    const bool blank = value.simplified().isEmpty();
    if (client)
        client->onDoSearch(blank ? QString() : value);
    // A new text opens the popup, so that the field choice and the grown history are at hand.
    if (!blank && !popup->listContains(value))
        showPopup();
}

void SearchBoxEdit::showPopup()
{
    // Below the field and as wide as it, but never narrower than its own row of check boxes,
    // and kept on the field's screen: moved left at the right edge, above the field at the
    // bottom edge.
    const QSize size(std::max(width(), popup->minimumSizeHint().width()), popup->sizeHint().height());
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* shown = screen()) {
        const QRect area = shown->availableGeometry();
        if (at.x() + size.width() > area.x() + area.width())
            at.setX(area.x() + area.width() - size.width());
        at.setX(std::max(at.x(), area.x()));
        if (at.y() + size.height() > area.y() + area.height())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
    }
    popup->setGeometry(QRect(at, size));
    if (popup->isHidden())
        popup->show();
}

void SearchBoxEdit::slotRecentSearchChosen(const QModelIndex& index)
{
    const int flags = index.data(Qt::UserRole).toInt();
    {
        const QSignalBlocker a(popup->markerTextsBox());
        const QSignalBlocker b(popup->fileNamesBox());
        popup->markerTextsBox()->setChecked(flags & 1);
        popup->fileNamesBox()->setChecked(flags & 2);
    }
    if (!popup->isVisible())
        return;
    {
        const QSignalBlocker block(this);
        setText(index.data(Qt::DisplayRole).toString());
    }
    popup->hide();
    if (client)
        client->onRecentSearchChosen(text(), flags);
}

void SearchBoxEdit::flagsChanged(QCheckBox* focusTarget)
{
    QCheckBox* texts = popup->markerTextsBox();
    QCheckBox* names = popup->fileNamesBox();
    {
        const QSignalBlocker a(texts);
        const QSignalBlocker b(names);
        // The box the user did not touch takes over, so that a search always has a field.
        if (!texts->isChecked() && !names->isChecked())
            (focusTarget == texts ? names : texts)->setChecked(true);
    }
    if (client)
        client->onChangeFlags(searchFlags());
    focusTarget->setFocus();
}

void SearchBoxEdit::OnBnClickedSearchDescription()
{
    flagsChanged(popup->markerTextsBox());
}

void SearchBoxEdit::OnBnClickedSearchFilename()
{
    flagsChanged(popup->fileNamesBox());
}

void SearchBoxEdit::mousePressEvent(QMouseEvent* event)
{
    if (hasFocus() && popup->isHidden()) {
        showPopup();
        setFocus();
    }
    QLineEdit::mousePressEvent(event);
}

void SearchBoxEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    update();
}

void SearchBoxEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    update();
}

bool SearchBoxEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::FocusOut && popup->isVisible())
        return true;
    const bool popupWindow = watched == popup->windowHandle();
    const bool popupPart = watched == popup || watched == popup->listView() || watched == popup->markerTextsBox()
                           || watched == popup->fileNamesBox();
    if (!popupPart && !popupWindow)
        return QLineEdit::eventFilter(watched, event);
    // What follows a press passed on (moves, the release) still comes to the window that took the
    // press, the popup's, which no longer hands it to the hidden popup; it goes where the press
    // went.
    if (pressTarget && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF local = pressTarget->mapFromGlobal(mouse->globalPosition());
        QMouseEvent passed(event->type(), local, local, mouse->globalPosition(), mouse->button(), mouse->buttons(),
                           mouse->modifiers(), mouse->pointingDevice());
        passed.setTimestamp(mouse->timestamp());
        QWindow* target = pressTarget;
        if (event->type() == QEvent::MouseButtonRelease)
            pressTarget.clear();
        QCoreApplication::sendEvent(target, &passed);
        return true;
    }
    if (popupWindow)
        return false;

    QPoint p;
    const bool mousePress = event->type() == QEvent::MouseButtonPress;
    if (mousePress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The popup grabs the mouse while it is open; where the press was, in field coordinates
        // and in the popup's.
        const QPoint global = mouse->globalPosition().toPoint();
        p = mapFromGlobal(global);
        if (popup->isVisible() && !popup->rect().contains(popup->mapFromGlobal(global)) && !rect().contains(p)) {
            popup->hide();
            passPressOn(*mouse);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && popup->isVisible()) {
        popup->hide();
        return true;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        break;
    default:
        return false;
    }
    if (mousePress && popup->isVisible() && !text().isEmpty()) {
        const QRect clearArea(width() - 20, (height() - 16) / 2, 16, 16);
        auto* clearButton = findChild<QToolButton*>();
        if (clearArea.contains(p) && clearButton) {
            clearButton->click();
            return true;
        }
    }
    if (watched == popup->markerTextsBox() || watched == popup->fileNamesBox()) {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
    }
    // Typing goes on in the field while the popup is open.
    return QLineEdit::event(event);
}

void SearchBoxEdit::passPressOn(const QMouseEvent& press)
{
    // The popup's grab gave it a press meant for whatever lies under the pointer; X11 does not
    // hand it on when the popup closes, so it goes on from here, to the innermost window there
    // (the drawing window is a native child of the main window's).
    const QPoint global = press.globalPosition().toPoint();
    QWindow* target = QGuiApplication::topLevelAt(global);
    for (bool deeper = target != nullptr; deeper;) {
        deeper = false;
        for (QWindow* child : target->findChildren<QWindow*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible() && QRect(child->mapToGlobal(QPoint(0, 0)), child->size()).contains(global)) {
                target = child;
                deeper = true;
                break;
            }
        }
    }
    if (!target || target == popup->windowHandle())
        return;
    // At once, not posted: the release may already wait behind this press and must come after
    // it. The moves and the release still come to the popup's window, which hands them to no
    // widget once the popup is hidden; this field's filter on it passes them on to the target.
    const QPointF local = target->mapFromGlobal(press.globalPosition());
    QMouseEvent replayed(QEvent::MouseButtonPress, local, local, press.globalPosition(), press.button(), press.buttons(),
                         press.modifiers(), press.pointingDevice());
    replayed.setTimestamp(press.timestamp());
    // A widget clicked takes the keyboard as a click gives it (Qt does so only for a press the
    // window system delivered); a window of its own (the drawing window) decides itself.
    if (target->inherits("QWidgetWindow")) {
        for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
            if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
                w->setFocus(Qt::MouseFocusReason);
                break;
            }
            if (w->isWindow())
                break;
        }
    }
    pressTarget = target;
    if (QWindow* own = popup->windowHandle())
        own->installEventFilter(this);
    QCoreApplication::sendEvent(target, &replayed);
}

void SearchBoxEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!text().isEmpty() || hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("  ") + tr("<search Markers>"));
}
