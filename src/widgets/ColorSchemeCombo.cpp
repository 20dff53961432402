#include "widgets/ColorSchemeCombo.h"

#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"
#include "options-gui/ProgramObjects.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace ColorSchemeComboDetail {

// The fade colour the swatches are filled with (they use no fade-out entries).
constexpr int FadeColorEntry = 7;

QColor opaque(std::uint32_t packed)
{
    return QColor(int(packed & 0xff), int((packed >> 8) & 0xff), int((packed >> 16) & 0xff));
}

ColorGradientSchemaManager programProfiles()
{
    if (ProgramObjects* objects = ProgramObjects::instance())
        return objects->colorGradientProfiles;
    return ColorGradientSchemaManager();
}

} // namespace ColorSchemeComboDetail

// ---- ColorSchemeCombo

ColorSchemeCombo::ColorSchemeCombo(QWidget* parent)
    : FontStyleComboBox(parent)
    , previewWidth(ScreenScale::instance().scaleXRounded(150))
{
}

void ColorSchemeCombo::paintSwatch(QPainter& painter, const std::wstring& name, double left, double top, double height)
{
    if (!manager)
        return;
    const auto it = manager->profiles.find(name);
    if (it == manager->profiles.end())
        return;
    previewModel = it->second;
    previewTable.setNumEntries(previewWidth, 0);
    previewModel.fillTable(previewTable, ColorTable::color(ColorSchemeComboDetail::FadeColorEntry), 0.0);
    const int columns = std::min<int>(previewWidth, static_cast<int>(previewTable.colors.size()));
    for (int i = 0; i < columns; ++i)
        painter.fillRect(QRectF(left + i, top, 1.0, height),
                         ColorSchemeComboDetail::opaque(previewTable.colors[static_cast<size_t>(i)]));
}

void ColorSchemeCombo::drawItemDecoration(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    ScreenScale& scale = ScreenScale::instance();
    const std::wstring name = index.data(SchemaEditorRoles::ProfileName).toString().toStdWString();
    const QRect row = option.rect;
    paintSwatch(*painter, name, double(row.right() - previewWidth), row.top() + scale.scaleX(0.99),
                row.height() - scale.scaleY(1.5));
}

void ColorSchemeCombo::paintEvent(QPaintEvent* event)
{
    (void)event;
    ScreenScale& scale = ScreenScale::instance();
    QStylePainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const int index = currentIndex();
    if (index >= 0) {
        const std::wstring name = itemData(index, SchemaEditorRoles::ProfileName).toString().toStdWString();
        const QRect area = rect();
        paintSwatch(painter, name, double(area.right() - previewWidth - scale.scaleXRounded(20)),
                    area.top() + scale.scaleYRounded(2), area.height() - scale.scaleYRounded(4));
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// ---- ColorSchemeComboModel

ColorSchemeComboModel::ColorSchemeComboModel()
    : SchemaEditorBase(ColorSchemeComboDetail::programProfiles(), false)
{
}

ColorSchemeComboModel::~ColorSchemeComboModel()
{
    // The combo may outlive its model; it must not paint from a manager that is gone.
    if (auto* target = qobject_cast<ColorSchemeCombo*>(combo.data()))
        if (target->manager == &manager)
            target->manager = nullptr;
}

void ColorSchemeComboModel::setCombo(ColorSchemeCombo* target, const std::wstring& name)
{
    combo = target;
    manager.selectSchema(name);
    if (target)
        target->manager = &manager;
    fillSchemaCombo(true);
    if (target)
        connect(target, &QComboBox::currentIndexChanged, this, &ColorSchemeComboModel::OnCbnSelchangeColorScheme);
}

void ColorSchemeComboModel::selectQuietly(const std::wstring& name)
{
    const QSignalBlocker blocker(this);
    manager.selectSchema(name);
    fillSchemaCombo(true);
}

void ColorSchemeComboModel::showSchema(ColorGradientModel& record)
{
    (void)record;
    emit currentSchemeChanged();
}

void ColorSchemeComboModel::OnCbnSelchangeColorScheme()
{
    onSchemaComboChanged(false);
}
