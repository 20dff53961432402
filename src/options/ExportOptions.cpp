#include "options/ExportOptions.h"

#include "foundation/FrameNumberFormatter.h"
#include "foundation/IO.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/XmlFieldTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace ExportOptionsDetail {

QString withFolderSeparator(const QString& folder)
{
    return IO::withTrailingSeparator(folder);
}

// The time part of a file name: seconds with three decimals, in letters instead of colons
// ("1m05.250"), the type chosen once from the end time.
QString secondsText(const FrameNumberFormatter& formatter, double seconds)
{
    wchar_t buffer[30];
    formatter.formatTo(buffer, 30, 3, seconds, false);
    return QString::fromWCharArray(buffer).trimmed();
}

// The path itself when it is free, else "_1", "_2"... appended before the extension.
QString appendCounterUnique(const QString& path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString stem = path.left(path.size() - suffix.size() - (suffix.isEmpty() ? 0 : 1));
    for (qint64 n = 1;; ++n) {
        const QString candidate =
            stem + QStringLiteral("_%1").arg(n) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace ExportOptionsDetail

// ---- ExportContext

ExportFileNames::ExportContext::ExportContext(const QString& path, const QString& fallbackFolder)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    recordingName = dot < 0 ? name : name.left(dot);
    const QString folder = info.path();
    if (path.isEmpty() || folder.isEmpty() || folder == QLatin1String("."))
        recordingFolder = fallbackFolder;
    else
        recordingFolder = ExportOptionsDetail::withFolderSeparator(QDir::toNativeSeparators(info.absolutePath()));
}

// ---- ExportFileNames

namespace ExportOptionsXml {

using XmlFieldTable::Field;
using XmlFieldTable::Read;
using Options::ExportDataOptions;
using Options::ImageExportOptions;

const Field<ExportFileNames> FileNameFields[] = {
    {L"exportPath", &ExportFileNames::exportPath, Read::IfValue},
    {L"baseName", &ExportFileNames::baseName, Read::IfValue},
    {L"makeNamesUnique", &ExportFileNames::makeNamesUnique, Read::IfValue},
    {L"useRecordingFilename", &ExportFileNames::useRecordingFilename, Read::IfValue},
    {L"useRecordingFolder", &ExportFileNames::useRecordingFolder, Read::IfValue},
};

// Choices without an upper bound of their own: any number that is not negative is kept.
constexpr double NoUpperBound = std::numeric_limits<int32_t>::max();

const Field<ExportDataOptions> DataFields[] = {
    {L"nameFormat", &ExportDataOptions::nameFormat, Read::Choice, 0, NoUpperBound, 2, 2},
    {L"useLongTermContent", &ExportDataOptions::useLongTermContent, Read::IfValue},
    {L"longTermContent", &ExportDataOptions::longTermContent, Read::IfValue},
    {L"shortTermContent", &ExportDataOptions::shortTermContent, Read::IfValue},
    {L"longTermRange", &ExportDataOptions::longTermRange, Read::Choice, 0, NoUpperBound, 1, 1},
    {L"longTermTimeResolution", &ExportDataOptions::longTermTimeResolution, Read::IfValue},
    {L"visibleFrequenciesOnly", &ExportDataOptions::visibleFrequenciesOnly, Read::IfValue},
    {L"addChart", &ExportDataOptions::addChart, Read::IfValue},
    {L"chartsUseCurrentScaleRanges", &ExportDataOptions::chartsUseCurrentScaleRanges, Read::IfValue},
    {L"chartSize", &ExportDataOptions::chartSize, Read::Choice, 0, NoUpperBound, 0, 0},
    {L"saveAudio", &ExportDataOptions::saveAudio, Read::IfValue},
    {L"joinAudio", &ExportDataOptions::joinAudio, Read::IfValue},
};

const Field<ImageExportOptions> ImageFields[] = {
    {L"captureCursor", &ImageExportOptions::captureCursor, Read::IfValue},
    {L"exportVideo", &ImageExportOptions::exportVideo, Read::IfValue},
    {L"includeMenu", &ImageExportOptions::includeMenu, Read::IfValue},
    {L"sourceMode", &ImageExportOptions::sourceMode, Read::Choice, 0, 1, 0, 0},
    {L"sourceWindows", &ImageExportOptions::sourceWindows, Read::IfValue},
    {L"compressionLevel", &ImageExportOptions::compressionLevel, Read::IfValue},
};

// The attributes of the "lastRequestedSize" child element.
const Field<ImageExportOptions> ImageSizeFields[] = {
    {L"cx", &ImageExportOptions::lastRequestedWidth, Read::IfValue},
    {L"cy", &ImageExportOptions::lastRequestedHeight, Read::IfValue},
};

} // namespace ExportOptionsXml

void ExportFileNames::readFromNode(AdvXMLParser::Element* element)
{
    XmlFieldTable::readFields(element, *this, ExportOptionsXml::FileNameFields);
}

void ExportFileNames::writeToNode(AdvXMLParser::Element* element)
{
    XmlFieldTable::writeFields(element, *this, ExportOptionsXml::FileNameFields);
}

bool ExportFileNames::isValid() const
{
    const bool folderOk = useRecordingFolder || (!exportPath.isEmpty() && QFileInfo::exists(exportPath));
    const bool nameOk = useRecordingFilename || !baseName.isEmpty();
    return folderOk && nameOk;
}

QString ExportFileNames::withDefaultExtension(const QString& name) const
{
    if (defaultExtension.isEmpty())
        return name;
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty())
        return name + QLatin1Char('.') + defaultExtension;
    if (acceptedExtensions.isEmpty() || acceptedExtensions.contains(suffix, Qt::CaseInsensitive))
        return name;
    return IO::replaceSuffix(name, defaultExtension);
}

void ExportFileNames::setExportPath(const QString& folder)
{
    exportPath = QDir::toNativeSeparators(folder);
}

QString ExportFileNames::baseNameFor(const ExportContext& context) const
{
    return QFileInfo(useRecordingFilename ? context.recordingName : baseName).completeBaseName();
}

QString ExportFileNames::folderFor(const ExportContext& context) const
{
    const QString folder = useRecordingFolder ? context.recordingFolder : exportPath;
    if (folder.isEmpty())
        return folder;
    return ExportOptionsDetail::withFolderSeparator(IO::absoluteNativePath(folder));
}

QString ExportFileNames::fileNameFor(const ExportContext& context) const
{
    if (!useRecordingFilename)
        return typedFileName();
    if (defaultExtension.isEmpty())
        return context.recordingName;
    return context.recordingName + QLatin1Char('.') + defaultExtension;
}

QString ExportFileNames::filePathFor(const ExportContext& context) const
{
    return folderFor(context) + fileNameFor(context);
}

bool ExportFileNames::prepareFolderFor(const ExportContext& context) const
{
    return IO::makeParentFolder(filePathFor(context), true);
}

namespace Options {

// ---- ExportDataContext

ExportDataOptions::ExportDataContext::ExportDataContext(const QString& path, const QString& fallbackFolder,
                                                        int32_t start, int32_t end, int32_t rate)
    : ExportContext(path, fallbackFolder), rangeStart(start), rangeEnd(end), samplingRate(rate)
{
    if (rate > 0) {
        startSeconds = start * (1.0 / rate);
        endSeconds = end * (1.0 / rate);
    }
}

// ---- ExportDataOptions

ExportDataOptions::ExportDataOptions()
{
    exportPath = QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    baseName = QStringLiteral("dataExport");
}

void ExportDataOptions::setNameFormat(int format)
{
    if (format >= 0 && format <= 2)
        nameFormat = format;
}

bool ExportDataOptions::isValid() const
{
    return (longTermContent != 0 || shortTermContent != 0) && ExportFileNames::isValid();
}

QString ExportDataOptions::timeRangeNamePart(int rangeStart, int rangeEnd, int samplingRate) const
{
    if (longTermRange == 2)
        return QString();
    const int start = std::max(rangeStart, 0);
    const int end = std::max(rangeEnd, 0);
    const double rate = samplingRate > 0 ? double(samplingRate) : 1.0;
    const long middle = std::lround(rangeStart + (double(rangeEnd) - double(rangeStart)) * 0.5);
    switch (nameFormat) {
    case 0:
        return QStringLiteral("_1");
    case 1:
        if (useLongTermContent)
            return QStringLiteral("-%1-%2").arg(start).arg(end);
        return QStringLiteral("-%1").arg(middle);
    case 2: {
        ScopedCLocale cLocale;
        FrameNumberFormatter formatter(end / rate, true, false);
        if (useLongTermContent)
            return QStringLiteral("-%1-%2")
                .arg(ExportOptionsDetail::secondsText(formatter, start / rate),
                     ExportOptionsDetail::secondsText(formatter, end / rate));
        return QStringLiteral("-%1").arg(ExportOptionsDetail::secondsText(formatter, middle / rate));
    }
    default:
        return QString();
    }
}

void ExportDataOptions::outputFileNames(const ExportDataContext& context, QString& spreadsheetPath,
                                        QString& audioPath) const
{
    const QString folder = folderFor(context);
    if (!folder.isEmpty())
        IO::makePath(folder); // a failure shows when the workbook's folder is made for writing
    const QString timePart = timeRangeNamePart(context.rangeStart, context.rangeEnd, context.samplingRate);
    const QString path = folder + baseNameFor(context) + timePart + QStringLiteral(".xlsx");
    // A running number is counted up in place; any other name keeps its time part whole and gets
    // a counter appended, so an existing take1.wav-1.500-4.250.xlsx never turns into "4._251".
    if (!timePart.isEmpty() && nameFormat == 0)
        spreadsheetPath = IO::uniqueFileName(path);
    else
        spreadsheetPath = ExportOptionsDetail::appendCounterUnique(path);
    audioPath = saveAudio ? IO::replaceSuffix(spreadsheetPath, QStringLiteral("wav")) : QString();
}

QString ExportDataOptions::shortTermContentName(int32_t bit)
{
    static const char* const names[] = {
        "Nothing", "Spectrum", "Long-Term Average Spectrum", "Pitch", "Spectral Peaks", "Filter Curve",
        "Checked Marker Avg. Spectra", "EGG", "DEGG", "Harmonics", "Statistics Result", "Marker List",
        "Smoothed Spectra"};
    int index = 0;
    if (bit > 0) {
        index = 1;
        for (uint32_t b = uint32_t(bit); b > 1; b >>= 1)
            ++index;
    }
    if (index < 0 || index >= int(sizeof(names) / sizeof(names[0])))
        return QString();
    return QCoreApplication::translate("ExportDataDialog", names[index]);
}

void ExportDataOptions::readFromNode(AdvXMLParser::Element* element)
{
    ExportFileNames::readFromNode(element);
    XmlFieldTable::readFields(element, *this, ExportOptionsXml::DataFields);
}

void ExportDataOptions::writeToNode(AdvXMLParser::Element* element)
{
    ExportFileNames::writeToNode(element);
    XmlFieldTable::writeFields(element, *this, ExportOptionsXml::DataFields);
}

// ---- ImageExportOptions

ImageExportOptions::ImageExportOptions()
{
    exportPath = QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    baseName = QStringLiteral("screenshot");
    defaultExtension = QStringLiteral("png");
    acceptedExtensions = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp")};
}

void ImageExportOptions::readFromNode(AdvXMLParser::Element* element)
{
    ExportFileNames::readFromNode(element);
    XmlFieldTable::readFields(element, *this, ExportOptionsXml::ImageFields);
    AdvXMLParser::Element* size = element->findChildElement(L"lastRequestedSize");
    if (size && !size->isNull())
        XmlFieldTable::readFields(size, *this, ExportOptionsXml::ImageSizeFields);
}

void ImageExportOptions::writeToNode(AdvXMLParser::Element* element)
{
    ExportFileNames::writeToNode(element);
    XmlFieldTable::writeFields(element, *this, ExportOptionsXml::ImageFields);
    XmlFieldTable::writeFields(element->getOrAddElement(L"lastRequestedSize"), *this, ExportOptionsXml::ImageSizeFields);
}

} // namespace Options
