#pragma once
// The piano keyboard along a frequency axis, pre-rendered: four octave pictures (resting,
// selected, white key pressed, black key pressed) are painted once, tiled over ten octaves and
// scaled into pane-sized layers; the keyboard pane shows the resting layer as its bitmap and cuts
// the rectangles of highlighted keys out of an atlas of the other layers. The key under a point
// is found from the white-key grid and the notches of the white keys. GUI thread only.

#include "options/LinLogConverter.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>

#include <array>

class FrequencyConverter;

class PianoKeyImages
{
public:
    PianoKeyImages(const FrequencyConverter& frequencies, int orientation);

    // 1 horizontal (back edge at the top), 2 vertical (back edge at the left). The source images
    // become null; the black-key rectangles follow the orientation.
    void setOrientation(int orientation);
    // The image converter's range: the keyboard grid's first to last boundary frequency.
    void resetRange();
    // Paints the octave picture of the keys at rest; with tile the octave pictures stand for ten
    // octaves each and the image converter spans the tiled length.
    void load(double ratio, bool tile);
    // The octave picture of a layer: 0 the keys at rest (base), 1 black keys pressed, 2 white
    // keys pressed, 3 keys selected. The last three are painted when asked for (a layer is
    // built from each once), not kept: a megabyte each.
    QImage octave(int layer) const;
    // One of the octave pictures below as the keyboard's picture: repeated over ten octaves
    // when tiled. Made when asked for, since only the pane-sized layers are kept.
    QImage picture(const QImage& octave) const;
    QSize pictureSize() const;

    int orientation = 1;
    bool vertical = false;
    bool tiled = false;
    LinLogConverter converter;
    QImage base;
    std::array<QRect, 5> blackKeys{};

    // Lowest and highest frequency of the ten-octave keyboard.
    double lowestFrequency() const;
    double highestFrequency() const;

private:
    void paintOctave(QImage& image, bool whiteDown, bool blackDown, bool selectedKeys) const;

    const FrequencyConverter& frequencies_;
};

class PianoKeyboardRenderer
{
public:
    static constexpr int WhiteKeyCount = 70;

    PianoKeyboardRenderer(const FrequencyConverter& frequencies, const LinLogConverter& axis);

    void applyCustomUI();
    void updateOrientation();
    void loadImages();
    void render(int width, int height, double ratio);
    void clearLayers();
    // Slots of one layer size each along the keys' length: 0 white pressed, 1 black pressed,
    // 2 selected, 3 unused, 4 selected white keys beside pressed black keys.
    QImage buildAtlas() const;
    int keyAt(double x, double y, QRect* backRect, QRect* frontRect, bool* isWhite, bool strict) const;
    void keyRects(int key, QRect* backRect, QRect* frontRect, bool* isWhite) const;
    void visibleKeyRange(int* first, int* last) const;

    // Layers by role, in the order base, black-pressed, white-pressed, selected.
    const QImage& baseLayer() const { return layers_[0]; }
    const QImage& layer(int index) const { return layers_[static_cast<size_t>(index)]; }
    bool isVertical() const { return orientation == 2; }

    int orientation = 1;
    const FrequencyConverter& frequencies;
    const LinLogConverter& axis;
    PianoKeyImages images;
    QColor layerBackground{50, 50, 50};
    QSize keyboardSize;
    double pixelRatio = 1.0;
    QFont keyFont;
    double octaveWidth = 0.0;
    // Left and right edge of each white key's back part inside its octave (0: no notch).
    std::array<std::array<double, 2>, 7> notches{};
    int keyboardStart = 0;
    double keyboardLength = 0.0;
    // Number of times the layers were rebuilt (a rebuild is the expensive part of a paint).
    int layerBuilds = 0;

private:
    void renderLayers(int width, int height, double start, double length);
    void drawLabels(int width, int height);
    void buildKeyRects(int whiteIndex, int layerLength, int keyLength, QRect& back, QRect& front) const;
    QRect turned(const QRect& alongAcross) const;

    std::array<QImage, 4> layers_;
    int layerLength_ = 0;  // extent of a layer along the keys
};
