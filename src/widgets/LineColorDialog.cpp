/*
 * Builds the line properties pop-up and carries its edits to the owner. The colour picker, the
 * width field and the reset button all store their values and call markChanged, whose timer sends
 * one valuesChanged when the edits pause. Once shown, the dialog filters the whole application's
 * events to notice clicks outside it. The picking flag holds off both ways of closing while the
 * colour picker is open.
 */
#include "widgets/LineColorDialog.h"

#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "widgets/ColorPanelButtons.h"
#include "widgets/NumericEdit.h"
#include "widgets/Prompter.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace LineColorDialogDetail {

// Drops the fraction after scaling, as scaledY does.
int scaledX(double value)
{
    return static_cast<int>(ScreenScale::instance().scaleX(value));
}

int scaledY(double value)
{
    return static_cast<int>(ScreenScale::instance().scaleY(value));
}

} // namespace LineColorDialogDetail

// The top byte of the colour is masked off here and wherever it is set later, so pickColor can
// compare colours directly.
LineColorDialog::LineColorDialog(QWidget* parent, const QString& entryName, int entry, uint color, float width)
    : QDialog(parent), index(entry), colour(color & 0xFFFFFFu), lineWidth(width), name(entryName)
{
    using LineColorDialogDetail::scaledX;
    using LineColorDialogDetail::scaledY;
    setWindowTitle(tr("Line Properties - %1").arg(name));

    auto* main = new QVBoxLayout(this);
    main->setSpacing(scaledY(12));
    main->setContentsMargins(scaledX(12), scaledY(12), scaledX(12), scaledY(12));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(scaledX(8));
    grid->setVerticalSpacing(scaledY(6));
    grid->addWidget(new QLabel(tr("Color:"), this), 0, 0);
    auto* colourRow = new QHBoxLayout;
    colourRow->setSpacing(scaledX(6));
    swatchLabel = new QLabel(this);
    swatchLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    swatchLabel->setAutoFillBackground(true);
    swatchLabel->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter catches the press on the swatch.
    swatchLabel->installEventFilter(this);
    pick = new QPushButton(tr("Pick Color..."), this);
    swatchLabel->setFixedSize(scaledX(32), pick->sizeHint().height() - 2 * swatchLabel->frameWidth());
    colourRow->addWidget(swatchLabel);
    colourRow->addWidget(pick);
    colourRow->addStretch();
    grid->addLayout(colourRow, 0, 1);

    grid->addWidget(new QLabel(tr("Line Width:"), this), 1, 0);
    auto* widthRow = new QHBoxLayout;
    widthRow->setSpacing(scaledX(6));
    widthField = new NumericEditWidget(this);
    // The starting width is set before valueChanged is connected, so filling the field does not
    // count as an edit.
    widthField->setRange(0.5, 10.0, double(width), NumericEditUnit::None, 1, 0.5, false);
    widthField->setToolTip(tr("Set the line width in pixels"));
    widthRow->addWidget(widthField);
    widthRow->addStretch();
    grid->addLayout(widthRow, 1, 1);
    main->addLayout(grid);

    auto* resetRow = new QHBoxLayout;
    resetRow->addStretch();
    reset = new QPushButton(tr("Reset to Default"), this);
    resetRow->addWidget(reset);
    main->addLayout(resetRow);

    timer.setSingleShot(true);
    timer.setInterval(250);
    connect(pick, &QPushButton::clicked, this, &LineColorDialog::pickColor);
    connect(widthField, &NumericEditWidget::valueChanged, this, [this](double value) {
        lineWidth = float(value);
        markChanged();
    });
    connect(&timer, &QTimer::timeout, this, [this] {
        if (!pending)
            return;
        emit valuesChanged(colour, lineWidth);
        pending = false;
    });
    connect(reset, &QPushButton::clicked, this, &LineColorDialog::resetToDefault);
    setMinimumWidth(scaledX(300));
    showColor();
}

// Qt ignores the removal if the dialog was never shown and so never installed the filter.
LineColorDialog::~LineColorDialog()
{
    qApp->removeEventFilter(this);
}

// The label paints its Window colour because autoFillBackground is on.
void LineColorDialog::showColor()
{
    QPalette palette = swatchLabel->palette();
    palette.setColor(QPalette::Window, fromColorRef(colour));
    swatchLabel->setPalette(palette);
}

// Starting a running timer restarts it, so changes at 0, 100 and 200 ms give a single signal at
// about 450 ms.
void LineColorDialog::markChanged()
{
    pending = true;
    timer.start();
}

void LineColorDialog::pickColor()
{
    // The picker takes activation away from this dialog; without the flag, event() would close the
    // dialog underneath it.
    picking = true;
    const QColor picked = prompter().getColor(this, fromColorRef(colour), tr("Pick Color for %1").arg(name));
    picking = false;
    // An invalid colour means the picker was cancelled. Neither that nor an unchanged colour is
    // reported.
    if (!picked.isValid())
        return;
    const uint chosen = toColorRef(picked) & 0xFFFFFFu;
    if (chosen == colour)
        return;
    colour = chosen;
    showColor();
    markChanged();
}

void LineColorDialog::resetToDefault()
{
    FontAndColorSchemaManager* manager = ColorPanelButton2::profileManager();
    if (!manager)
        return;
    // The profile and the index are both checked before anything changes, so a failed lookup
    // leaves the values as they were.
    const auto it = manager->profiles.find(L"Standard");
    if (it == manager->profiles.end() || index < 0 || index >= ColorTable::EntryCount)
        return;
    colour = it->second.colors.color(index) & 0xFFFFFFu;
    // The unit the colour table draws with, which is the unit the caller passed in.
    lineWidth = float(double(it->second.colors.lineWidth(index)) * ScreenScale::devicePixelRatio());
    showColor();
    widthField->setValueQuietly(double(lineWidth));
    // Unlike pickColor, a reset is reported even when the values were already the defaults.
    markChanged();
}

// Qt moves a filter that is already installed instead of adding it twice, so showing the dialog
// again is harmless.
void LineColorDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Sees the mouse of every window, so that a click outside closes the pop-up.
    qApp->installEventFilter(this);
}

bool LineColorDialog::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate && !picking) {
        event->accept();
        // Closing is left to the event loop, because the owner deletes the dialog on close and it
        // is still handling an event here.
        QTimer::singleShot(0, this, &QWidget::close);
        return true;
    }
    return QDialog::event(event);
}

bool LineColorDialog::eventFilter(QObject* object, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Comes before the test for outside clicks. Returning true ends the delivery, so one press
    // opens the picker only once.
    if (object == swatchLabel && type == QEvent::MouseButtonPress) {
        pickColor();
        return true;
    }
    // A press or release outside is swallowed, so it does not reach the window under the pointer;
    // only the press closes the dialog. Global coordinates are used because the event may belong
    // to any window.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) && !picking) {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (!QRect(mapToGlobal(QPoint(0, 0)), size()).contains(global)) {
            if (type == QEvent::MouseButtonPress)
                QTimer::singleShot(0, this, &QWidget::close);
            return true;
        }
    }
    return QDialog::eventFilter(object, event);
}

void LineColorDialog::placeBelowPoint(QWidget* widget, const QPoint& p)
{
    widget->adjustSize();
    const int w = widget->width();
    const int h = widget->height();
    QScreen* screen = QGuiApplication::screenAt(p);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without any screen the area is the widget's own size at p, and the limits below then put the
    // widget exactly at p.
    const QRect area = screen ? screen->availableGeometry() : QRect(p, QSize(w, h));
    // Centred on the point: a width of 300 at x = 1900 starts at 1750. If the area's right edge is
    // 1919, it is moved back to 1619.
    int x = p.x() - static_cast<int>(std::lround(w / 2.0));
    int y = p.y() + LineColorDialogDetail::scaledY(12);
    if (area.right() < x + w)
        x = area.right() - w;
    if (area.bottom() < y + h)
        y = area.bottom() - h;
    // The left and top limits come last, so a widget larger than the area keeps its top left
    // corner visible.
    if (x < area.left())
        x = area.left();
    if (y < area.top())
        y = area.top();
    widget->move(x, y);
}
