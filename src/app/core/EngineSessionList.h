#pragma once
// The engine's open sessions as the document container and its pane layout see them: each
// session through the document view that shows it. GUI thread only.

#include "render/DocumentHost.h"

class EngineSessionList final : public render::FileSessionManagerBase
{
public:
    void activateFileSessionByNumber(int windowNumber) override;
    int fileSessionCount() const override;
    render::FileSession* fileSessionByNumber(int windowNumber) const override;
    render::FileSession* fileSessionAt(int index) const override;
    bool hasCurrentFileSession() const override;
    render::FileSession* currentFileSession() const override;
};
