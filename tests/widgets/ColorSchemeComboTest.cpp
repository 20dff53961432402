// Choosing a colour map: the combo's rows (order, bold read-only maps, raw names), the model's
// signals, and the swatches drawn in the pop-up rows and the closed combo, read back by pixel.
#include "widgets/ColorSchemeCombo.h"

#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"
#include "options-gui/ProgramObjects.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace ColorSchemeComboTestDetail {

class ColorSchemeChoice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScreenScale::setMetricsSource([] { return std::optional<ScreenMetrics>(ScreenMetrics{}); });
        ASSERT_TRUE(objects.loadDefaultSettings());
        // A map of the user's own, made from a factory one.
        ColorGradientModel own = objects.colorGradientProfiles.profiles.at(L"Fire");
        own.stops.front().setColor(0x00ff00);
        objects.colorGradientProfiles.addSchema(L"My Map", own, false);
        objects.colorGradientProfiles.selectSchema(L"Tarmelin Video");
    }
    void TearDown() override { ScreenScale::setMetricsSource({}); }

    // The colours a swatch of the map shows, column by column.
    static std::vector<QColor> expectedColumns(const ColorGradientModel& map, int width)
    {
        ColorGradientModel copy = map;
        ColorGradientTable table(width, 0);
        copy.fillTable(table, ColorTable::color(7), 0.0);
        std::vector<QColor> colours;
        for (int i = 0; i < width; ++i) {
            const uint32_t c = table.colors[static_cast<size_t>(i)];
            colours.emplace_back(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
        }
        return colours;
    }

    ProgramObjects objects;
};

TEST_F(ColorSchemeChoice, RowsAreTheMapsByNameWithReadOnlyOnesBold)
{
    ColorSchemeCombo combo;
    ColorSchemeComboModel model;
    QSignalSpy chosen(&model, &ColorSchemeComboModel::currentSchemeChanged);
    model.setCombo(&combo, L"Viridis");
    ASSERT_EQ(combo.count(), 33);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Black and White"));
    EXPECT_EQ(combo.itemText(32), QStringLiteral("Viridis"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Viridis"));
    EXPECT_EQ(model.currentSchemeName(), L"Viridis");
    EXPECT_EQ(combo.manager, &model.manager);
    for (int i = 0; i < combo.count(); ++i) {
        const std::wstring name = combo.itemData(i, Qt::UserRole + 106).toString().toStdWString();
        ASSERT_TRUE(model.manager.profiles.count(name)) << i;
        const bool bold = combo.itemData(i, Qt::FontRole).value<QFont>().bold();
        EXPECT_EQ(bold, name != L"My Map") << combo.itemText(i).toStdString();
    }

    chosen.clear();
    combo.setCurrentIndex(combo.findText(QStringLiteral("My Map")));
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(model.currentSchemeName(), L"My Map");
    EXPECT_EQ(objects.colorGradientProfiles.currentName, L"Tarmelin Video") << "the model works on its own copy";

    model.selectQuietly(L"Jet");
    EXPECT_EQ(chosen.count(), 1) << "quietly: the owner is not told";
    EXPECT_EQ(combo.currentText(), QStringLiteral("Jet"));
    EXPECT_EQ(model.currentSchemeName(), L"Jet");
    model.selectQuietly(L"No Such Map");
    EXPECT_EQ(model.currentSchemeName(), L"Jet") << "a name no map has changes nothing";
}

TEST_F(ColorSchemeChoice, SwatchColumnsAreTheMapsTableEntries)
{
    ColorSchemeCombo combo;
    ColorSchemeComboModel model;
    model.setCombo(&combo, L"My Map");
    ASSERT_EQ(combo.previewWidth, 150);
    const std::vector<QColor> columns = expectedColumns(model.manager.profiles.at(L"My Map"), 150);
    ASSERT_NE(columns.front(), columns.back());

    // A pop-up row.
    QImage row(400, 20, QImage::Format_RGB32);
    row.fill(Qt::magenta);
    QPainter painter(&row);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 400, 20);
    combo.drawItemDecoration(&painter, option, combo.model()->index(combo.currentIndex(), 0));
    painter.end();
    const int left = option.rect.right() - 150;
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(QColor(row.pixel(left + i, 10)), columns[static_cast<size_t>(i)]) << "column " << i;
    EXPECT_EQ(QColor(row.pixel(left - 1, 10)), QColor(Qt::magenta));

    // The closed combo: the swatch ends 20 pixels before its right edge.
    combo.resize(400, 26);
    const QImage closed = combo.grab().toImage();
    const int start = combo.rect().right() - 150 - 20;
    for (int i : {0, 40, 75, 149})
        EXPECT_EQ(QColor(closed.pixel(start + i, 13)), columns[static_cast<size_t>(i)]) << "column " << i;
}

TEST_F(ColorSchemeChoice, AComboThatOutlivesItsModelPaintsNoSwatch)
{
    ColorSchemeCombo combo;
    {
        ColorSchemeComboModel model;
        model.setCombo(&combo, L"Jet");
    }
    EXPECT_EQ(combo.manager, nullptr);
    combo.resize(400, 26);
    EXPECT_FALSE(combo.grab().isNull());
}

} // namespace ColorSchemeComboTestDetail
