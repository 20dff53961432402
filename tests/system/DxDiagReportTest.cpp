// The diagnostics report: the reducer's sections on canned reports, failures that leave no
// temporary file behind, and the report this program makes of a machine from fixture files.
#include "FakeMachine.h"

#include "foundation/IO.h"
#include "foundation/Log.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"
#include "machine/DxDiagReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <gtest/gtest.h>

#include <memory>

namespace DxDiagReportTestDetail {

// Writes the canned report and notes the raw file's path.
DxDiagSource cannedSource(const QByteArray& xml, QString* rawPath = nullptr)
{
    // The bytes are captured by value, so the source can be run after the arguments are gone and
    // more than once. The path pointer is only borrowed: the caller's string has to outlive the
    // source.
    return [xml, rawPath](const QString& path) {
        if (rawPath)
            *rawPath = path;
        QFile file(path);
        // Success means that every byte was accepted. An empty report also succeeds, since 0 bytes
        // written equals a size of 0. The file is closed when the lambda returns, so the content
        // is on disk before the report is read.
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(xml) == xml.size();
    };
}

QString report(const DxDiagSource& source)
{
    QString text;
    QTextStream stream(&text);
    writeDxDiagReport(stream, source);
    stream.flush();
    return text;
}

// The files of the run whose raw report had this path: the raw report and the reduced one named
// after it. Other tests may use the temporary folder at the same time.
QStringList filesOfRun(const QString& rawPath)
{
    // An empty path means that the source was never called. The filter below would then shrink to
    // a bare "*" and match unrelated files.
    EXPECT_FALSE(rawPath.isEmpty());
    const QFileInfo raw(rawPath);
    // The trailing star finds the raw file itself and every file whose name continues the raw one.
    return raw.dir().entryList({raw.fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
}

// The names of the element's child elements, in order.
QStringList childNames(const AdvXMLParser::Element* element)
{
    QStringList names;
    for (const auto& child : element->getChildren()) {
        // The line breaks and indentation between elements can be text nodes; they are skipped so
        // that the lists hold element names alone.
        if (child->isNodeType(AdvXMLParser::ElementNode))
            names << QString::fromStdWString(child->getName());
    }
    return names;
}

// The reduced report behind "dxdiag result: ", parsed.
std::unique_ptr<AdvXMLParser::Document> parsedResult(const QString& text)
{
    const QString prefix = QStringLiteral("dxdiag result: ");
    // A function that returns a value cannot use the ASSERT macros, so a wrong prefix is recorded
    // as a failure and parsing goes on regardless.
    EXPECT_TRUE(text.startsWith(prefix)) << text.toStdString();
    AdvXMLParser::Parser parser;
    return parser.parse(text.mid(prefix.size()).toStdWString());
}

// Each part exercises one rule of the reducer: three sections to keep among three to drop, a
// nested DxDiag with one child of each sort, two DXVA elements between ordinary ones, an attribute
// and an escaped ampersand.
const char* const canned =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<DxDiag>\n"
    "  <DxDiagNotes><DisplayTab>No problems found.</DisplayTab></DxDiagNotes>\n"
    "  <SystemInformation>\n"
    "    <OperatingSystem>Debian &amp; friends</OperatingSystem>\n"
    "    <DxDiag><SystemInformation>inner</SystemInformation><DxDiagNotes>gone</DxDiagNotes></DxDiag>\n"
    "  </SystemInformation>\n"
    "  <DirectInput><DirectInputDevices/></DirectInput>\n"
    "  <DisplayDevices>\n"
    "    <DisplayDevice>\n"
    "      <CardName>card0</CardName>\n"
    "      <DXVADeinterlaceCaps><DXVA>x</DXVA></DXVADeinterlaceCaps>\n"
    "      <DriverName kind=\"kernel\">i915</DriverName>\n"
    "      <DXVA2Modes>y</DXVA2Modes>\n"
    "    </DisplayDevice>\n"
    "  </DisplayDevices>\n"
    "  <DirectSound><SoundDevices><SoundDevice><Description>PCH</Description></SoundDevice></SoundDevices></DirectSound>\n"
    "  <LogicalDisks/>\n"
    "</DxDiag>\n";

} // namespace DxDiagReportTestDetail

namespace DxdDetail = DxDiagReportTestDetail;

TEST(DxDiagReport, TheReducerKeepsTheThreeSectionsInSourceOrderWithoutAccelerationTables)
{
    QString raw;
    int filesDuringRun = 0;
    const DxDiagSource canned = DxdDetail::cannedSource(DxdDetail::canned, &raw);
    // The wrapper counts the files before it lets the canned source write. Finding two at that
    // point shows that the raw and the reduced file both exist before the source is called.
    const QString text = DxdDetail::report([&](const QString& path) {
        filesDuringRun = int(DxdDetail::filesOfRun(path).size());
        return canned(path);
    });
    EXPECT_EQ(filesDuringRun, 2) << "the raw and the reduced report";
    // The path noted during the run is looked up again after the report has returned, when neither
    // file may be left.
    EXPECT_EQ(DxdDetail::filesOfRun(raw), QStringList()) << "both temporary files are removed";

    const auto document = DxdDetail::parsedResult(text);
    AdvXMLParser::Element* root = document->getRootElement();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getName(), L"DxDiag");
    EXPECT_EQ(DxdDetail::childNames(root),
              (QStringList{QStringLiteral("SystemInformation"), QStringLiteral("DisplayDevices"), QStringLiteral("DirectSound")}));
    AdvXMLParser::Element* system = root->findChildElement(L"SystemInformation");
    // The ampersand is escaped in the source, has to be written escaped into the reduced report,
    // and is decoded again by the parser here. A missing escape would break the parse; a double
    // one would show up as "&amp;".
    EXPECT_EQ(system->findChildElement(L"OperatingSystem")->getValue(), L"Debian & friends");
    // A "DxDiag" deeper down filters its own children the same way.
    EXPECT_EQ(DxdDetail::childNames(system->findChildElement(L"DxDiag")), QStringList{QStringLiteral("SystemInformation")});
    AdvXMLParser::Element* display = root->findChildElement(L"DisplayDevices")->findChildElement(L"DisplayDevice");
    // Both elements whose names begin with DXVA are gone together with their content, while the
    // siblings around them keep their order.
    EXPECT_EQ(DxdDetail::childNames(display), (QStringList{QStringLiteral("CardName"), QStringLiteral("DriverName")}));
    EXPECT_EQ(display->findChildElement(L"DriverName")->findAttribute(L"kind")->getValue(), L"kernel");
    EXPECT_EQ(root->findChildElement(L"DirectSound")->findChildElement(L"SoundDevices")->findChildElement(L"SoundDevice")
                  ->findChildElement(L"Description")->getValue(),
              L"PCH");
}

TEST(DxDiagReport, AReportThatFailsIsLoggedAsNotRunAndLeavesNoTemporaryFile)
{
    Logger& log = Logger::instance();
    const int savedLevel = log.level();
    // The background run is checked through the log's last entry, so the level has to let messages
    // in. The old level is restored at the end.
    log.setLevel(LogMessage);
    QString raw;
    // The three cases fail at different stages: content that does not parse, a source that
    // succeeds but leaves an empty file, and a source that reports failure itself. All of them
    // note their path in the same string, so it names the files of the latest run.
    const std::pair<const char*, DxDiagSource> cases[] = {
        {"malformed", DxdDetail::cannedSource("<DxDiag><SystemInformation><Broken></DxDiag>", &raw)},
        {"empty", DxdDetail::cannedSource("", &raw)},
        {"not written",
         [&raw](const QString& path) {
             raw = path;
             return false;
         }},
    };
    for (const auto& [name, source] : cases) {
        EXPECT_EQ(DxdDetail::report(source), QStringLiteral("dxdiag failed to run")) << name;
        EXPECT_EQ(DxdDetail::filesOfRun(raw), QStringList()) << name;
        // The background run writes its own entry.
        runDxDiagInBackground(source);
        // The entry is read straight after the call with no waiting, so it has to be in the log by
        // the time the call returns.
        EXPECT_EQ(log.lastText(), L"dxdiag failed to run") << name;
        // The background run called the source again and so replaced the noted path; this looks at
        // that run's files, not those checked above.
        EXPECT_EQ(DxdDetail::filesOfRun(raw), QStringList()) << name;
    }
    log.setLevel(savedLevel);
}

TEST(DxDiagReport, TheMachinesReportDescribesSystemDisplaysAndSoundCards)
{
    FakeMachine machine;
    FakeMachine::describeTypical(machine);
    // The machine's own report passes through the same writer as the canned ones, so it has to use
    // the section names that the reducer keeps.
    const QString text = DxdDetail::report(machineDxDiagSource(machine.files()));
    const auto document = DxdDetail::parsedResult(text);
    AdvXMLParser::Element* root = document->getRootElement();
    ASSERT_TRUE(root);
    EXPECT_EQ(DxdDetail::childNames(root),
              (QStringList{QStringLiteral("SystemInformation"), QStringLiteral("DisplayDevices"), QStringLiteral("DirectSound")}));

    AdvXMLParser::Element* system = root->findChildElement(L"SystemInformation");
    EXPECT_EQ(system->findChildElement(L"OperatingSystem")->getValue(), L"Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(system->findChildElement(L"OSCodename")->getValue(), L"bookworm");
    // The fixture's 1048576 kB divided by 1024 gives 1024.0 MB.
    EXPECT_EQ(system->findChildElement(L"Memory")->getValue(), L"1024.0 MB");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // what follows the slash is not compared. The blanks around the model name in the fixture have
    // to be trimmed for it to match.
    EXPECT_EQ(system->findChildElement(L"Processor")->getValue().rfind(L"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz / ", 0), 0u);

    // The card, not its connector; then the OpenGL driver's strings.
    AdvXMLParser::Element* displays = root->findChildElement(L"DisplayDevices");
    // The fixture's graphics folder also holds a connector and a version file. Neither may become
    // a display device, so one card and the OpenGL element remain.
    EXPECT_EQ(DxdDetail::childNames(displays), (QStringList{QStringLiteral("DisplayDevice"), QStringLiteral("OpenGL")}));
    AdvXMLParser::Element* card = displays->findChildElement(L"DisplayDevice");
    EXPECT_EQ(card->findChildElement(L"CardName")->getValue(), L"card0");
    EXPECT_EQ(card->findChildElement(L"VendorID")->getValue(), L"0x8086");
    EXPECT_EQ(card->findChildElement(L"DeviceID")->getValue(), L"0x3e92");
    // The driver has no file with its name in it: i915 is the last part of the path that the
    // card's driver link points to.
    EXPECT_EQ(card->findChildElement(L"DriverName")->getValue(), L"i915");
    AdvXMLParser::Element* openGL = displays->findChildElement(L"OpenGL");
    EXPECT_EQ(DxdDetail::childNames(openGL),
              (QStringList{QStringLiteral("Vendor"), QStringLiteral("Renderer"), QStringLiteral("Version")}));
    EXPECT_NE(openGL->findChildElement(L"Renderer")->getValue(), L"Unknown") << "the GUI thread reads them from a context";

    AdvXMLParser::Element* sound = root->findChildElement(L"DirectSound")->findChildElement(L"SoundDevices");
    // The second card is fetched by index below, which would yield nothing to dereference if the
    // list were shorter.
    ASSERT_EQ(DxdDetail::childNames(sound).size(), 2);
    // The index counts from zero among the elements of that name, so 1 is the second card.
    AdvXMLParser::Element* usb = sound->findChildElement(L"SoundDevice", 1);
    EXPECT_EQ(usb->findChildElement(L"Index")->getValue(), L"1");
    // In the fixture the id is padded with blanks inside its brackets; the report gives it without
    // them.
    EXPECT_EQ(usb->findChildElement(L"Id")->getValue(), L"Device");
    // The fixture line reads "USB-Audio - USB Audio Device". The split is at the hyphen with
    // blanks around it, so the hyphen within the driver's name stays.
    EXPECT_EQ(usb->findChildElement(L"Driver")->getValue(), L"USB-Audio");
    EXPECT_EQ(usb->findChildElement(L"Description")->getValue(), L"USB Audio Device");
    EXPECT_EQ(usb->findChildElement(L"LongName")->getValue(), L"C-Media USB Audio Device at usb-0000:00:14.0-2, full speed");
}

TEST(DxDiagReport, AMachineWithoutItsFilesStillGivesAReport)
{
    FakeMachine empty;
    const QString text = DxdDetail::report(machineDxDiagSource(empty.files()));
    const auto document = DxdDetail::parsedResult(text);
    AdvXMLParser::Element* root = document->getRootElement();
    ASSERT_TRUE(root);
    // A value that cannot be read becomes a placeholder, so the element is still there to be
    // looked up.
    EXPECT_EQ(root->findChildElement(L"SystemInformation")->findChildElement(L"Memory")->getValue(), L"Unknown");
    // The chain dereferences both elements, so the sound section and its device list have to be
    // written even when there is no card to put in them.
    EXPECT_TRUE(DxdDetail::childNames(root->findChildElement(L"DirectSound")->findChildElement(L"SoundDevices")).isEmpty());
}
