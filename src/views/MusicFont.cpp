#include "views/MusicFont.h"

#include "foundation/Log.h"

#include <QFontDatabase>

QString musicFontFamily()
{
    return QStringLiteral("Fughetta");
}

bool registerMusicFont()
{
    static int id = -2;
    if (id == -2) {
        id = QFontDatabase::addApplicationFont(QStringLiteral(":/res/FUGHETTA.TTF"));
        if (id < 0)
            logPrintf(1, "The music font :/res/FUGHETTA.TTF could not be registered");
    }
    return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(musicFontFamily());
}
