#include "views/states/ScaleRulerStates.h"

#include "options/LinLogConverter.h"
#include "options/ResonanceNode.h"
#include "options/SliderData.h"
#include "options/ToneGeneratorOptions.h"
#include "render/DocumentHost.h"
#include "views/states/FreqViewEditRules.h"
#include "views/states/FreqViewStates.h"
#include "widgets/CursorManager.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace ScaleWindowStates {

namespace ScaleRulerHelpers {

int alongScale(const ScaleWindow& scale, const QPoint& point)
{
    return scale.horizontal() ? point.x() : point.y();
}

int resizeAlongScale(const ScaleWindow& scale)
{
    return scale.horizontal() ? 2 : 1;
}

// The frequency ruler near the pointer on a scale that has frequency rulers.
render::Ruler* frequencyRulerNear(ScaleWindow& scale, const QPoint& point)
{
    if (scale.rulerSlot() < 0 || !scale.frequencyConverter() || !scale.session)
        return nullptr;
    render::RulerLists* rulers = scale.session->rulerData();
    if (!rulers)
        return nullptr;
    return FreqViewEditRules::nearestRuler(*rulers, alongScale(scale, point), scale.rulerSlot(),
                                           FreqViewStates::PixelConstants::get().hitTolerance);
}

RulerData* amplitudeRulers(ScaleWindow& scale)
{
    SliderData* sliders = scale.session ? scale.session->sliderData() : nullptr;
    return sliders ? &sliders->amplitudeRulers : nullptr;
}

::Ruler* amplitudeRulerNear(ScaleWindow& scale, const QPoint& point)
{
    RulerData* rulers = amplitudeRulers(scale);
    return rulers ? rulers->findNearestRuler(alongScale(scale, point), 0) : nullptr;
}


} // namespace ScaleRulerHelpers

using namespace ScaleRulerHelpers;

bool FreqScaleWaitState::leftButtonPressed(int modifiers, const QPoint& point)
{
    if (render::Ruler* ruler = frequencyRulerNear(*scale, point)) {
        scale->activeRuler = ruler;
        controller->setState(ScaleStateId::FrequencyMoveRuler);
        return true;
    }
    return SWWaitState::leftButtonPressed(modifiers, point);
}

bool FreqScaleWaitState::mouseMoved(int modifiers, const QPoint& point)
{
    if (!scale->isInsideScale(point))
        return false;
    if (frequencyRulerNear(*scale, point)) {
        scale->afterPointerLeft();
        CursorManager::setCursor(resizeAlongScale(*scale));
        return true;
    }
    return SWWaitState::mouseMoved(modifiers, point);
}

void FreqScaleMoveRulerState::enter()
{
    CursorManager::setCursor(resizeAlongScale(*scale));
    removeOnRelease = false;
}

bool FreqScaleMoveRulerState::mouseMoved(int, const QPoint& point)
{
    render::Ruler* ruler = scale->activeRuler;
    const LinLogConverter* converter = scale->frequencyConverter();
    const int slot = scale->rulerSlot();
    if (!ruler || !converter || slot < 0 || slot >= int(std::size(ruler->pixelPosition)))
        return true;
    const int d = alongScale(*scale, point);
    const double f = scale->horizontal() ? converter->fromPixel(d - scale->startMargin) : converter->fromFlippedPixel(d);
    // Decided anew on every move: dragging back onto the axis keeps the ruler.
    removeOnRelease = !scale->isInsideScale(point) && ruler->number < 0;
    const double h = std::round(f);
    scale->setDisplayedFrequency(h);
    ruler->value = static_cast<float>(h);
    ruler->pixelPosition[size_t(slot)] = d;
    render::AppEngine* engine = render::AppEngine::instance();
    if (Options::ToneGeneratorOptions* tones = engine ? engine->toneGeneratorOptions() : nullptr) {
        std::vector<Options::FilterParam>& filters = tones->currentNode().filters();
        if (ruler->number >= 0 && size_t(ruler->number) < filters.size())
            filters[size_t(ruler->number)].frequency = h;
    }
    if (engine)
        engine->notifyToneGeneratorChanged();
    return true;
}

void FreqScaleMoveRulerState::exit(int)
{
    render::RulerLists* rulers = scale->session ? scale->session->rulerData() : nullptr;
    if (removeOnRelease && rulers && scale->activeRuler)
        rulers->removeRuler(scale->activeRuler);
    removeOnRelease = false;
    scale->activeRuler = nullptr;
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->commitToneGeneratorDisplaySync(nullptr, true);
    // The labels are laid out from the rulers as they stand now, not at the pointer's next move.
    scale->invalidate();
}

bool AmplitudeScaleWaitState::leftButtonPressed(int modifiers, const QPoint& point)
{
    if (::Ruler* ruler = amplitudeRulerNear(*scale, point)) {
        scale->activeAmplitudeRuler = ruler;
        controller->setState(ScaleStateId::AmplitudeMoveRuler);
        return true;
    }
    return SWWaitState::leftButtonPressed(modifiers, point);
}

bool AmplitudeScaleWaitState::mouseMoved(int modifiers, const QPoint& point)
{
    if (!scale->isInsideScale(point))
        return false;
    if (amplitudeRulerNear(*scale, point)) {
        CursorManager::setCursor(resizeAlongScale(*scale));
        return true;
    }
    return SWWaitState::mouseMoved(modifiers, point);
}

void AmplitudeScaleMoveRulerState::enter()
{
    CursorManager::setCursor(resizeAlongScale(*scale));
    removeOnRelease = false;
}

bool AmplitudeScaleMoveRulerState::mouseMoved(int, const QPoint& point)
{
    ::Ruler* ruler = scale->activeAmplitudeRuler;
    if (!ruler)
        return true;
    const int d = alongScale(*scale, point);
    removeOnRelease = !scale->isInsideScale(point);
    ruler->value = float(scale->rulerValueAt(d));
    ruler->pixelPosition[0] = d;
    scale->invalidate();
    return true;
}

void AmplitudeScaleMoveRulerState::exit(int)
{
    if (RulerData* rulers = amplitudeRulers(*scale)) {
        if (removeOnRelease)
            rulers->removeRuler(scale->activeAmplitudeRuler);
        else
            rulers->sortFreeRulers();
    }
    removeOnRelease = false;
    scale->activeAmplitudeRuler = nullptr;
}

} // namespace ScaleWindowStates
