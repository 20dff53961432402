#include "options-gui/RulerLabels.h"

#include "options-gui/FontTable.h"

#include <QFont>

void makeRulerLabelFont(QFont& font, bool scaleToUi)
{
    fontTableInstance().entries[0].fillFont(font, 1.2, scaleToUi);
}

RulerLabelCache& RulerLabelCache::instance()
{
    static RulerLabelCache cache;
    return cache;
}

namespace RulerLabelText {
const QStaticText& prepared(std::map<int, QStaticText>& map, int n, const char* form)
{
    auto it = map.find(n);
    if (it == map.end()) {
        QStaticText text(QString::fromLatin1(form).arg(n));
        text.setTextFormat(Qt::RichText);
        text.setPerformanceHint(QStaticText::AggressiveCaching);
        it = map.emplace(n, text).first;
    }
    return it->second;
}
} // namespace RulerLabelText

const QStaticText& RulerLabelCache::label(int n)
{
    return RulerLabelText::prepared(plain, n, "<i>f</i><sub>R%1</sub>");
}

const QStaticText& RulerLabelCache::labelWithColon(int n)
{
    return RulerLabelText::prepared(withColon, n, "<i>f</i><sub>R%1</sub>: ");
}
