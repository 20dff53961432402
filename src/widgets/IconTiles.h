#pragma once
// Toolbar, menu and page icons are square tiles cut from a few horizontal image strips embedded
// as resources. Each strip is decoded once and each tile cut once per process; later requests
// cost a map lookup, so paint handlers may ask on every repaint. GUI thread only.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

struct IconStrip
{
    QPixmap pixmap;
    int margin = 0;
};

// The strip of an id (0 to 13), loaded on the first request; any other id gives an empty strip.
// The reference stays valid until the process ends.
const IconStrip& iconStrip(int stripId);
// The icon of tile `index`; an empty icon when the strip has no such tile.
QIcon iconTile(const IconStrip& strip, int index);
// The icon of tile `index` of strip `stripId` that decodes its strip only when it is first drawn
// at a size no earlier run drew it at (see tileStoreFolder); until then its size and emptiness
// come from the image's header. For icons given at start-up: a later start draws them without
// decoding a strip. On a start without any stored tile the strip is decoded on a worker as the
// icon is made, and kept for the tiles drawn until IconTilesDetail::dropStripsDecodedAhead.
QIcon lazyIconTile(int stripId, int index);
// Whole tiles in the strip; 0 for an empty strip.
int iconTileCount(const IconStrip& strip);
// Size of one cut tile; an invalid size for an empty strip.
QSize iconTileSize(const IconStrip& strip);

namespace IconTilesDetail {
// The cached strip under key, loaded from path on first use (a missing image warns once and
// stays cached as an empty strip). iconStrip goes through here with its table's entries.
const IconStrip& cachedStrip(int key, const QString& path, int margin);
// The folder of the tiles drawn by earlier runs (raw pixels, one tile at one size a file): a
// lazy tile asked for at a size drawn before comes from there without decoding its strip.
QString tileStoreFolder();
// The stored tile of a lazy tile at a size (scale in thousandths; 0 for a pixmap asked without a
// scale); empty for an unknown strip or tile.
QString storedTilePath(int stripId, int index, const QSize& size, int scalePermille);
// Forgets the tiles drawn in this process, as a new run starts without them.
void forgetDrawnTiles();
// Number of icons cut so far (the tile cache's size).
std::size_t tileCacheSize();
// Whether the strip of an id has been decoded and kept.
bool stripDecoded(int key);
// Strips decoded for lazy tiles and not yet let go (they go at the event loop's next turn).
std::size_t passingStripCount();
// Lets go the strips decoded ahead that no tile has taken (the window's first picture is up); the
// lazy tiles made after it decode nothing ahead.
void dropStripsDecodedAhead();
// Strips decoded ahead (or being decoded) that no tile has taken yet.
std::size_t stripsDecodedAhead();
} // namespace IconTilesDetail
