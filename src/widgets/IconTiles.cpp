#include "widgets/IconTiles.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QTemporaryFile>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOption>
#include <QThreadPool>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <tuple>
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

// The stored tile's header; the rows of 32-bit pixels follow.
struct StoredTileHeader
{
    char magic[8];
    qint32 width;
    qint32 height;
    qint32 format;
    qint32 scalePermille;
};

constexpr char kStoredTileMagic[8] = {'Q', 'D', 'T', 'I', 'L', 'E', '1', '\n'};

bool storableFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// The strip's image as the store names it: its file name, size and time, so that a tile stored
// by another build of the image is never taken for this one.
const QString& stripStamp(int stripId)
{
    static std::map<int, QString> stamps;
    const auto hit = stamps.find(stripId);
    if (hit != stamps.end())
        return hit->second;
    QString stamp;
    if (const StripEntry* entry = stripEntry(stripId)) {
        const QFileInfo info(QString::fromLatin1(entry->path));
        if (info.exists())
            stamp = QStringLiteral("%1-%2-%3-%4")
                        .arg(stripId)
                        .arg(info.completeBaseName())
                        .arg(info.size())
                        .arg(info.lastModified().toMSecsSinceEpoch());
    }
    return stamps.emplace(stripId, stamp).first->second;
}

// Drawn tiles of this process by (strip, tile, width, height, scale in thousandths).
using DrawnTileKey = std::tuple<int, int, int, int, int>;

std::map<DrawnTileKey, QPixmap>& drawnTiles()
{
    static std::map<DrawnTileKey, QPixmap> tiles;
    return tiles;
}

QPixmap readStoredTile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QPixmap();
    const QByteArray data = file.readAll();
    StoredTileHeader header{};
    if (data.size() < static_cast<qsizetype>(sizeof(header)))
        return QPixmap();
    std::memcpy(&header, data.constData(), sizeof(header));
    const auto format = static_cast<QImage::Format>(header.format);
    // A file cut short or of another kind is drawn anew.
    if (std::memcmp(header.magic, kStoredTileMagic, sizeof(kStoredTileMagic)) != 0 || header.width <= 0 ||
        header.height <= 0 || header.width > 4096 || header.height > 4096 || !storableFormat(format) ||
        header.scalePermille <= 0 ||
        data.size() != static_cast<qsizetype>(sizeof(header)) + qsizetype(header.width) * header.height * 4)
        return QPixmap();
    QImage image(header.width, header.height, format);
    if (image.isNull())
        return QPixmap();
    const char* rows = data.constData() + sizeof(header);
    const size_t rowBytes = size_t(header.width) * 4;
    for (int y = 0; y < header.height; ++y)
        std::memcpy(image.scanLine(y), rows + size_t(y) * rowBytes, rowBytes);
    image.setDevicePixelRatio(header.scalePermille / 1000.0);
    return QPixmap::fromImage(std::move(image));
}

void writeStoredTile(const QString& path, const QPixmap& pixmap)
{
    QImage image = pixmap.toImage();
    if (!storableFormat(image.format()))
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || !QDir().mkpath(QFileInfo(path).path()))
        return;
    StoredTileHeader header{};
    std::memcpy(header.magic, kStoredTileMagic, sizeof(kStoredTileMagic));
    header.width = image.width();
    header.height = image.height();
    header.format = static_cast<qint32>(image.format());
    header.scalePermille = static_cast<qint32>(std::lround(image.devicePixelRatio() * 1000.0));
    // Written beside its place and renamed into it, so that no reader meets half a tile. It is not
    // synced to the disk: the toolbars of a first start store dozens of tiles, and a flush for each
    // kept the window's first picture waiting on the disk. A tile lost to a crash is cut again
    // (a short or empty file is not taken).
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return;
    bool written = file.write(reinterpret_cast<const char*>(&header), sizeof(header)) == qint64(sizeof(header));
    const qint64 rowBytes = qint64(image.width()) * 4;
    for (int y = 0; y < image.height() && written; ++y)
        written = file.write(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes) == rowBytes;
    if (!written || !file.flush())
        return;
    // Only a missing or unreadable tile is written: whatever is in its place goes.
    QFile::remove(path);
    if (file.rename(path))
        file.setAutoRemove(false);
}

// Strips decoded for lazy tiles alone: they go at the event loop's next turn, once the tiles
// asked for meanwhile are cut at the sizes shown (a strip of large tiles holds megabytes).
std::map<int, IconStrip>& passingStrips()
{
    static std::map<int, IconStrip> strips;
    return strips;
}

// Strips decoded ahead on workers for the lazy tiles of a start without stored tiles (GUI thread),
// until a tile takes them or dropStripsDecodedAhead lets them go.
std::map<int, std::future<QImage>>& aheadDecodes()
{
    static std::map<int, std::future<QImage>> decodes;
    return decodes;
}

// Made with the application and gone with it (which waits for its decodes).
QThreadPool* decodePool()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            pool = new QThreadPool(app);
            pool->setMaxThreadCount(4);
        }
    }
    return pool;
}

// Whether the tile store holds no tile at all: the first start of the program (or one after the
// cache was cleared), whose toolbars and menus cut their tiles from a dozen strips.
bool storeEmpty()
{
    static const bool empty = QDir(tileStoreFolder(), QStringLiteral("*.tile")).isEmpty(QDir::Files);
    return empty;
}

// Set once the first picture is up (dropStripsDecodedAhead): the lazy tiles made later (a toolbar
// built again, a layout's icons) decode their strips when drawn, as on any other start, and no
// strip waits decoded for a tile that may never be drawn.
bool decodingAheadEnded = false;

// On a start without stored tiles the strips of the lazy tiles made are decoded on workers while
// the window is built, so that the tiles drawn for its first picture are only cut.
void decodeAhead(int stripId)
{
    if (decodingAheadEnded || !storeEmpty() || stripDecoded(stripId) || passingStrips().count(stripId)
        || aheadDecodes().count(stripId))
        return;
    const StripEntry* entry = stripEntry(stripId);
    QThreadPool* pool = decodePool();
    if (!entry || !pool)
        return;
    auto decoded = std::make_shared<std::promise<QImage>>();
    aheadDecodes().emplace(stripId, decoded->get_future());
    const QString path = QString::fromLatin1(entry->path);
    pool->start([decoded, path] { decoded->set_value(QImage(path)); });
}

// The strip's image decoded ahead, waited for; a null image when none was begun.
QImage takeAheadDecode(int stripId)
{
    auto& decodes = aheadDecodes();
    const auto hit = decodes.find(stripId);
    if (hit == decodes.end())
        return QImage();
    std::future<QImage> decoded = std::move(hit->second);
    decodes.erase(hit);
    return decoded.get();
}

const IconStrip& passingStrip(int stripId)
{
    if (stripDecoded(stripId))
        return iconStrip(stripId);
    auto& strips = passingStrips();
    if (const auto hit = strips.find(stripId); hit != strips.end())
        return hit->second;
    const StripEntry* entry = stripEntry(stripId);
    if (!entry)
        return iconStrip(stripId);
    if (strips.empty()) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QTimer::singleShot(0, app, [] { passingStrips().clear(); });
    }
    IconStrip strip;
    // Decoded past QPixmap's file loader, which would keep the strip in the pixmap cache after
    // it has passed.
    QImage image = takeAheadDecode(stripId);
    if (image.isNull())
        image = QImage(QString::fromLatin1(entry->path));
    strip.pixmap = QPixmap::fromImage(std::move(image));
    strip.pixmap.setDevicePixelRatio(1.0);
    strip.margin = entry->margin;
    return strips.emplace(stripId, std::move(strip)).first->second;
}

// The tile as iconTile cuts it, kept by nobody.
QIcon passingTile(int stripId, int index)
{
    const IconStrip& strip = passingStrip(stripId);
    const int h = strip.pixmap.height();
    const int w = strip.pixmap.width();
    if (index < 0 || static_cast<long long>(w) < static_cast<long long>(h) * (static_cast<long long>(index) + 1))
        return QIcon();
    const int m = strip.margin;
    return QIcon(strip.pixmap.copy(m + index * h, m, h - 2 * m, h - 2 * m));
}

} // namespace

void dropStripsDecodedAhead()
{
    decodingAheadEnded = true;
    aheadDecodes().clear();
}

std::size_t stripsDecodedAhead()
{
    return aheadDecodes().size();
}

std::size_t passingStripCount()
{
    return passingStrips().size();
}

namespace {

class LazyTileEngine final : public QIconEngine
{
public:
    LazyTileEngine(int stripId, int index) : stripId(stripId), index(index) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        decoded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        return tilePixmap(size, mode, 1.0, false);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return tilePixmap(size, mode, scale, true);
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
    // The tile at a size: drawn before in this process or stored by an earlier one, else cut from
    // the decoded strip (and then kept and stored). The normal pixmap is what is kept; the other
    // modes are made from it by the style, as a pixmap icon makes them. A tile has one picture for
    // both states, as a pixmap icon with only the Off picture draws the On state with it.
    QPixmap tilePixmap(const QSize& size, QIcon::Mode mode, qreal scale, bool scaled)
    {
        const int permille = scaled ? static_cast<int>(std::lround(scale * 1000.0)) : 0;
        const DrawnTileKey key{stripId, index, size.width(), size.height(), permille};
        QPixmap normal;
        if (const auto hit = drawnTiles().find(key); hit != drawnTiles().end()) {
            normal = hit->second;
        } else {
            const QString path = IconTilesDetail::storedTilePath(stripId, index, size, permille);
            if (!path.isEmpty())
                normal = readStoredTile(path);
            if (normal.isNull()) {
                const QIcon tile = resolved ? icon : passingTile(stripId, index);
                normal = scaled ? tile.pixmap(size, scale, QIcon::Normal, QIcon::Off)
                                : tile.pixmap(size, QIcon::Normal, QIcon::Off);
                // A missing or unreadable file is written (anew).
                if (!normal.isNull() && !path.isEmpty())
                    writeStoredTile(path, normal);
            }
            if (!normal.isNull())
                drawnTiles().emplace(key, normal);
        }
        if (mode == QIcon::Normal || normal.isNull())
            return normal;
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app) {
            const QIcon tile = resolved ? icon : passingTile(stripId, index);
            return scaled ? tile.pixmap(size, scale, mode, QIcon::Off) : tile.pixmap(size, mode, QIcon::Off);
        }
        QStyleOption option(0);
        option.palette = QGuiApplication::palette();
        const QPixmap generated = app->style()->generatedIconPixmap(mode, normal, &option);
        return generated.isNull() ? normal : generated;
    }
    int tileSide() const
    {
        const StripEntry* entry = stripEntry(stripId);
        const QSize size = stripHeaderSize(stripId);
        if (!entry || index < 0 || size.height() <= 0 ||
            static_cast<long long>(size.width()) < static_cast<long long>(size.height()) * (index + 1LL))
            return 0;
        return size.height() - 2 * entry->margin;
    }
    // The whole tile, kept only for painting at any size.
    const QIcon& decoded()
    {
        if (!resolved) {
            icon = passingTile(stripId, index);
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

QString storedTilePath(int stripId, int index, const QSize& size, int scalePermille)
{
    const QString& stamp = stripStamp(stripId);
    if (stamp.isEmpty() || index < 0 || size.isEmpty())
        return QString();
    return tileStoreFolder() + QLatin1Char('/') +
           QStringLiteral("%1-%2-%3x%4-%5.tile").arg(stamp).arg(index).arg(size.width()).arg(size.height()).arg(scalePermille);
}

void forgetDrawnTiles()
{
    drawnTiles().clear();
}

QString tileStoreFolder()
{
    static const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/icon-tiles");
    return folder;
}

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
    IconTilesDetail::decodeAhead(stripId);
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
