// How the statistics adapter reaches the panel that shows its document. GUI thread only.
#pragma once

#include <QString>

class AnalysisViewBase
{
public:
    virtual ~AnalysisViewBase() = default;
    // Whether the panel is on screen (or about to be); only then is a document built.
    virtual bool isShowing() const { return false; }
    // The finished document; the panel replaces its text only when it differs.
    virtual void setAnalysisText(const QString& html) = 0;
};
