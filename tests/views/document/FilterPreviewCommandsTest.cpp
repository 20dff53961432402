// The frequency-filter commands of a document and the frequency panes' filter edits reach the
// session's filter preview, over a real engine, window and sound file: adding a filter builds the
// preview the window analyses, deleting all filters removes it again.
#include "DocumentFixture.h"

#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionImplementation.h"
#include "engine/control/viewmodel/StreamFilterCache.h"
#include "options/CommandIds.h"
#include "options/SliderData.h"
#include "views/commands/TQViewBase.h"
#include "views/document/FileSessionViewAdapter.h"

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace FilterPreviewCommandsTestDetail {

constexpr int kRate = 16000;
constexpr int kFrames = 2 * kRate;

bool writeTone(const QString& path)
{
    return DocumentTest::writeSineWav(path, kRate, kFrames, 440.0, 7000.0);
}

class FilterPreviewCommandsTest : public DocumentTest::DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        const QString path = dir.filePath(QStringLiteral("tone.wav"));
        ASSERT_TRUE(writeTone(path));
        engine->initialize();
        openDocument(900, 600);
        session = view->session();
        ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
        session->setLayoutRect(QRect(0, 0, 900, 600), false, true, 0);
        ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
        ASSERT_NE(view->commandInterface(), nullptr);
    }

    bool run(const wchar_t* command) { return view->commandInterface()->execute(commandIndexOf(command)); }

    ::FileSession* session = nullptr;
};

TEST_F(FilterPreviewCommandsTest, AddingAndDeletingFiltersBuildsAndRemovesThePreview)
{
    ASSERT_FALSE(session->hasFilterPreview());
    ASSERT_TRUE(run(L"ID_FILTER_ADD_FILTER"));
    EXPECT_EQ(session->sliderData().filters.count(), 1);
    EXPECT_TRUE(session->hasFilterPreview()) << "the command's preview update reached the session";
    EXPECT_EQ(session->analysisDataSource(), session->implementation()->previewCache.get());

    ASSERT_TRUE(run(L"ID_FILTER_DELETEALL"));
    EXPECT_FALSE(session->hasFilterPreview());
    EXPECT_EQ(session->analysisDataSource(), static_cast<WaveViewModelDataSource*>(session->recordingCache()));
}

// The frequency panes edit the filters and then ask their document session (the adapter) to
// update the preview.
TEST_F(FilterPreviewCommandsTest, ThePanesFilterUpdatesReachTheSessionThroughTheAdapter)
{
    render::FileSession* panes = view->viewSession();
    ASSERT_NE(panes, nullptr);
    FrequencyFilterData& filters = session->sliderData().filters;
    filters.addFilterAt(session->linLogConverter(0), 1000.0);
    panes->updateFilterPreview();
    ASSERT_TRUE(session->hasFilterPreview());

    // A drag ending on the selection's start moves past the preview's fade-in.
    session->setSelection(FrameRange(8000, 16000));
    filters.addFilterAt(session->linLogConverter(0), 2000.0);
    panes->updateFilterPreview();
    const int fade = session->implementation()->previewCache->delay();
    ASSERT_GT(fade, 0);
    int frame = 8000;
    panes->adjustDragAnchor(frame);
    EXPECT_EQ(frame, 8000 + fade);

    filters.removeAll();
    panes->updateFilterPreview();
    EXPECT_FALSE(session->hasFilterPreview());
}

} // namespace FilterPreviewCommandsTestDetail
