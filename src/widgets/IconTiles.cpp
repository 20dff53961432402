#include "widgets/IconTiles.h"

#include <QDebug>
#include <QIconEngine>
#include <QImageReader>

#include <map>
#include <utility>

namespace IconTilesDetail {

namespace {

struct StripEntry
{
    int id;
    const char* path;
    int margin;
};

// Ids 11 and 13 name the same image on purpose: two callers keep separate strips of it.
const StripEntry kStripTable[] = {
    {0, ":/res/analysisView@2x.png", 0},
    {1, ":/res/hiresCalibration@2x.png", 0},
    {2, ":/res/hiresEdit@2x.png", 0},
    {3, ":/res/exportIcons@2x.png", 0},
    {4, ":/res/hiresMainframe@2x.png", 0},
    {5, ":/res/hiresMarkersWide@2x.png", 0},
    {6, ":/res/hiresMarkerTypeFilter@2x.png", 0},
    {7, ":/res/hiresMenuImages@2x.png", 0},
    {8, ":/res/microphone@2x.png", 0},
    {9, ":/res/hiresScale@2x.png", 0},
    {10, ":/res/hiresSliders@2x.png", 0},
    {11, ":/res/hiresTransportVowelChart@2x.png", 0},
    {12, ":/res/hiresTransportVideo@2x.png", 0},
    {13, ":/res/hiresTransportVowelChart@2x.png", 0},
};

std::map<int, IconStrip>& stripCache()
{
    static std::map<int, IconStrip> cache;
    return cache;
}

std::map<std::pair<const IconStrip*, int>, QIcon>& tileCache()
{
    static std::map<std::pair<const IconStrip*, int>, QIcon> cache;
    return cache;
}

} // namespace

const IconStrip& cachedStrip(int key, const QString& path, int margin)
{
    auto& cache = stripCache();
    const auto hit = cache.find(key);
    if (hit != cache.end())
        return hit->second;
    IconStrip strip;
    strip.pixmap = QPixmap(path);
    if (strip.pixmap.isNull())
        qWarning() << "Unable to load icon tile: " << path;
    strip.pixmap.setDevicePixelRatio(1.0);
    strip.margin = margin;
    // A strip that failed stays cached empty, so the warning comes once per id.
    return cache.emplace(key, std::move(strip)).first->second;
}

std::size_t tileCacheSize()
{
    return tileCache().size();
}

bool stripDecoded(int key)
{
    return stripCache().count(key) != 0;
}

namespace {

const StripEntry* stripEntry(int stripId)
{
    for (const auto& entry : kStripTable)
        if (entry.id == stripId)
            return &entry;
    return nullptr;
}

// The strip's size as its image header gives it, read once per strip.
QSize stripHeaderSize(int stripId)
{
    static std::map<int, QSize> sizes;
    const auto hit = sizes.find(stripId);
    if (hit != sizes.end())
        return hit->second;
    const StripEntry* entry = stripEntry(stripId);
    const QSize size = entry ? QImageReader(QString::fromLatin1(entry->path)).size() : QSize();
    return sizes.emplace(stripId, size).first->second;
}

class LazyTileEngine final : public QIconEngine
{
public:
    LazyTileEngine(int stripId, int index) : stripId(stripId), index(index) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        decoded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return decoded().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return decoded().pixmap(size, scale, mode, state);
    }
    // A square tile, shrunk to fit the asked size as a pixmap icon does.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = tileSide();
        if (side <= 0)
            return QSize();
        QSize tile(side, side);
        if (tile.width() > size.width() || tile.height() > size.height())
            tile.scale(size, Qt::KeepAspectRatio);
        return tile;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        const int side = tileSide();
        return side > 0 ? QList<QSize>{QSize(side, side)} : QList<QSize>{};
    }
    bool isNull() override { return tileSide() <= 0; }
    QString key() const override { return QStringLiteral("QdLazyTile"); }
    QIconEngine* clone() const override { return new LazyTileEngine(stripId, index); }

private:
    int tileSide() const
    {
        const StripEntry* entry = stripEntry(stripId);
        const QSize size = stripHeaderSize(stripId);
        if (!entry || index < 0 || size.height() <= 0 ||
            static_cast<long long>(size.width()) < static_cast<long long>(size.height()) * (index + 1LL))
            return 0;
        return size.height() - 2 * entry->margin;
    }
    const QIcon& decoded()
    {
        if (!resolved) {
            icon = iconTile(iconStrip(stripId), index);
            resolved = true;
        }
        return icon;
    }

    int stripId;
    int index;
    bool resolved = false;
    QIcon icon;
};

} // namespace

} // namespace IconTilesDetail

const IconStrip& iconStrip(int stripId)
{
    for (const auto& entry : IconTilesDetail::kStripTable)
        if (entry.id == stripId)
            return IconTilesDetail::cachedStrip(stripId, QString::fromLatin1(entry.path), entry.margin);
    auto& cache = IconTilesDetail::stripCache();
    const auto hit = cache.find(stripId);
    if (hit != cache.end())
        return hit->second;
    return cache.emplace(stripId, IconStrip{}).first->second;
}

QIcon lazyIconTile(int stripId, int index)
{
    return QIcon(new IconTilesDetail::LazyTileEngine(stripId, index));
}

QIcon iconTile(const IconStrip& strip, int index)
{
    if (index < 0)
        return QIcon();
    auto& cache = IconTilesDetail::tileCache();
    const auto key = std::make_pair(&strip, index);
    const auto hit = cache.find(key);
    if (hit != cache.end())
        return hit->second;
    const int h = strip.pixmap.height();
    const int w = strip.pixmap.width();
    if (static_cast<long long>(w) < static_cast<long long>(h) * (static_cast<long long>(index) + 1))
        return QIcon();
    const int m = strip.margin;
    const QPixmap tile = strip.pixmap.copy(m + index * h, m, h - 2 * m, h - 2 * m);
    return cache.emplace(key, QIcon(tile)).first->second;
}

int iconTileCount(const IconStrip& strip)
{
    if (strip.pixmap.isNull() || strip.pixmap.height() == 0)
        return 0;
    return strip.pixmap.width() / strip.pixmap.height();
}

QSize iconTileSize(const IconStrip& strip)
{
    if (strip.pixmap.isNull())
        return QSize();
    const int side = strip.pixmap.height() - 2 * strip.margin;
    return QSize(side, side);
}
