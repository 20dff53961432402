// A host with fake engine and window sources, its adapter and a view; document() builds the
// statistics document at once.
#pragma once

#include "ReadoutFakes.h"

#include "engine/control/readouts/AnalysisViewAdapter.h"
#include "engine/control/readouts/AnalysisViewHost.h"
#include "foundation/StringTable.h"

#include <gtest/gtest.h>

namespace ReadoutFakes {

class ReadoutFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.current = &session;
        adapter = host.analysisViewAdapter();
        adapter->view = &view;
    }

    void activate(std::uint32_t types)
    {
        host.analysisViewData().activeTypes = types;
        host.initializeAnalyzers();
    }

    const QString& document()
    {
        adapter->context().dirty = true;
        adapter->context().refresh();
        return view.last;
    }

    StringTableQt strings;
    FakeEngine engine;
    FakeSession session;
    AnalysisViewHost host{&engine};
    AnalysisViewAdapter* adapter = nullptr;
    FakeView view;
};

} // namespace ReadoutFakes
