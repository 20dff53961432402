#include "widgets/ColorPanelButtons.h"

#include "engine/store/database/FileMarker.h"
#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "widgets/MarkerSymbolPainter.h"
#include "options-gui/ProgramObjects.h"
#include "widgets/CursorManager.h"
#include "widgets/IconTiles.h"
#include "widgets/LineColorDialog.h"
#include "widgets/Prompter.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ColorPanelButtonsDetail {

ColorPanelButton2::ColorAppliedHook& appliedHook()
{
    static ColorPanelButton2::ColorAppliedHook hook;
    return hook;
}

FontAndColorSchemaManager*& profileManager()
{
    static FontAndColorSchemaManager* manager = nullptr;
    return manager;
}

ColorPanelButton::MenuRunner& menuRunner()
{
    static ColorPanelButton::MenuRunner runner;
    return runner;
}

QColor fromPacked(std::uint32_t c)
{
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

std::uint32_t toPacked(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

// The plain-colour marker symbol: a filled square with a dark frame.
void paintSwatch(QPainter& painter, const QRect& rect, const QColor& colour)
{
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(colour);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

} // namespace ColorPanelButtonsDetail

// ---- ColorPanelButton2

ColorPanelButton2::ColorPanelButton2(QWidget* parent)
    : QLabel(parent)
    , swatchWidth(static_cast<int>(ScreenScale::instance().scaleX(16)))
    , swatchHeight(static_cast<int>(ScreenScale::instance().scaleY(16)))
{
    setMinimumSize(swatchWidth, swatchHeight);
    setColorIndex(colorIndexValue);
}

void ColorPanelButton2::setColorAppliedHook(ColorAppliedHook hook)
{
    ColorPanelButtonsDetail::appliedHook() = std::move(hook);
}

void ColorPanelButton2::setProfileManager(FontAndColorSchemaManager* manager)
{
    ColorPanelButtonsDetail::profileManager() = manager;
}

FontAndColorSchemaManager* ColorPanelButton2::profileManager()
{
    if (FontAndColorSchemaManager* manager = ColorPanelButtonsDetail::profileManager())
        return manager;
    ProgramObjects* objects = ProgramObjects::instance();
    return objects ? &objects->fontAndColorProfiles : nullptr;
}

bool ColorPanelButton2::storeInCurrent(FontAndColorSchemaManager& manager, int entry, std::uint32_t colour)
{
    return storeInCurrent(manager, entry, colour, -1.0f);
}

bool ColorPanelButton2::storeInCurrent(FontAndColorSchemaManager& manager, int entry, std::uint32_t colour, float width)
{
    if (!manager.currentSchema)
        return false;
    FontAndColorSchema copy = *manager.currentSchema;
    copy.colors.setColor(entry, colour);
    if (width >= 0.0f)
        copy.colors.setLineWidth(entry, width);
    if (manager.currentSchema->readOnly || manager.currentSchema->isDefault)
        return manager.addSchema(manager.makeUniqueName(manager.currentName), copy, false);
    copy.readOnly = false;
    copy.isDefault = false;
    *manager.currentSchema = copy;
    return true;
}

void ColorPanelButton2::setColorIndex(int index)
{
    colorIndexValue = index;
    const QString name = ColorTable::entryDisplayName(index);
    if (ColorTable::hasLineWidth(index)) {
        QString text = QStringLiteral("<html><body>%1 <b>%2</b><br/>%3: <b>%4 px</b></body></html>")
                           .arg(tr("Click to edit"), name, tr("Current width"))
                           .arg(double(ColorTable::lineWidthUnscaled(index)), 0, 'f', 1);
        // Blanks that cannot break keep the tooltip on its two lines.
        text.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
        setToolTip(text);
    } else {
        setToolTip(tr("Click to edit %1").arg(name));
    }
    update();
}

void ColorPanelButton2::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect swatch((width() - swatchWidth) / 2, (height() - swatchWidth) / 2, swatchWidth, swatchHeight);
    ColorPanelButtonsDetail::paintSwatch(painter, swatch, tableQColor(colorIndexValue));
}

void ColorPanelButton2::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (ColorTable::hasLineWidth(colorIndexValue)) {
        // Lines get colour and width in a pop-up that reports while it is open.
        auto* dialog = new LineColorDialog(this, ColorTable::entryDisplayName(colorIndexValue), colorIndexValue,
                                           ColorTable::color(colorIndexValue), ColorTable::lineWidth(colorIndexValue));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        LineColorDialog::placeBelowPoint(dialog, event->globalPosition().toPoint());
        connect(dialog, &LineColorDialog::valuesChanged, this, [this](uint colour, float width) {
            // The dialog works in drawn pixels; the table keeps the width before the pixel ratio.
            const double ratio = ScreenScale::devicePixelRatio();
            applyValues(colour, float(double(width) / (ratio > 0 ? ratio : 1.0)));
            setColorIndex(colorIndexValue);
        });
        dialog->show();
        return;
    }
    const QColor current = tableQColor(colorIndexValue);
    const QColor picked = prompter().getColor(this, current,
                                              tr("Pick color for %1").arg(ColorTable::entryDisplayName(colorIndexValue)));
    if (picked.isValid() && picked.rgb() != current.rgb())
        applyColor(ColorPanelButtonsDetail::toPacked(picked));
}

void ColorPanelButton2::applyColor(std::uint32_t colour)
{
    applyValues(colour, -1.0f);
}

void ColorPanelButton2::applyValues(std::uint32_t colour, float width)
{
    ColorTable::instance().setColor(colorIndexValue, colour);
    if (width >= 0.0f)
        ColorTable::instance().setLineWidth(colorIndexValue, width);
    if (profileEditor) {
        // The editing page takes the change as one of its own edits and applies it with them.
        FontAndColorSchemaManager& manager = profileEditor->fontAndColorProfiles();
        const bool copies = manager.currentSchema && (manager.currentSchema->readOnly || manager.currentSchema->isDefault);
        if (storeInCurrent(manager, colorIndexValue, colour, width))
            profileEditor->fontAndColorProfileModified(copies);
    } else {
        if (FontAndColorSchemaManager* manager = profileManager())
            storeInCurrent(*manager, colorIndexValue, colour, width);
        if (auto& hook = ColorPanelButtonsDetail::appliedHook())
            hook(colorIndexValue, colour);
    }
    update();
}

void ColorPanelButton2::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    CursorManager::setCursor(10);
}

void ColorPanelButton2::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    CursorManager::setCursor(0);
}

// ---- ColorPanelButton

ColorPanelButton::ColorPanelButton(QWidget* parent, Client* c)
    : QLabel(parent)
    , client(c)
    , swatchWidth(static_cast<int>(ScreenScale::instance().scaleX(16)))
    , swatchHeight(static_cast<int>(ScreenScale::instance().scaleY(16)))
{
    setFocusPolicy(Qt::StrongFocus);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Base));
    setPalette(p);
    setAutoFillBackground(true);
    setMinimumSize(swatchWidth + static_cast<int>(ScreenScale::instance().scaleX(4)), swatchHeight);
    setSizePolicy(QSizePolicy::Maximum, sizePolicy().verticalPolicy());
}

void ColorPanelButton::setMenuRunner(MenuRunner runner)
{
    ColorPanelButtonsDetail::menuRunner() = std::move(runner);
}

void ColorPanelButton::setColor(int colorCode, int symbolKind)
{
    code = colorCode;
    kind = symbolKind;
    update();
}

void ColorPanelButton::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    image = QImage(size(), QImage::Format_ARGB32);
}

void ColorPanelButton::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (image.size() != size())
        image = QImage(size(), QImage::Format_ARGB32);
    if (image.isNull())
        return;
    image.fill(ColorPanelButtonsDetail::fromPacked(backgroundColor));
    {
        QPainter p(&image);
        if (kind == 0 || kind == 1 || kind == 5) {
            // The marker's own symbol, as the marker strips draw it.
            paintMarkerSymbol(std::uint32_t(code) & 0xFFFFFFu, kind, false, p, (width() - swatchWidth) / 2,
                              (height() - swatchWidth) / 2);
        } else {
            // Thumbs and special codes: the icon strip's tile of the kind.
            const IconStrip& strip = iconStrip(iconStripId);
            if (kind - 2 < iconTileCount(strip)) {
                const QSize tile = iconTileSize(strip);
                const QPixmap pixmap = iconTile(strip, kind - 2).pixmap(tile);
                const int x = std::max(0, static_cast<int>(std::lround((width() - tile.width()) / 2.0)));
                const int y = std::max(0, static_cast<int>(std::lround((height() - tile.height()) / 2.0)));
                p.drawPixmap(x, y, pixmap);
            }
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void ColorPanelButton::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (!rect().contains(event->position().toPoint()) || code == -2 || kind == 2)
        return;
    event->accept();
    QMenu menu(this);
    QAction* custom = menu.addAction(QIcon(QStringLiteral(":/res/custom-color.png")), tr("Custom Color"));
    const IconStrip& strip = iconStrip(iconStripId);
    QAction* up = menu.addAction(iconTile(strip, 1), tr("Thumb Up"));
    QAction* down = menu.addAction(iconTile(strip, 2), tr("Thumb Down"));
    const QPoint global = event->globalPosition().toPoint();
    auto& runner = ColorPanelButtonsDetail::menuRunner();
    QAction* chosen = runner ? runner(menu, global) : menu.exec(global);
    if (!chosen)
        return;
    if (chosen == custom) {
        const QColor start = code < 0 ? QColor(Qt::white) : ColorPanelButtonsDetail::fromPacked(std::uint32_t(code));
        const QColor picked = prompter().getColor(nullptr, start, QString());
        if (picked.isValid()) {
            code = static_cast<int>(ColorPanelButtonsDetail::toPacked(picked));
            kind = 0;
        }
    } else if (chosen == up) {
        code = -3;
        kind = 3;
    } else if (chosen == down) {
        code = -4;
        kind = 4;
    }
    if (client)
        client->colorChanged();
    update();
}

void ColorPanelButton::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    CursorManager::setCursor(10);
}

void ColorPanelButton::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    CursorManager::setCursor(0);
}
