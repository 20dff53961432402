#pragma once
// Sessions and views for the drawing-layer tests: plain records that remember what the layout
// told them.

#include "render/DocumentHost.h"

#include <memory>
#include <vector>

struct FakeView : render::MainView
{
    MultiOpenGLWindow* window = nullptr;
    int panelsSize = 0;
    MultiOpenGLWindow* glWindow() const override { return window; }
    int frequencyAxisPanelsSize(bool) const override { return panelsSize; }
    int commandUpdates = 0;
    void updateCommandStates() override { ++commandUpdates; }
};

struct FakeSession : render::FileSession
{
    explicit FakeSession(int number) : id(number) {}
    int id;
    QString path;
    QString title;
    QRect rect;
    bool visible = false;
    bool panels = false;
    int place = -1;
    FakeView view;
    std::pair<double, double> selection{0.0, 0.0};

    int windowNumber() const override { return id; }
    QString filePath() const override { return path; }
    QString displayTitle() const override { return title.isEmpty() ? QStringLiteral("Document %1").arg(id) : title; }
    QRect paneRect() const override { return rect; }
    render::MainView* mainView() const override { return const_cast<FakeView*>(&view); }
    void setPaneLayout(const QRect& r, bool v, bool p, int pl) override
    {
        rect = r;
        visible = v;
        panels = p;
        place = pl;
    }
    std::pair<double, double> selectionPixelSpan() override { return selection; }

    // Rulers along converter 0 at frequency / 10 pixels.
    render::RulerLists rulers;
    bool rulersVertical = true;
    render::RulerLists* rulerData() override { return &rulers; }
    bool rulerPixel(int converter, double frequency, double& pixel, bool& vertical) const override
    {
        if (converter != 0)
            return false;
        pixel = frequency / 10.0;
        vertical = rulersVertical;
        return true;
    }
    // What the tests never ask of this document.
    TimeRangeModel* timeRangeModel() const override { return nullptr; }
    WaveViewModelOutput* timeRulerWaveModel() const override { return nullptr; }
    WaveViewModelOutput* waveViewModelOutput() const override { return nullptr; }
    TimeRangeModel* waveViewRange() const override { return nullptr; }
    TimeRulerEventManager* timeRulerEventManager() const override { return nullptr; }
    const LinLogConverter* linLogConverter(int) const override { return nullptr; }
    const FrameNumberFormatter* timeFormat() const override { return nullptr; }
    SliderData* sliderData() const override { return nullptr; }
    void adjustDragAnchor(int&) override {}
    FileMarkerData* fileMarkers() const override { return nullptr; }
    std::int64_t fileId() const override { return 0; }
    FrameRange ltasRange() const override { return FrameRange(); }
    void jumpToMarker(const FileMarker&, bool, bool, bool) override {}
    void notifyCursorListeners(const void*, int, double, int, double) override {}
    void changeMarker(const FileMarkerProperties&, const FileMarker&) override {}
    void snapshotSliders() override {}
    void commitSliderChange(SliderChangeKind) override {}
    void updateFilterPreview() override {}
    void setFixSlidersOnScreen(bool) override {}
    void insertSliderAtSelection() override {}
    FreqViewModelInput* freqViewModelInput() const override { return nullptr; }
};

struct FakeSessions : render::FileSessionManagerBase
{
    std::vector<std::unique_ptr<FakeSession>> list;
    int current = -1;
    std::vector<int> activations;

    FakeSession* open(int number)
    {
        list.push_back(std::make_unique<FakeSession>(number));
        current = number;
        return list.back().get();
    }
    void close(int number)
    {
        std::erase_if(list, [number](const auto& s) { return s->id == number; });
    }
    void activateFileSessionByNumber(int number) override
    {
        activations.push_back(number);
        current = number;
    }
    int fileSessionCount() const override { return static_cast<int>(list.size()); }
    FakeSession* fileSessionByNumber(int number) const override
    {
        for (const auto& s : list)
            if (s->id == number)
                return s.get();
        return nullptr;
    }
    FakeSession* fileSessionAt(int index) const override
    {
        return index >= 0 && index < fileSessionCount() ? list[static_cast<size_t>(index)].get() : nullptr;
    }
    bool hasCurrentFileSession() const override { return fileSessionByNumber(current) != nullptr; }
    FakeSession* currentFileSession() const override { return fileSessionByNumber(current); }
};
