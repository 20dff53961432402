// The "-- System Info --" block from fixture files, the processor and memory texts, the
// processor-vendor setting, and the OpenGL context block of a real (Mesa) context.
#include "FakeMachine.h"
#include "LogCapture.h"

#include "foundation/IO.h"
#include "foundation/Log.h"
#include "machine/SystemInfoLog.h"
#include "machine/display/OpenGLInfo.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

namespace SystemInfoLogTestDetail {

// Checks the text that the SystemInfo functions log or return, mostly line by line. Processor and
// memory data come from files written into a FakeMachine, while LogCapture gives back the last
// logged message. Values the fixture does not control, such as core count, host name, current path
// and OpenGL strings, are read through Qt in the test itself, so the expectations hold on
// different machines. The OpenGL tests need a machine that can create a context, and they expect
// none to be current when they start.
QString cores()
{
    return QStringLiteral(" / %1 logical cores").arg(QThread::idealThreadCount());
}

} // namespace SystemInfoLogTestDetail

namespace SilDetail = SystemInfoLogTestDetail;

TEST(SystemInfoLog, TheBlockDescribesUserProcessorMemoryAndFreeSpace)
{
    FakeMachine machine;
    FakeMachine::describeTypical(machine);
    LogCapture log;
    SystemInfo::logSystemInfo(nullptr, machine.files());
    const QStringList lines = log.last().split(QLatin1Char('\n'));

    // Guards the indexing below. The block splits into 16 pieces without a host name line and 17
    // with one, counting the empty piece after the last line feed.
    ASSERT_GE(lines.size(), 16) << log.last().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("-- System Info --"));
    EXPECT_EQ(lines[1], QStringLiteral("User: ") + QString::fromStdWString(SystemInfo::userName()));
    // The host name line is optional, so from here on positions are counted instead of fixed.
    int at = 2;
    if (!QSysInfo::machineHostName().isEmpty()) {
        EXPECT_EQ(lines[at++], QStringLiteral("ComputerName: ") + QSysInfo::machineHostName());
    }
    EXPECT_EQ(lines[at++], QStringLiteral("CPU: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz / Family 6 Model 158 Stepping 10 / "
                                          "GenuineIntel / 3193MHz") + SilDetail::cores());
    EXPECT_TRUE(lines[at++].startsWith(QStringLiteral("Display: ")));
    EXPECT_EQ(lines[at++], QStringLiteral("Screen bits per pixel: 32"));
    EXPECT_EQ(lines[at++], QStringLiteral("Memory: "));
    // 1 GiB and less in MB, above it in GB, one decimal each.
    EXPECT_EQ(lines[at++], QStringLiteral("Total Physical RAM:   1024.0 MB"));
    EXPECT_EQ(lines[at++], QStringLiteral("Free Physical RAM:    512.0 MB"));
    EXPECT_EQ(lines[at++], QStringLiteral("Total Page File:      2.5 GB"));
    EXPECT_EQ(lines[at++], QStringLiteral("Free Page File:       1.0 GB"));
    EXPECT_TRUE(lines[at++].startsWith(QStringLiteral("Total Virtual Memory: ")));
    EXPECT_TRUE(lines[at++].startsWith(QStringLiteral("Free Virtual Memory:  ")));
    EXPECT_EQ(lines[at++], QString());
    EXPECT_EQ(lines[at++], QStringLiteral("current path: ") + QDir::currentPath());
    // Without a folder only the temporary folder's free space.
    EXPECT_TRUE(lines[at].startsWith(QStringLiteral("Free space in folder ") + QString::fromStdWString(IO::tempFolder()) + QStringLiteral(": ")));
    // Every line, the last included, ends with a line feed.
    EXPECT_EQ(lines.size(), at + 2);
    EXPECT_EQ(lines.last(), QString());
}

TEST(SystemInfoLog, FreeSpaceIsWrittenOncePerDistinctFolder)
{
    QTemporaryDir other;
    struct Case
    {
        std::wstring folder;
        int lines;
    };
    // Asking for the temporary folder itself gives one line, and another folder gives its own line
    // plus the temporary one.
    const Case cases[] = {{IO::tempFolder(), 1}, {other.path().toStdWString(), 2}};
    for (const Case& c : cases) {
        LogCapture log;
        SystemInfo::logSystemInfo(c.folder.c_str());
        // The leading line feed counts only texts that begin a line.
        EXPECT_EQ(log.last().count(QStringLiteral("\nFree space in folder ")), c.lines);
        EXPECT_TRUE(log.last().contains(QStringLiteral("Free space in folder ") + QString::fromStdWString(c.folder)));
    }
}

TEST(SystemInfoLog, ProcessorTextsFallBackFieldByField)
{
    struct Case
    {
        const char* cpuinfo;
        const char* full;
        const char* name;
        // What the caller's string should hold after the call; "untouched" means that cpuName()
        // must not have written to it.
        const wchar_t* vendor;
    };
    const Case cases[] = {
        // No frequency: the rest stays.
        {"vendor_id\t: AuthenticAMD\ncpu family\t: 25\nmodel\t\t: 33\nmodel name\t: AMD Ryzen 5\nstepping\t: 0\n",
         "AMD Ryzen 5 / Family 25 Model 33 Stepping 0 / AuthenticAMD / UnknownFreq", "AMD Ryzen 5", L"AuthenticAMD"},
        // A processor that names none of the fields (some ARM systems).
        {"processor\t: 0\nBogoMIPS\t: 48.00\n", "UnknownProc / UnknownIdentifier / UnknownVendor / UnknownFreq",
         "UnknownProc", L"untouched"},
        // No /proc/cpuinfo at all.
        {nullptr, "Unknown", "Unknown", L"untouched"},
    };
    for (const Case& c : cases) {
        FakeMachine machine;
        // A null text writes no file at all, which is a different case from a file without the
        // known fields.
        if (c.cpuinfo)
            machine.write(QStringLiteral("/proc/cpuinfo"), c.cpuinfo);
        std::wstring vendor = L"untouched";
        // The core count does not come from cpuinfo, so it follows even a bare "Unknown".
        EXPECT_EQ(QString::fromStdWString(SystemInfo::cpuName(&vendor, false, machine.files())),
                  QString::fromLatin1(c.full) + SilDetail::cores());
        // With true only the name is returned, without identifier, vendor, frequency or core
        // count. This call also shows that a null vendor pointer is accepted.
        EXPECT_EQ(QString::fromStdWString(SystemInfo::cpuName(nullptr, true, machine.files())), QString::fromLatin1(c.name));
        EXPECT_EQ(vendor, c.vendor) << "the vendor is handed out only when it was read";
    }
}

TEST(SystemInfoLog, MemoryLinesAreUnknownWithoutMeminfoAndFreeFallsBackToMemFree)
{
    FakeMachine machine;
    // Nothing has been written to the fake machine yet, so there is no meminfo to read.
    EXPECT_TRUE(QString::fromStdWString(SystemInfo::memoryStatus(machine.files()))
                    .startsWith(QStringLiteral("Total Physical RAM:   Unknown\nFree Physical RAM:    Unknown\n")));
    // 1048577 kB is one more than 1 GiB (1048576 kB), so the total switches to GB and rounds to
    // 1.0, whereas exactly 1 GiB reads 1024.0 MB in the block test. There is no MemAvailable line,
    // so the free figure comes from MemFree: 1024 kB is 1.0 MB.
    machine.write(QStringLiteral("/proc/meminfo"), "MemTotal: 1048577 kB\nMemFree: 1024 kB\n");
    const QStringList lines = QString::fromStdWString(SystemInfo::memoryStatus(machine.files())).split(QLatin1Char('\n'));
    // Six lines, plus the empty piece after the last line feed.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("Total Physical RAM:   1.0 GB"));
    EXPECT_EQ(lines[1], QStringLiteral("Free Physical RAM:    1.0 MB"));
    EXPECT_EQ(lines[6], QString());
}

TEST(SystemInfoLog, OnlyAnIntelProcessorKeepsTheKitsThreadAffinity)
{
    FakeMachine intel;
    FakeMachine::describeTypical(intel);
    FakeMachine unknown;
    unknown.write(QStringLiteral("/proc/cpuinfo"), "processor\t: 0\n");
    // An inherited value would spoil the check that an Intel processor leaves the variable unset.
    // Intel also has to come first, because the second call sets it.
    unsetenv("KMP_AFFINITY");
    SystemInfo::setKmpAffinityForCpuVendor(intel.files());
    EXPECT_EQ(std::getenv("KMP_AFFINITY"), nullptr);
    // This cpuinfo names no vendor, and an unknown vendor is treated like one that is not Intel.
    SystemInfo::setKmpAffinityForCpuVendor(unknown.files());
    // Fatal on purpose: the string comparison that follows needs a value to compare.
    ASSERT_NE(std::getenv("KMP_AFFINITY"), nullptr);
    EXPECT_STREQ(std::getenv("KMP_AFFINITY"), "disabled");
    // The environment belongs to the whole process, so the setting is removed before other tests
    // run.
    unsetenv("KMP_AFFINITY");
}

TEST(SystemInfoLog, TheContextBlockDescribesTheCurrentContext)
{
    LogCapture log;
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    SystemInfo::logOpenGLInfo();
    EXPECT_EQ(log.last(), QStringLiteral("no valid GL context available for SystemInfo::logOpenGLInfo"));

    // Declared before the context, so the surface is destroyed after the context that was made
    // current on it.
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.makeCurrent(&surface));
    // Works only while the context is current, since glGetString() answers for the current
    // context.
    auto glText = [&context](GLenum name) {
        return QString::fromLatin1(reinterpret_cast<const char*>(context.functions()->glGetString(name)));
    };
    SystemInfo::logOpenGLInfo();
    const QString block = log.last();
    const QStringList lines = block.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 21) << block.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("*** Context information ***"));
    EXPECT_EQ(lines[1], QStringLiteral("Vendor: ") + glText(GL_VENDOR));
    EXPECT_EQ(lines[2], QStringLiteral("Renderer: ") + glText(GL_RENDERER));
    EXPECT_EQ(lines[3], QStringLiteral("OpenGL version: ") + glText(GL_VERSION));
    EXPECT_FALSE(glText(GL_VENDOR).isEmpty());
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("GLSL version: ")));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("Max Texture Size: ")));
    // "Max Texture Size: " is 18 characters long, so the rest is the number. toInt() gives 0 for
    // text that is not a number, which fails here too.
    EXPECT_GT(lines[5].mid(18).toInt(), 0);
    EXPECT_EQ(lines[6], QString());
    EXPECT_EQ(lines[7], QStringLiteral("*** QSurfaceFormat from context ***"));
    // After create() this is the format the context really got, which may differ from the one
    // requested.
    const QSurfaceFormat format = context.format();
    EXPECT_EQ(lines[8], QStringLiteral("OpenGL version: %1.%2").arg(format.majorVersion()).arg(format.minorVersion()));
    // A context without debug, stereo or deprecated functions: nothing after "Options: ".
    ASSERT_FALSE(format.testOption(QSurfaceFormat::DebugContext) || format.testOption(QSurfaceFormat::StereoBuffers) ||
                 format.testOption(QSurfaceFormat::DeprecatedFunctions));
    EXPECT_TRUE(block.contains(QStringLiteral("\nOptions: \n")));
    EXPECT_TRUE(block.contains(QStringLiteral("\nRenderable type: OpenGL\n")));
    EXPECT_TRUE(block.contains(QStringLiteral("\nDepth buffer size:   %1\n").arg(format.depthBufferSize())));
    EXPECT_TRUE(block.contains(QStringLiteral("\nSwap interval:       %1\n").arg(format.swapInterval())));
    // Unlike the system information block, this one ends without a line feed.
    EXPECT_TRUE(block.endsWith(QStringLiteral("*** Qt build information ***\nQt OpenGL configuration: Desktop")));
    EXPECT_EQ(SystemInfo::openGLIdentity().renderer, glText(GL_RENDERER));
    context.doneCurrent();
}

TEST(SystemInfoLog, TheContextIsDescribedOncePerProcessWithAContextOfItsOwnWhenNoneIsCurrent)
{
    LogCapture log;
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    // True only for the first call in the process, so no other test in the same executable may
    // call this function earlier.
    ASSERT_TRUE(SystemInfo::logOpenGLInfoOnce());
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("*** Context information ***\nVendor: ")));
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr) << "its own context is let go again";
    // A marker: if the second call logged anything, this would no longer be the last message.
    logMessage("after the first description");
    EXPECT_FALSE(SystemInfo::logOpenGLInfoOnce());
    EXPECT_EQ(log.last(), QStringLiteral("after the first description"));
    // The identity can still be read although no context is current any more.
    EXPECT_FALSE(SystemInfo::openGLIdentity().vendor.isEmpty());
}
