/*
 * Reads the machine's text files below a root folder and turns them into maps and small records.
 * The readers of text files go through read(), which resolves the path under the root and caps the
 * bytes, then split the text into lines; the field files share splitField(), while the sound cards
 * are matched by a pattern. The graphics cards come from a folder listing instead, with one capped
 * read per attribute. The object holds nothing but the root, so a call reads the files afresh and
 * calls may come in any order.
 */
#include "machine/SystemFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace SystemFilesDetail {

// One os-release value: quoted ('...' literal, "..." with backslash escapes) or bare.
QString unquoteOsReleaseValue(const QString& raw)
{
    const QString value = raw.trimmed();
    // A single-quoted value returns before the escape loop, so its backslashes stay as they are.
    // The size check keeps a lone quote character from counting as both the opening and the
    // closing quote.
    if (value.size() >= 2 && value.front() == QLatin1Char('\'') && value.back() == QLatin1Char('\''))
        return value.mid(1, value.size() - 2);
    const bool doubleQuoted = value.size() >= 2 && value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"');
    const QString inner = doubleQuoted ? value.mid(1, value.size() - 2) : value;
    QString result;
    result.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        // A backslash is dropped and the character after it is copied, whatever it is: a\"b
        // becomes a"b, and two backslashes become one. A backslash at the very end has nothing to
        // escape and is kept.
        if (inner[i] == QLatin1Char('\\') && i + 1 < inner.size())
            ++i;
        result += inner[i];
    }
    return result;
}

// "key : value" lines; the key and the value trimmed. False for a line without a colon.
bool splitField(const QString& line, QChar separator, QString& key, QString& value)
{
    const qsizetype at = line.indexOf(separator);
    // The line is split at its first separator, so the value may contain more of them: "a=b=c"
    // gives "a" and "b=c". A separator in the first position means an empty key and is refused
    // too.
    if (at <= 0)
        return false;
    key = line.left(at).trimmed();
    value = line.mid(at + 1).trimmed();
    // A key of blanks alone also gives false, but key and value have been overwritten by then, so
    // callers must look at the result before using them.
    return !key.isEmpty();
}

QString readSysAttribute(const SystemFiles& files, const QString& path)
{
    // Attributes are one short line.
    return QString::fromLatin1(files.read(path, 4096)).trimmed();
}

} // namespace SystemFilesDetail

// An empty root is stored as "/", so path() has a single spelling of the running system to test
// for.
SystemFiles::SystemFiles(const QString& root) : m_root(root.isEmpty() ? QStringLiteral("/") : root) {}

QString SystemFiles::path(const QString& systemPath) const
{
    if (m_root == QLatin1String("/"))
        return systemPath;
    // cleanPath folds the doubled slash that joining an absolute path makes: "/tmp/fixture" and
    // "/proc/meminfo" give "/tmp/fixture/proc/meminfo".
    return QDir::cleanPath(m_root + QLatin1Char('/') + systemPath);
}

QByteArray SystemFiles::read(const QString& systemPath, qint64 maxBytes) const
{
    // Files of /proc and /sys report a size of 0 (or 4096); read in pieces until the end.
    QFile file(path(systemPath));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    QByteArray data;
    while (data.size() < maxBytes) {
        // The last request shrinks to what is left of the cap, so the result cannot exceed
        // maxBytes. With a cap of 100000, the requests are at most 65536 and then 34464 bytes.
        const QByteArray piece = file.read(std::min<qint64>(maxBytes - data.size(), 65536));
        // An empty piece means the end or a read error; either way the bytes gathered so far are
        // returned.
        if (piece.isEmpty())
            break;
        data += piece;
    }
    return data;
}

std::map<QString, QString> SystemFiles::osRelease() const
{
    QByteArray data = read(QStringLiteral("/etc/os-release"), 65536);
    // The second file is also tried when the first exists but is empty, since read() does not tell
    // the two cases apart.
    if (data.isEmpty())
        data = read(QStringLiteral("/usr/lib/os-release"), 65536);
    std::map<QString, QString> fields;
    for (const QString& line : QString::fromUtf8(data).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        QString key;
        QString value;
        // A repeated key takes its last value, as it would if a shell ran the file.
        if (SystemFilesDetail::splitField(trimmed, QLatin1Char('='), key, value))
            fields[key] = SystemFilesDetail::unquoteOsReleaseValue(value);
    }
    return fields;
}

std::map<QString, QString> SystemFiles::firstProcessor() const
{
    std::map<QString, QString> fields;
    const QString text = QString::fromUtf8(read(QStringLiteral("/proc/cpuinfo")));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // The first empty line after some fields ends the first processor's block.
        if (line.trimmed().isEmpty()) {
            // Empty lines before the first field are skipped; without this test a leading one
            // would end the loop with no fields.
            if (!fields.empty())
                break;
            continue;
        }
        QString key;
        QString value;
        // emplace keeps the first value of a repeated key, unlike the assignment in osRelease().
        if (SystemFilesDetail::splitField(line, QLatin1Char(':'), key, value))
            fields.emplace(key, value);
    }
    return fields;
}

std::map<QString, std::uint64_t> SystemFiles::memInfo() const
{
    std::map<QString, std::uint64_t> fields;
    const QString text = QString::fromLatin1(read(QStringLiteral("/proc/meminfo"), 65536));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString key;
        QString value;
        if (!SystemFilesDetail::splitField(line, QLatin1Char(':'), key, value))
            continue;
        const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        const std::uint64_t number = parts.isEmpty() ? 0 : parts[0].toULongLong(&ok);
        // Lines whose first word is not a whole number are left out, so a caller finds no entry
        // rather than a misleading 0.
        if (!ok)
            continue;
        const bool kiB = parts.size() > 1 && parts[1] == QLatin1String("kB");
        // "16384 kB" is stored as 16384 * 1024 = 16777216 bytes. Fields without a unit, such as
        // the huge page counts, stay plain numbers.
        fields[key] = kiB ? number * 1024 : number;
    }
    return fields;
}

std::uint64_t SystemFiles::processVirtualSize() const
{
    const QString text = QString::fromLatin1(read(QStringLiteral("/proc/self/status"), 65536));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString key;
        QString value;
        if (!SystemFilesDetail::splitField(line, QLatin1Char(':'), key, value) || key != QLatin1String("VmSize"))
            continue;
        const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The kernel gives this field in kB, hence the factor. A value that is no number converts
        // to 0, which callers take as unknown.
        return parts.isEmpty() ? 0 : parts[0].toULongLong() * 1024;
    }
    return 0;
}

std::vector<SystemFiles::DrmCard> SystemFiles::drmCards() const
{
    // card0, card1, ...; the connectors (card0-HDMI-A-1) are not cards.
    static const QRegularExpression cardName(QStringLiteral("^card\\d+$"));
    QStringList names = QDir(path(QStringLiteral("/sys/class/drm"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString& n) { return !cardName.match(n).hasMatch(); }),
                names.end());
    // Sorting by the number after "card" puts card2 before card10, which a plain text sort would
    // reverse.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.mid(4).toInt() < b.mid(4).toInt();
    });
    std::vector<DrmCard> cards;
    for (const QString& name : names) {
        const QString device = QStringLiteral("/sys/class/drm/") + name + QStringLiteral("/device/");
        DrmCard card;
        card.name = name;
        card.vendor = SystemFilesDetail::readSysAttribute(*this, device + QStringLiteral("vendor"));
        card.device = SystemFilesDetail::readSysAttribute(*this, device + QStringLiteral("device"));
        // The driver is the name of the folder the device's "driver" link points at.
        const QString link = QFileInfo(path(device + QStringLiteral("driver"))).symLinkTarget();
        // A link ending in "drivers/i915" gives "i915". A missing link, or a plain folder in its
        // place, leaves the driver empty.
        card.driver = link.isEmpty() ? QString() : QFileInfo(link).fileName();
        cards.push_back(card);
    }
    return cards;
}

std::vector<SystemFiles::SoundCard> SystemFiles::soundCards() const
{
    // " 0 [PCH            ]: HDA-Intel - HDA Intel PCH" and an indented long name below it.
    static const QRegularExpression header(QStringLiteral("^\\s*(\\d+)\\s+\\[([^\\]]*)\\]:\\s*(\\S+)\\s+-\\s+(.*)$"));
    std::vector<SoundCard> cards;
    const QStringList lines = QString::fromUtf8(read(QStringLiteral("/proc/asound/cards"), 65536)).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = header.match(lines[i]);
        if (!match.hasMatch())
            continue;
        SoundCard card;
        card.index = match.captured(1).toInt();
        card.id = match.captured(2).trimmed();
        card.driver = match.captured(3);
        card.name = match.captured(4).trimmed();
        // The next line is taken as the long name unless it is a header itself, so a card without
        // one does not swallow the card after it. The loop still visits that line and skips it as
        // no header.
        if (i + 1 < lines.size() && !header.match(lines[i + 1]).hasMatch())
            card.longName = lines[i + 1].trimmed();
        cards.push_back(card);
    }
    return cards;
}
