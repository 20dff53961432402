#pragma once
// The engine as the panes reach it: cursor, selection, hover, wheel scrolling and zooming, marker
// listeners, context menus and update requests of the current recording, carried out on the real
// engine and its current session. The program installs one for as long as its engine exists.
// GUI thread only.

#include "render/DocumentHost.h"

class AppEngine;
class FileSession;

class EngineViewAdapter final : public render::AppEngine
{
public:
    explicit EngineViewAdapter(::AppEngine* engine);
    ~EngineViewAdapter() override;
    EngineViewAdapter(const EngineViewAdapter&) = delete;
    EngineViewAdapter& operator=(const EngineViewAdapter&) = delete;

    // The frame stored by the last setHoverFrame (-1: none).
    int hoverFrame() const;
    double contextFrequency() const { return contextFrequency_; }

    render::FileSession* currentFileSession() const override;
    Options::BrisantoGraphOptions* options() const override;
    render::MainApp* mainAppWindow() const override;
    // The options' marker search record: which marker types the panes show.
    SearchHistoryData* searchHistory() const override;

    void clearHoverPosition() override;
    void setHoverFrame(int frame) override;
    void updateViews() override;
    void setSelection(const FrameRange& range, int edgeCode, int margin, bool notify) override;
    void setCursor(int frame, bool clearSelection, bool notify) override;
    void setCursorInState(int sample, bool scroll) override;
    bool extendSelectionInState(int modifiers, int pixel, bool animate) override;
    void animateTimeRange(int start, int end, int frame, bool clearSelection) override;
    void notifySelectionDragged(bool cursorMoved) override;
    void scrollToCursor(render::FileSession* session) override;
    void zoomTimeAtPosition(int delta, int pixel, double seconds, bool timeAxis) override;
    void scrollTimeByWheel(int delta) override;
    void addFileMarkerListener(FileMarkerListener* listener) override;
    void removeFileMarkerListener(FileMarkerListener* listener) override;
    void activateFileSessionByFileId(std::int64_t fileId) override;
    void setActiveMarker(std::int64_t markerId, bool store, bool notify) override;
    void notifySingleMarkerChange(FileMarker* marker) override;
    void notifySlidersChanged() override;
    void setFrequencyRange(int converterIndex, const LinLogConverter& converter) override;
    void setContextFrequency(double frequency) override { contextFrequency_ = frequency; }
    void requestUpdate(EngineUpdateLevel level, bool defer) override;
    Options::ToneGeneratorOptions* toneGeneratorOptions() const override;
    void notifyToneGeneratorChanged() override;
    void commitToneGeneratorDisplaySync(const void* originator, bool sync) override;

private:
    ::FileSession* session() const;

    class ContextMenus;
    ::AppEngine* engine_;
    ContextMenus* menus_;
    double contextFrequency_ = 0.0;
};
