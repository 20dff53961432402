#pragma once
// Colour gradients (colormaps): a position 0..1 maps to a colour through stops with an
// interpolation rule or through a generator, then gamma; the result fills lookup tables of
// packed colours for the spectrogram painters and the colour legend. GUI thread; each painter
// fills a table of its own.

#include "foundation/LoadableFromXML.h"
#include "options/ColorTable.h"

#include <QColor>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

// The closed rainbow over one unit of x: with y = -(x + 0.5), red = sin^2(pi y),
// green = sin^2(pi (y + 1/3)), blue = sin^2(pi (y + 2/3)); alpha 1.
QColor sinebowColor(double x);

// Lookup table a gradient fills; the first numFadeoutEntries colours form the fade region.
class ColorGradientTable
{
public:
    static constexpr int MaxEntries = 100000;

    ColorGradientTable(int numTableEntries = 0, int numFadeoutEntries = 0);

    // Stores the counts after range checks; each correction is logged as an error.
    void setNumEntries(int numTableEntries, int numFadeoutEntries);
    // Raises red, green and blue of the first numTableEntries colours to `power`; alpha becomes 0.
    void applyGamma(double power);

    int numTableEntries = 0;
    int numFadeoutEntries = 0;
    std::vector<uint32_t> colors; // red low, then green, blue, alpha in the top byte
};

struct GradientStop
{
    float pos = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    QRect handleRect;      // where the editor drew the handle; hit tests only
    int32_t handleCenterY = 0;

    void setColor(uint32_t packed);
};

// Each channel as the whole part of value x 255 + 0.5, red low, top byte 0.
uint32_t packColor(float r, float g, float b);

struct GradientSegment
{
    double start = 0.0;
    double invWidth = 0.0;
    double end = 0.0;
    float r0 = 0, dr = 0, r1 = 0;
    float g0 = 0, dg = 0, g1 = 0;
    float b0 = 0, db = 0, b1 = 0;
};

class ColorGradientModel : public LoadableFromXML
{
public:
    enum Interpolation
    {
        NearestStop = 0,
        Linear = 1,
        Cosine = 2,
    };

    explicit ColorGradientModel(bool loadDefault = false);
    ColorGradientModel(const ColorGradientModel& other);
    ColorGradientModel& operator=(const ColorGradientModel& other);
    ~ColorGradientModel() override;

    // The built-in default gradient (black ... red).
    void loadDefault();
    static const wchar_t* defaultGradientText();
    // The built-in gradient in place of whatever the model held (the profile made for an empty
    // gradient table).
    void setDefaults();

    void clear();
    void fillTable(ColorGradientTable& table, uint32_t fadeColor, double alphaFraction);
    // Colour of the segments of the last fillTable at a position.
    uint32_t colorAt(double position) const;
    void setInterpolation(int mode);
    void distributeStopsEvenly();
    void reverseColors();
    void setStopsFromTable(const ColorGradientTable& table, int count);

    // Editing. Stops are kept in a node-stable list so the selection survives insertions,
    // removals and sorting.
    GradientStop* stopAt(const QPoint& point);
    GradientStop* pickOrInsertStop(double position, const QPoint& point);
    void removeSelectedStop();
    void dragSelectedStop(double position);
    void endDrag();

    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    std::wstring elementName() const override { return L"ColorGradient"; }
    bool isUserDefined() const override { return !isDefault; }

    std::list<GradientStop> stops;
    std::vector<GradientSegment> segments;
    bool readOnly = false;
    bool isDefault = false;
    int32_t interpolation = Linear;
    ColorTable::ColorTableInstance linkedColors{true, false};
    GradientStop* selectedStop = nullptr;
    bool hasSavedEndColor = false;
    float savedEndColor[3] = {0, 0, 0};
    bool useGenerator = false;
    int32_t generator = 0;
    double gamma = 1.0;
    double offset = 0.92;
    double range = 1.0;

private:
    void sortStops();
    void stopFill(ColorGradientTable& table, uint32_t fadeColor);
    void generatorFill(ColorGradientTable& table, uint32_t fadeColor);
};
