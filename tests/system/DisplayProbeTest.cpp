// The display in the system log, the start-up report and the diagnostics: what the installed
// probe describes, word for word; the desktop's probe against Qt's screens; and plain words when
// no probe is installed.
#include "FakeMachine.h"
#include "LogCapture.h"

#include "foundation/Log.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"
#include "machine/DisplayProbe.h"
#include "machine/DxDiagReport.h"
#include "machine/SystemInfoLog.h"
#include "machine/SystemInfoReport.h"
#include "machine/display/DesktopDisplayProbe.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

namespace DisplayProbeTestDetail {

// Installs a probe (or none) for one test and puts the one before it back.
class InstalledProbe
{
public:
    // The member initialiser reads the probe in force before the body replaces it; the other way
    // round the destructor would put the test's own probe back. The pointer is not owned, so the
    // probe has to live at least as long as this object.
    explicit InstalledProbe(DisplayProbe* probe) : saved(displayProbe()) { setDisplayProbe(probe); }
    ~InstalledProbe() { setDisplayProbe(saved); }
    InstalledProbe(const InstalledProbe&) = delete;
    InstalledProbe& operator=(const InstalledProbe&) = delete;

private:
    DisplayProbe* saved;
};

// Two screens side by side with the driver's strings of a described context.
class TwoScreens final : public DisplayProbe
{
public:
    std::optional<std::vector<ScreenDescription>> screens() override
    {
        // The figures are chosen to come out even: 304.8 by 228.6 mm is 12 by 9 inches, which
        // gives a diagonal of 15 inches, and 1280x960 at a ratio of 1.5 is 1920x1440 pixels.
        ScreenDescription left;
        left.name = QStringLiteral("DP-1");
        left.devicePixelRatio = 1.5;
        left.logicalDotsPerInchX = 96;
        left.logicalDotsPerInchY = 96;
        left.physicalDotsPerInchX = 160;
        left.physicalDotsPerInchY = 160;
        left.physicalSize = QSizeF(304.8, 228.6);
        left.virtualSize = QSize(3200, 1080);
        left.availableSize = QSize(1280, 930);
        left.size = QSize(1280, 960);
        left.geometry = QRect(0, 0, 1280, 960);
        left.refreshRate = 59.95;
        left.depth = 24;
        // The right screen begins as a copy, so what is not set again below stays equal on both:
        // the dots per inch, the physical size, the virtual size and the available size. The
        // expected report repeats those lines for the second screen.
        ScreenDescription right = left;
        right.name = QStringLiteral("HDMI-2");
        right.devicePixelRatio = 1;
        right.size = QSize(1920, 1080);
        right.geometry = QRect(1280, 0, 1920, 1080);
        right.refreshRate = 60;
        right.depth = 32;
        return std::vector<ScreenDescription>{left, right};
    }
    bool logOpenGLInfoOnce() override
    {
        // A second call writes nothing and returns false, so the block reaches the log at most
        // once for each probe object.
        if (logged)
            return false;
        logged = true;
        logMessage("*** Context information ***\nVendor: Two Screens Inc.");
        return true;
    }
    SystemInfo::OpenGLIdentity openGLIdentity() override
    {
        return {QStringLiteral("Two Screens Inc."), QStringLiteral("TS 2"), QStringLiteral("3.3")};
    }
    bool logged = false;
};

QString screensText()
{
    QString text;
    QTextStream stream(&text);
    SystemInfoReport().writeScreens(stream);
    stream.flush();
    return text;
}

// Restores the process-wide switch after a test.
struct DiagnosticsInBlock
{
    // The old value is taken before the body overwrites the global. The destructor restores it
    // even when a failed assertion leaves the test early.
    explicit DiagnosticsInBlock(bool on) : saved(includeDxDiagInReport) { includeDxDiagInReport = on; }
    ~DiagnosticsInBlock() { includeDxDiagInReport = saved; }
    bool saved;
};

// The OpenGL vendor of the machine's diagnostics report.
QString openGLVendorOfDiagnostics(const FakeMachine& machine)
{
    QString text;
    QTextStream stream(&text);
    writeDxDiagReport(stream, machineDxDiagSource(machine.files()));
    stream.flush();
    const QString prefix = QStringLiteral("dxdiag result: ");
    // Text without the prefix holds no report to parse. It is returned whole, so the comparison
    // that fails in the test prints what was written in place of a vendor.
    if (!text.startsWith(prefix))
        return text;
    AdvXMLParser::Parser parser;
    const auto document = parser.parse(text.mid(prefix.size()).toStdWString());
    // Each lookup runs only if the one before it found something, so a missing level ends as a
    // null vendor and the whole text is returned. The elements are plain pointers reached through
    // the document, which therefore stays in scope until the value has been copied into a QString.
    AdvXMLParser::Element* root = document ? document->getRootElement() : nullptr;
    AdvXMLParser::Element* displays = root ? root->findChildElement(L"DisplayDevices") : nullptr;
    AdvXMLParser::Element* openGL = displays ? displays->findChildElement(L"OpenGL") : nullptr;
    AdvXMLParser::Element* vendor = openGL ? openGL->findChildElement(L"Vendor") : nullptr;
    return vendor ? QString::fromStdWString(vendor->getValue()) : text;
}

} // namespace DisplayProbeTestDetail

namespace DptDetail = DisplayProbeTestDetail;

TEST(DisplayProbe, TheLogAndTheReportWriteWhatTheProbeDescribes)
{
    DptDetail::TwoScreens probe;
    // Declared after the probe and so destroyed before it: the global pointer is put back while
    // the probe still exists.
    DptDetail::InstalledProbe installed(&probe);
    // The short description gives pixels, size times ratio: 1280x960 at 1.5 becomes 1920x1440,
    // while the second screen at ratio 1 keeps 1920x1080.
    EXPECT_EQ(QString::fromStdWString(SystemInfo::displayDescription()),
              QStringLiteral("DP-1 1920x1440 @ 59.95 Hz, 24 bit, ratio 1.5; HDMI-2 1920x1080 @ 60 Hz, 32 bit, ratio 1"));
    // The physical resolution here agrees with physical size times physical dots per inch, not
    // with size times ratio: 12 in * 160 = 1920 and 9 in * 160 = 1440, on both screens, although
    // the second one is 1920x1080. The geometry ends on the last pixel inside the rectangle, as
    // QRect counts it: 1280 + 1920 - 1 = 3199.
    EXPECT_EQ(DptDetail::screensText(),
              QStringLiteral("\nEnumerating Screens:\n"
                             "Screen 1: DP-1\n"
                             "devicePixelRatio  :  1.5\n"
                             "logicalDotsPerInch:  96*96\n"
                             "physicalDotsPerInch: 160*160\n"
                             "physicalSize:        304.8*228.6mm  Diagonal: 15in\n"
                             "logicalSize:         3200*1080\n"
                             "availableSize:       1280*930\n"
                             "logical resolution:  1280*960\n"
                             "physical resolution: 1920*1440\n"
                             "refresh rate:        59.95\n"
                             "geometry:            0,0,1279,959\n"
                             "\n"
                             "Screen 2: HDMI-2\n"
                             "devicePixelRatio  :  1\n"
                             "logicalDotsPerInch:  96*96\n"
                             "physicalDotsPerInch: 160*160\n"
                             "physicalSize:        304.8*228.6mm  Diagonal: 15in\n"
                             "logicalSize:         3200*1080\n"
                             "availableSize:       1280*930\n"
                             "logical resolution:  1920*1080\n"
                             "physical resolution: 1920*1440\n"
                             "refresh rate:        60\n"
                             "geometry:            1280,0,3199,1079\n"
                             "\n"
                             "\n"));
    FakeMachine machine;
    FakeMachine::describeTypical(machine);
    // The fixture files describe an Intel card, yet the vendor expected here is the probe's: the
    // OpenGL strings do not come from the machine's files.
    EXPECT_EQ(DptDetail::openGLVendorOfDiagnostics(machine), QStringLiteral("Two Screens Inc."));

    // Once the window is up the probe logs the context block, once.
    LogCapture log;
    DptDetail::DiagnosticsInBlock inBlock(true);
    // Only the last log entry can be read back, so the context block has to be the final thing
    // this call writes.
    SystemInfoReport().runLaterDiagnostics();
    EXPECT_EQ(log.last(), QStringLiteral("*** Context information ***\nVendor: Two Screens Inc."));
    EXPECT_TRUE(probe.logged);
}

TEST(DisplayProbe, TheDesktopProbeDescribesQtsScreens)
{
    DptDetail::InstalledProbe installed(&desktopDisplayProbe());
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The first screen is indexed further down, so the test has to stop here when Qt reports none.
    ASSERT_FALSE(screens.isEmpty());
    QStringList expected;
    for (QScreen* screen : screens) {
        // QSize times a factor rounds width and height to whole pixels, so the probe's description
        // has to round the same way for fractional ratios.
        const QSize pixels = screen->size() * screen->devicePixelRatio();
        expected << QStringLiteral("%1 %2x%3 @ %4 Hz, %5 bit, ratio %6")
                        .arg(screen->name())
                        .arg(pixels.width())
                        .arg(pixels.height())
                        .arg(screen->refreshRate())
                        .arg(screen->depth())
                        .arg(screen->devicePixelRatio());
    }
    EXPECT_EQ(QString::fromStdWString(SystemInfo::displayDescription()), expected.join(QStringLiteral("; ")));
    const QString text = DptDetail::screensText();
    // The line break after the name makes the whole name count; without it a longer name with the
    // same beginning would pass too.
    EXPECT_TRUE(text.startsWith(QStringLiteral("\nEnumerating Screens:\nScreen 1: ") + screens[0]->name() + QLatin1Char('\n')))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nlogicalDotsPerInch:  %1*%2\n")
                                  .arg(screens[0]->logicalDotsPerInchX())
                                  .arg(screens[0]->logicalDotsPerInchY())))
        << text.toStdString();
}

TEST(DisplayProbe, WithoutAProbeTheDisplayIsSaidNotToBeDescribed)
{
    // Null is a valid state that means no probe, and the callers below have to cope with it.
    DptDetail::InstalledProbe none(nullptr);
    EXPECT_EQ(QString::fromStdWString(SystemInfo::displayDescription()), QStringLiteral("not described (no display probe)"));
    EXPECT_EQ(DptDetail::screensText(), QStringLiteral("\nEnumerating Screens:\nnot described (no display probe)\n\n"));

    FakeMachine machine;
    FakeMachine::describeTypical(machine);
    LogCapture log;
    SystemInfo::logSystemInfo(nullptr, machine.files());
    // Both lines are matched as one string, which also checks their order. The bits per pixel are
    // still written as 32 when no probe describes the display.
    EXPECT_TRUE(log.last().contains(QStringLiteral("\nDisplay: not described (no display probe)\nScreen bits per pixel: 32\n")))
        << log.last().toStdString();
    DptDetail::DiagnosticsInBlock inBlock(true);
    SystemInfoReport().runLaterDiagnostics();
    // The later diagnostics write an entry that says what is missing instead of staying silent.
    EXPECT_EQ(log.last(), QStringLiteral("OpenGL context not described (no display probe)"));
    // The OpenGL element is written even without a probe, with a placeholder as its vendor. Were
    // it left out, the helper would return the whole text and the comparison would fail.
    EXPECT_EQ(DptDetail::openGLVendorOfDiagnostics(machine), QStringLiteral("Unknown"));
}
