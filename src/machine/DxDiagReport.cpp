/*
 * Builds a machine description as XML, reduces it and puts the result into a stream or the log. A
 * source callback writes the raw document to one temporary file; DxDiagLoader converts that into a
 * second file, whose text goes to the caller's stream. The default source fills the document from
 * SystemFiles and the display probe. A source that returns false, a blank raw file or a standard
 * exception during conversion ends in the fixed failure text.
 */
#include "machine/DxDiagReport.h"

#include "foundation/IO.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "machine/DisplayProbe.h"
#include "machine/SystemInfoLog.h"

#include <QSysInfo>
#include <QTextStream>

#include <exception>
#include <map>
#include <set>
#include <string>

using AdvXMLParser::Element;

namespace DxDiagDetail {

// The first set is an allow list for children of the root. The map is a deny list keyed by the
// direct parent's name. Elements that neither rule covers go on to the base converter.
struct SectionRules
{
    std::set<std::wstring> keptBelowRoot;
    std::map<std::wstring, std::set<std::wstring>> droppedBelow;
};

const SectionRules& sectionRules()
{
    // Built on first use and then only read; the language makes this initialisation safe when two
    // threads arrive together.
    static const SectionRules rules{
        {L"SystemInformation", L"DisplayDevices", L"DirectSound"},
        {{L"DisplayDevice", {L"DXVADeinterlaceCaps", L"DXVA2Modes"}}},
    };
    return rules;
}

// Removes both files however the run ends. The reduced report is named after the raw one, so
// that the pair is recognisable in the temporary folder.
struct TemporaryFiles
{
    // The order of these two members matters: reduced is initialised from raw, so raw must be
    // declared first. An empty raw name leaves reduced empty too.
    QString raw = IO::tempFileNameQ();
    QString reduced = raw.isEmpty() ? QString() : IO::tempFileName(raw + QStringLiteral("-reduced-XXXXXX"));
    ~TemporaryFiles()
    {
        for (const QString& path : {raw, reduced}) {
            // An empty path means that there is no file to remove. Each path is checked on its
            // own, so raw is still deleted when no name could be had for reduced.
            if (!path.isEmpty())
                IO::removeFile(path);
        }
    }
};

void addField(Element* parent, const wchar_t* name, const QString& value)
{
    parent->addElement(name)->addText(value.toStdWString());
}

QString orUnknown(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("Unknown") : text;
}

void addSystemInformation(Element* root, const SystemFiles& files)
{
    Element* section = root->addElement(L"SystemInformation");
    const std::map<QString, QString> release = files.osRelease();
    const std::pair<const char*, const wchar_t*> releaseFields[] = {
        {"PRETTY_NAME", L"OperatingSystem"}, {"NAME", L"OSName"},       {"VERSION_ID", L"OSVersion"},
        {"VERSION_CODENAME", L"OSCodename"}, {"BUILD_ID", L"OSBuild"},
    };
    for (const auto& [key, element] : releaseFields) {
        const auto found = release.find(QString::fromLatin1(key));
        // A key that os-release lacks leaves its element out, whereas a missing memory value below
        // is written as "Unknown".
        if (found != release.end())
            addField(section, element, found->second);
    }
    addField(section, L"Kernel", QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion());
    addField(section, L"Processor", QString::fromStdWString(SystemInfo::cpuName(nullptr, false, files)));
    const std::map<QString, std::uint64_t> memory = files.memInfo();
    const std::pair<const char*, const wchar_t*> memoryFields[] = {
        {"MemTotal", L"Memory"}, {"MemAvailable", L"AvailableMemory"}, {"SwapTotal", L"PageFile"}};
    for (const auto& [key, element] : memoryFields) {
        const auto found = memory.find(QString::fromLatin1(key));
        addField(section, element,
                 found != memory.end() ? QString::fromStdWString(formatByteSize(found->second)) : QStringLiteral("Unknown"));
    }
}

void addDisplayDevices(Element* root, const SystemFiles& files)
{
    Element* section = root->addElement(L"DisplayDevices");
    for (const SystemFiles::DrmCard& card : files.drmCards()) {
        Element* device = section->addElement(L"DisplayDevice");
        addField(device, L"CardName", card.name);
        addField(device, L"VendorID", orUnknown(card.vendor));
        addField(device, L"DeviceID", orUnknown(card.device));
        addField(device, L"DriverName", orUnknown(card.driver));
    }
    // The driver's strings come from the context the program describes in the log; on the GUI
    // thread, before any view has described one, from a context of its own. Without a display
    // probe they are unknown.
    DisplayProbe* probe = displayProbe();
    const SystemInfo::OpenGLIdentity gl = probe ? probe->openGLIdentity() : SystemInfo::OpenGLIdentity();
    // Added once after the loop over the cards, so the section has its OpenGL element even when no
    // card was listed.
    Element* openGL = section->addElement(L"OpenGL");
    addField(openGL, L"Vendor", orUnknown(gl.vendor));
    addField(openGL, L"Renderer", orUnknown(gl.renderer));
    addField(openGL, L"Version", orUnknown(gl.version));
}

void addSound(Element* root, const SystemFiles& files)
{
    Element* devices = root->addElement(L"DirectSound")->addElement(L"SoundDevices");
    for (const SystemFiles::SoundCard& card : files.soundCards()) {
        Element* device = devices->addElement(L"SoundDevice");
        addField(device, L"Index", QString::number(card.index));
        addField(device, L"Id", card.id);
        addField(device, L"Driver", card.driver);
        addField(device, L"Description", card.name);
        // The long name is optional: an empty one adds no element, while the other fields are
        // written as they come.
        if (!card.longName.isEmpty())
            addField(device, L"LongName", card.longName);
    }
}

} // namespace DxDiagDetail

DxDiagLoader::~DxDiagLoader() = default;

// Decides by the element's own name and that of its direct parent; nullptr leaves the element out.
// For example, DisplayDevices below DxDiag passes both tests, DXVA2Modes below DisplayDevice gives
// nullptr, and DXVA2Modes below OpenGL would pass because the deny list has no entry for that
// parent.
Element* DxDiagLoader::createOutputElement(Element* source, Element* parent)
{
    const DxDiagDetail::SectionRules& rules = DxDiagDetail::sectionRules();
    const std::wstring& parentName = parent->getName();
    const std::wstring& name = source->getName();
    if (parentName == L"DxDiag" && rules.keptBelowRoot.count(name) == 0)
        return nullptr;
    const auto dropped = rules.droppedBelow.find(parentName);
    if (dropped != rules.droppedBelow.end() && dropped->second.count(name) != 0)
        return nullptr;
    return XMLConverter::createOutputElement(source, parent);
}

DxDiagSource machineDxDiagSource(const SystemFiles& files)
{
    // The lambda holds its own copy of files, since it can be called after the argument, often a
    // default temporary, is gone.
    return [files](const QString& rawPath) {
        AdvXMLParser::Document document(L"DxDiag");
        Element* root = document.getRootElement();
        DxDiagDetail::addSystemInformation(root, files);
        DxDiagDetail::addDisplayDevices(root, files);
        DxDiagDetail::addSound(root, files);
        try {
            IO::writeUtf8File(rawPath.toStdWString(), AdvXMLParser::writeToString(document));
        } catch (const std::exception& error) {
            logPrintf(LogError, "dxdiag report could not be written: %s", error.what());
            // The caller takes false as a failed run and does not read the raw file.
            return false;
        }
        return true;
    };
}

void writeDxDiagReport(QTextStream& stream)
{
    writeDxDiagReport(stream, machineDxDiagSource());
}

void writeDxDiagReport(QTextStream& stream, const DxDiagSource& source)
{
    const DxDiagDetail::TemporaryFiles files;
    QString raw;
    QString reduced;
    bool succeeded = false;
    // The order of the tests matters: the source runs only when both temporary names exist, and
    // the file is read only after the source reports success. A report of nothing but white space
    // counts as failed.
    if (!files.raw.isEmpty() && !files.reduced.isEmpty() && source(files.raw) && IO::readTextFile(files.raw, raw) &&
        !raw.trimmed().isEmpty()) {
        // A report that does not parse is a failed run, not an error that escapes start-up.
        try {
            DxDiagLoader loader;
            loader.convertFile(files.raw.toStdWString(), files.reduced.toStdWString());
            IO::readTextFile(files.reduced, reduced);
            // Set last, so that an exception from the conversion leaves it false and the failure
            // text is written.
            succeeded = true;
        } catch (const std::exception& error) {
            logPrintf(LogError, "dxdiag report could not be reduced: %s", error.what());
        }
    }
    if (succeeded)
        stream << "dxdiag result: " << reduced;
    else
        stream << "dxdiag failed to run";
}

void runDxDiagInBackground()
{
    runDxDiagInBackground(machineDxDiagSource());
}

void runDxDiagInBackground(const DxDiagSource& source)
{
    // The report is collected in a string first, so that it reaches the log in a single call.
    QString text;
    QTextStream stream(&text, QIODevice::ReadWrite);
    writeDxDiagReport(stream, source);
    stream.flush();
    logMessage(text.toUtf8().constData());
}
