// The slider operations of the session editor that turn a slider's series over and lock its label
// format, and the guard in front of reading a layout file.
#include "engine/control/commands/SessionEditor.h"

#include "engine/control/commands/SliderCommands.h"
#include "foundation/NMException.h"
#include "options/SliderData.h"

#include <QFileInfo>
#include <QString>

namespace FileManagerCommands {

namespace SessionEditorSlidersDetail {
// A layout holds a few sliders, their labels, rulers and filters: a few kilobytes. Even a file of
// many thousand time-bound sliders stays far below this.
constexpr qint64 kMaxLayoutFileBytes = 16ll * 1024 * 1024;
} // namespace SessionEditorSlidersDetail

void SessionEditor::checkLayoutFileReadable(const std::wstring& path)
{
    const QFileInfo info(QString::fromStdWString(path));
    if (!info.exists() || !info.isFile() || !info.isReadable())
        throw IOException(L"Could not open the file " + path);
    if (info.size() > SessionEditorSlidersDetail::kMaxLayoutFileBytes)
        throw IOException(L"The file is too large for a slider layout: " + path);
}

void SessionEditor::useLowestUndertoneAsFundamental(int sliderIndex)
{
    beginSliderChange();
    SliderData& sliders = m_session.sliderData();
    OvertoneSlider* given = sliderIndex >= 0 ? sliders.slider(sliderIndex) : nullptr;
    if (sliderIndex >= 0 && !given) {
        // The slider is gone: nothing to turn, and nothing to put in the history.
        return;
    }
    // The series turns over the lines as they were last built; a slider whose counts changed
    // since then is brought up to date first, or its old top or bottom line would be taken.
    auto rebuild = [&sliders](OvertoneSlider& s) { sliders.refreshSliderLines(s); };
    if (given) {
        rebuild(*given);
    } else {
        sliders.updateSelection();
        if (sliders.selectedSliders.empty())
            return;
        for (int index : sliders.selectedSliders)
            rebuild(sliders.activeSliders[size_t(index)]);
    }
    sliders.flipSelected(given);
    for (OvertoneSlider& s : sliders.activeSliders)
        if (s.dirty)
            rebuild(s);
    // A series of one overtone has nothing to turn onto: no step for the history then.
    SliderSnapshot after;
    sliders.takeSnapshot(after);
    if (after == m_session.sliderSnapshot())
        return;
    commitSliderChange(SliderChangeKind::ChangePitch);
}

bool SessionEditor::sliderLabelFormatLocked(int sliderIndex)
{
    const OvertoneSlider* s = m_session.sliderData().slider(sliderIndex);
    return s && s->labelFlags != 0;
}

void SessionEditor::setSliderLabelFormatLocked(int sliderIndex, bool locked)
{
    SliderData& sliders = m_session.sliderData();
    OvertoneSlider* s = sliders.slider(sliderIndex);
    if (!s)
        return;
    const std::uint32_t before = s->labelFlags;
    if (locked)
        sliders.applyLabelOverrides(s);
    else
        s->clearLabelOverrides();
    if (s->labelFlags == before)
        return;
    // The labels are built from the settings in force; the slider's lines are built again with them.
    sliders.refreshSliderLines(*s);
    s->dirty = true;
    // The lock is kept with the document's sliders: the document has changed.
    m_session.markChanged();
    m_session.notifySlidersChanged();
}

} // namespace FileManagerCommands
