// The harmonic labels of a spectrum pane drawn from the process-wide prepared texts: the pixels
// are those of the same texts laid out afresh at the same places, frames that change nothing lay
// nothing out again, a font change does, and the places follow the pitch and the frequency scale.
#include "FreqViewFixtures.h"
#include "../render/GLTestSupport.h"

#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/FontTable.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/FrequencyView.h"
#include "views/FrequencyViewHarmonicLabels.h"
#include "views/fakes/FakeViewSession.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QObject>
#include <QOpenGLPaintDevice>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

namespace HarmonicLabelsTestDetail {

constexpr int kWidth = 300;
constexpr int kHeight = 400;

class HarmonicLabelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& display = Options::BrisantoGraphOptions::current().analyzerDisplayType();
        savedLabel = display.harmonicsLabel;
        savedSpectrum = display.displaySpectrum;
        display.harmonicsLabel = true;
        display.displaySpectrum = true;
        savedFont = fontTableEntry(6);
        session.converters[0] = freqViewTest::linearScale(2000.0, kHeight);
        session.converters[1] = freqViewTest::linearScale(2000.0, kHeight);
        session.input.displayMode = AnalyzerDisplayModes::spectrum();
        pane = std::make_unique<FrequencyViewSpectrum>(&document, &session, false, nullptr, 0);
        pane->resized(kWidth, kHeight);
        pane->setIntensityAxis(0.0, 100.0);
        // One bin per hertz up to 2000 Hz, every harmonic at -20 dB, a pitch of 100 Hz.
        FreqViewModelSpectrum& model = session.spectrum;
        model.binCount = 2000;
        model.sampleRate = 4000.0;
        SpectrumResult* r = model.frontBuffer();
        r->spectrum.assign(2000, -20.0f);
        r->pitch = 100.0;
    }

    void TearDown() override
    {
        pane.reset();
        fontTableEntry(6) = savedFont;
        if (HarmonicLabels::exists())
            HarmonicLabels::instance().prepare(true);
        auto& display = Options::BrisantoGraphOptions::current().analyzerDisplayType();
        display.harmonicsLabel = savedLabel;
        display.displaySpectrum = savedSpectrum;
    }

    QImage blank() const
    {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        return image;
    }

    QImage paintPane()
    {
        QImage image = blank();
        QPainter p(&image);
        pane->paintOverlay(&p);
        return image;
    }

    // The same labels laid out afresh from their strings at the places the pane computes.
    QImage paintReference()
    {
        const HarmonicLabels& labels = HarmonicLabels::instance();
        const bool vertical = pane->drawingContext.frequencyVertical;
        const QString tick = vertical ? QStringLiteral("\u2212") : QStringLiteral("\u2223");
        const QSizeF tickSize = labels.tick(vertical).size();
        std::vector<HarmonicLabelPlace> places;
        pane->harmonicLabelPlaces(session.spectrum.frontBuffer()->spectrum.data(), 2000,
                                  session.spectrum.frontBuffer()->pitch, 1.0, labels.spaceWidth, labels.gap, places,
                                  tickSize.toSize());
        QImage image = blank();
        QPainter p(&image);
        p.setFont(labels.font);
        p.setPen(pane->rulerPen);
        for (const HarmonicLabelPlace& place : places) {
            const QString text = QStringLiteral("H%1").arg(place.harmonic);
            const QSizeF labelSize = labels.label(place.harmonic).size();
            QPointF tickAt, labelAt;
            if (vertical) {
                tickAt = QPointF(place.tick.x(), place.tick.y() - tickSize.height() / 2.0);
                labelAt = QPointF(place.label.x(), place.label.y() - labelSize.height() / 2.0);
            } else {
                tickAt = QPointF(place.tick.x() - tickSize.width() / 2.0, place.tick.y() - tickSize.height());
                labelAt = QPointF(place.label.x() - labelSize.width() / 2.0, place.label.y() - labelSize.height());
            }
            p.drawText(QRectF(tickAt, tickSize), Qt::AlignLeft | Qt::AlignTop, tick);
            p.drawText(QRectF(labelAt, labelSize), Qt::AlignLeft | Qt::AlignTop, text);
        }
        return image;
    }

    static int inkPixels(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) > 64 ? 1 : 0;
        return n;
    }

    static int differingPixels(const QImage& a, const QImage& b)
    {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64 ? 1 : 0;
        return n;
    }

    // The tick places the pane computes for the current pitch and scale, harmonic by harmonic.
    std::vector<QPoint> tickPlaces()
    {
        const HarmonicLabels& labels = HarmonicLabels::instance();
        std::vector<HarmonicLabelPlace> places;
        pane->harmonicLabelPlaces(session.spectrum.frontBuffer()->spectrum.data(), 2000,
                                  session.spectrum.frontBuffer()->pitch, 1.0, labels.spaceWidth, labels.gap, places);
        std::vector<QPoint> ticks;
        for (const HarmonicLabelPlace& place : places)
            ticks.push_back(place.tick);
        return ticks;
    }

    ViewFakes::Session document;
    freqViewTest::FakeSession session;
    std::unique_ptr<FrequencyViewSpectrum> pane;
    FontTable::FontEntry savedFont;
    bool savedLabel = true;
    bool savedSpectrum = true;
};

TEST_F(HarmonicLabelsTest, LabelsFromThePreparedTextsMatchTheTextsLaidOutAfresh)
{
    for (bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "frequency vertical" : "frequency horizontal");
        pane->drawingContext.frequencyVertical = vertical;
        if (!vertical)
            pane->setIntensityAxis(0.0, 100.0);
        const QImage drawn = paintPane();
        const QImage reference = paintReference();
        const int ink = inkPixels(reference);
        ASSERT_GT(ink, 100) << "no labels in the reference";
        EXPECT_GT(inkPixels(drawn), ink * 9 / 10);
        // Anti-aliased edges may round differently; the glyphs themselves lie on each other.
        EXPECT_LE(differingPixels(drawn, reference), ink / 50);
    }
}

TEST_F(HarmonicLabelsTest, OneRunOfGlyphsPerFontDrawsEachTextWhereItWouldAlone)
{
    // The pane draws all ticks and labels of a frame at once; they must land exactly where each
    // text drawn alone lands, on the raster engine and on the window's OpenGL one, at places
    // whole and half a pixel off (the horizontal layout centres texts on their ticks).
    HarmonicLabels& labels = HarmonicLabels::instance();
    GLTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.valid());
    for (bool vertical : {true, false}) {
        pane->drawingContext.frequencyVertical = vertical;
        std::vector<HarmonicLabelPlace> places;
        pane->harmonicLabelPlaces(session.spectrum.frontBuffer()->spectrum.data(), 2000,
                                  session.spectrum.frontBuffer()->pitch, 1.0, labels.spaceWidth, labels.gap, places,
                                  labels.tick(vertical).size().toSize());
        ASSERT_GE(places.size(), 10u);
        for (const QPointF shift : {QPointF(0.0, 0.0), QPointF(0.5, 0.5), QPointF(13.25, 7.0)}) {
            SCOPED_TRACE(testing::Message() << (vertical ? "vertical" : "horizontal") << " shift " << shift.x());
            auto paint = [&](QPaintDevice* device, bool batched) {
                QPainter p(device);
                p.translate(shift);
                p.setPen(Qt::white);
                p.setFont(labels.font);
                if (batched)
                    labels.draw(p, places.data(), int(places.size()), vertical);
                else
                    labels.drawEach(p, places.data(), int(places.size()), vertical);
            };
            QImage each = blank();
            QImage batched = blank();
            paint(&each, false);
            paint(&batched, true);
            ASSERT_GT(inkPixels(each), 100);
            EXPECT_EQ(batched, each) << "raster";
            QOpenGLPaintDevice device(kWidth, kHeight);
            gl.clear();
            paint(&device, false);
            const QImage glEach = gl.read();
            gl.clear();
            paint(&device, true);
            ASSERT_GT(inkPixels(glEach), 100);
            EXPECT_EQ(gl.read(), glEach) << "OpenGL";
        }
    }
}

TEST_F(HarmonicLabelsTest, FramesThatChangeNothingLayNothingOutButAFontChangeDoes)
{
    HarmonicLabels& labels = HarmonicLabels::instance();
    ASSERT_TRUE(labels.prepared);  // the pane prepared them
    const unsigned generation = labels.generation;
    const QImage first = paintPane();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(paintPane(), first);
    EXPECT_EQ(labels.generation, generation);
    // Another pane finds them prepared.
    FrequencyViewSpectrum side(&document, &session, true, nullptr, 1);
    EXPECT_EQ(labels.generation, generation);
    EXPECT_EQ(FrequencyViewSpectrum::harmonicLabelBox(), labels.box());
    EXPECT_EQ(labels.generation, generation);

    // A bigger label font: the fonts-changed notice lays the texts out again in it.
    const QSizeF before = labels.label(16).size();
    const QSize boxBefore = labels.box();
    FontTable::FontEntry& entry = fontTableEntry(6);
    entry.size = entry.size > 0 ? entry.size * 2 : 20;
    pane->customUIChanged();
    EXPECT_EQ(labels.generation, generation + 1);
    EXPECT_GT(labels.label(16).size().width(), before.width() * 1.5);
    EXPECT_GT(labels.box().width(), boxBefore.width());
    EXPECT_DOUBLE_EQ(labels.font.pointSizeF(), double(entry.size));
    const QImage bigger = paintPane();
    EXPECT_NE(bigger, first);
    EXPECT_GT(inkPixels(bigger), inkPixels(first) * 2);
    EXPECT_LE(differingPixels(bigger, paintReference()), inkPixels(bigger) / 50);
}

TEST_F(HarmonicLabelsTest, PlacesFollowThePitchAndTheFrequencyScaleWithoutANewLayout)
{
    pane->drawingContext.frequencyVertical = true;
    const unsigned generation = HarmonicLabels::instance().generation;
    struct Case
    {
        const char* what;
        double pitch;
        double scaleTop;
        int count;  // harmonics below the last bin (2000 Hz)
    };
    const Case cases[] = {
        {"100 Hz on 0 .. 2000 Hz", 100.0, 2000.0, 16},
        {"150 Hz on 0 .. 2000 Hz", 150.0, 2000.0, 13},
        {"150 Hz on 0 .. 3000 Hz", 150.0, 3000.0, 13},
    };
    QImage previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.spectrum.frontBuffer()->pitch = c.pitch;
        session.converters[1] = freqViewTest::linearScale(c.scaleTop, kHeight);
        const std::vector<QPoint> ticks = tickPlaces();
        ASSERT_EQ(int(ticks.size()), c.count);
        for (int k = 1; k <= c.count; ++k)
            EXPECT_EQ(ticks[size_t(k - 1)].y(), kHeight - session.converters[1].toPixel(k * c.pitch)) << "H" << k;
        const QImage drawn = paintPane();
        EXPECT_LE(differingPixels(drawn, paintReference()), inkPixels(drawn) / 50);
        if (!previous.isNull()) {
            EXPECT_NE(drawn, previous);
        }
        previous = drawn;
    }
    EXPECT_EQ(HarmonicLabels::instance().generation, generation);
}

TEST_F(HarmonicLabelsTest, TheLabelsGoWithTheMainWindowAndComeBackUnprepared)
{
    ASSERT_TRUE(HarmonicLabels::exists());
    auto window = std::make_unique<QObject>();
    HarmonicLabels::releaseWith(window.get());
    window.reset();
    EXPECT_FALSE(HarmonicLabels::exists());
    // Without its texts a pane draws no labels rather than laying them out in the frame.
    EXPECT_EQ(inkPixels(paintPane()), 0);
    EXPECT_FALSE(HarmonicLabels::exists());
    // The next spectrum pane makes and prepares them again.
    FrequencyViewSpectrum again(&document, &session, false, nullptr, 0);
    ASSERT_TRUE(HarmonicLabels::exists());
    EXPECT_TRUE(HarmonicLabels::instance().prepared);
    EXPECT_GT(inkPixels(paintPane()), 100);
}

} // namespace HarmonicLabelsTestDetail
