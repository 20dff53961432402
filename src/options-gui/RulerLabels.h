#pragma once
// How the views label the rulers: the label font and the prepared labels by ruler number. GUI
// thread only.

#include <QStaticText>

#include <map>

class QFont;

// The ruler labels' font: the first font of the font table, 1.2 times its size.
void makeRulerLabelFont(QFont& font, bool scaleToUi);

// Prepared rich-text labels f with subscript R1, R2, ... by ruler number (from 1), built on first
// request and kept for the process lifetime. GUI thread.
class RulerLabelCache
{
public:
    static RulerLabelCache& instance();
    const QStaticText& label(int n);
    const QStaticText& labelWithColon(int n);

private:
    std::map<int, QStaticText> plain;
    std::map<int, QStaticText> withColon;
};
