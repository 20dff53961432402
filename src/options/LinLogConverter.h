#pragma once
// Maps values (mostly frequencies in Hz) to pixels along one axis and back, on a linear or a
// base-2 logarithmic scale, with zooming, scrolling and snapping to piano-key zones.
// Stored as the element "LinLog".

#include "foundation/LoadableFromXML.h"

#include <string>

class LinLogConverter : public LoadableFromXML
{
public:
    LinLogConverter();
    LinLogConverter(const LinLogConverter& other);
    LinLogConverter& operator=(const LinLogConverter& other);
    ~LinLogConverter() override;

    // Value <-> pixel.
    int toPixel(double value) const;               // ignores `flipped`
    double toPixelExact(double value) const;       // honours `flipped`
    double toPixelFlipped(double value) const;     // always mirrored
    double fromPixel(double pixel) const;          // honours `flipped`
    double fromFlippedPixel(int pixel) const;      // always mirrored
    // The exact inverse of the unflipped mapping, without truncating the pixel.
    double toValue(double pixel) const;

    // Range and view.
    void setRange(double min, double max, bool adjustPianoKeys);
    void setScaleMode(int mode, bool reapply);
    void setViewExtent(int pixels);
    void assignKeepingView(const LinLogConverter& other);
    bool scrollByPixels(double dx);
    bool zoomAt(double pixel, double anchorValue, double factor, bool allowClamp);

    int naturalListPositionOfMin() const;
    int naturalListPositionOfMax() const;

    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    std::wstring elementName() const override { return L"LinLog"; }
    std::wstring contentDescription() const override;

    int scaleMode() const { return scaleMode_; }
    double requiredMin() const { return requiredMin_; }
    double requiredMax() const { return requiredMax_; }
    double scaledMin() const { return scaledMin_; }
    double scaledMax() const { return scaledMax_; }
    double pixelExtent() const { return pixelExtent_; }
    double pixelStart() const { return pixelStart_; }
    double pixelEnd() const { return pixelEnd_; }
    double scaledSpan() const { return scaledSpan_; }
    double pixelCentre() const { return pixelCentre_; }
    double scaledCentre() const { return scaledCentre_; }
    double unitsPerPixel() const { return unitsPerPixel_; }
    double pixelsPerUnit() const { return pixelsPerUnit_; }
    double reference() const { return reference_; }
    double inverseReference() const { return inverseReference_; }
    bool changed() const { return changed_; }
    bool adjustPianoKeys() const { return adjustPianoKeys_; }
    bool flipped() const { return flipped_; }
    bool orderRange() const { return orderRange_; }

    // The owners of a converter read and clear `changed`; this record only sets it.
    void setChanged(bool value) { changed_ = value; }
    void setFlipped(bool value) { flipped_ = value; }
    void setOrderRange(bool value) { orderRange_ = value; }

private:
    double scaled(double value) const;
    double unscaled(double s) const;
    double valueAtUnflipped(double pixel, double centrePixel) const;
    void recomputeDerived();

    int scaleMode_ = 1;
    double requiredMin_ = 0.0;
    double requiredMax_ = 0.0;
    double scaledMin_ = 0.0;
    double scaledMax_ = 0.0;
    double pixelExtent_ = 100.0;
    double pixelStart_ = 0.0;
    double pixelEnd_ = 100.0;
    double scaledSpan_ = 0.0;
    double pixelCentre_ = 50.0;
    double scaledCentre_ = 0.0;
    double unitsPerPixel_ = 0.0;
    double pixelsPerUnit_ = 0.0;
    double reference_ = 1.0;
    double inverseReference_ = 1.0;
    bool changed_ = true;
    bool adjustPianoKeys_ = false;
    bool flipped_ = false;
    bool orderRange_ = true;
};
