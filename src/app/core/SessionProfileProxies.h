#pragma once
// The settings-profile adapters over the open recording: the visible time span of its frequency
// views and the parts of its slider layout (label settings with the temporal flag, the sliders,
// the rulers and filters). Without an active recording the slider adapters act on the engine's
// default slider layout and the time span is neither read nor changed (it is stored as one
// second). Each holds the engine it adapts and must not outlive it. GUI thread only.

#include "foundation/LoadableFromXML.h"

#include <string>

class AppEngine;
class FileSession;

namespace ProfileProxies
{
// The visible time span, in seconds, of the active recording's frequency views (attribute
// "desiredTimeRange").
class TimeZoom : public LoadableFromXML
{
public:
    explicit TimeZoom(AppEngine& engine) : engine(engine) {}
    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    std::wstring elementName() const override { return L"TimeZoom"; }
    // The span as "%.1fs", for the profile's part texts.
    std::wstring contentDescription() const override;

    // Shows seconds of the active recording around its cursor, as near as the views' grid allows;
    // a span of 0 or less, or no recording, leaves the range as it is. The views are updated in
    // every case.
    void setDesiredTimeRange(double seconds);
    // The active recording's visible span in seconds; 1 without one.
    double visibleSeconds() const;

private:
    FileSession* activeSession() const;
    AppEngine& engine;
};

// The label settings and the temporal flag of the current slider layout; reading switches the
// layout to the temporal or the fixed slider set the flag names.
class SliderSettings : public LoadableFromXML
{
public:
    explicit SliderSettings(AppEngine& engine) : engine(engine) {}
    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    std::wstring elementName() const override { return L"SliderSettings"; }

private:
    AppEngine& engine;
};

// The sliders of the current slider layout.
class SliderLayout : public LoadableFromXML
{
public:
    explicit SliderLayout(AppEngine& engine) : engine(engine) {}
    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    std::wstring elementName() const override { return L"SliderLayout"; }

private:
    AppEngine& engine;
};

// The frequency and amplitude rulers, the frequency filters and the channel format of the current
// slider layout.
class RulerLayout : public LoadableFromXML
{
public:
    explicit RulerLayout(AppEngine& engine) : engine(engine) {}
    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    std::wstring elementName() const override { return L"RulerLayout"; }

private:
    AppEngine& engine;
};
} // namespace ProfileProxies
