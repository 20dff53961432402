/*
 * Builds a small copy of a Linux system tree inside a temporary folder by putting the folder's
 * path in front of absolute system paths. Files and links create their parent folders as they go,
 * so a test can add entries in any order, and the typical machine is a fixed set of such entries.
 * Readers get the same root and so see the fixture in place of the real system. The folder is
 * deleted with the object, which therefore has to outlive any reading from it.
 */
#include "FakeMachine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

FakeMachine::FakeMachine()
{
    EXPECT_TRUE(m_dir.isValid());
}

void FakeMachine::write(const QString& systemPath, const QByteArray& content)
{
    // The two parts are joined as they are, so the system path has to begin with a slash.
    const QString path = m_dir.path() + systemPath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed assertion leaves only this function; the caller carries on with the file missing.
    // Opening truncates, so a second write to the same path replaces the first.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

void FakeMachine::link(const QString& systemPath, const QString& target)
{
    const QString path = m_dir.path() + systemPath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The target is stored as given, without the temporary root. A relative target resolves from
    // the link's own folder and stays inside the tree; an absolute one would point at the real
    // system.
    ASSERT_TRUE(QFile::link(target, path)) << path.toStdString();
}

void FakeMachine::remove(const QString& systemPath)
{
    QFile::remove(m_dir.path() + systemPath);
}

void FakeMachine::describeTypical(FakeMachine& machine)
{
    machine.write(QStringLiteral("/etc/os-release"),
                  "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                  "NAME=\"Debian GNU/Linux\"\n"
                  "VERSION_ID=\"12\"\n"
                  "VERSION=\"12 (bookworm)\"\n"
                  "VERSION_CODENAME=bookworm\n"
                  "# a comment\n"
                  "ID=debian\n"
                  "HOME_URL=\"https://www.debian.org/\"\n");
    // One block for each logical processor, with a placeholder for its number. The empty line at
    // the end separates it from the next block.
    const QByteArray processor = "processor\t: %1\n"
                                 "vendor_id\t: GenuineIntel\n"
                                 "cpu family\t: 6\n"
                                 "model\t\t: 158\n"
                                 "model name\t:   Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz  \n"
                                 "stepping\t: 10\n"
                                 "cpu MHz\t\t: 3192.612\n"
                                 "flags\t\t: fpu vme de pse\n\n";
    // QByteArray replaces in place, so each number goes into a fresh copy and the template keeps
    // its placeholder.
    machine.write(QStringLiteral("/proc/cpuinfo"), QByteArray(processor).replace("%1", "0") + QByteArray(processor).replace("%1", "1"));
    // 1048576 kB is exactly 1 GiB and 2621440 kB is 2.5 GiB. The free swap lies one kB above 1
    // GiB, just past a round value.
    machine.write(QStringLiteral("/proc/meminfo"),
                  "MemTotal:        1048576 kB\n"
                  "MemFree:          102400 kB\n"
                  "MemAvailable:     524288 kB\n"
                  "SwapTotal:       2621440 kB\n"
                  "SwapFree:        1048577 kB\n"
                  "HugePages_Total:       0\n");
    machine.write(QStringLiteral("/proc/self/status"), "Name:\tquorindel\nVmPeak:\t  300000 kB\nVmSize:\t  262144 kB\n");
    machine.write(QStringLiteral("/sys/class/drm/card0/device/vendor"), "0x8086\n");
    machine.write(QStringLiteral("/sys/class/drm/card0/device/device"), "0x3e92\n");
    // The empty file exists for its folder: it gives the driver link below something to point to.
    machine.write(QStringLiteral("/sys/bus/pci/drivers/i915/bind"), "");
    // Four steps up from /sys/class/drm/card0/device lead to /sys, and from there the path goes
    // down to the driver's folder.
    machine.link(QStringLiteral("/sys/class/drm/card0/device/driver"), QStringLiteral("../../../../bus/pci/drivers/i915"));
    machine.write(QStringLiteral("/sys/class/drm/card0-HDMI-A-1/status"), "connected\n");
    machine.write(QStringLiteral("/sys/class/drm/version"), "drm 1.1.0 20060810\n");
    // Each card takes two lines: index, padded id, driver and short name on the first, the long
    // name on the second.
    machine.write(QStringLiteral("/proc/asound/cards"),
                  " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                  "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
                  " 1 [Device         ]: USB-Audio - USB Audio Device\n"
                  "                      C-Media USB Audio Device at usb-0000:00:14.0-2, full speed\n");
}
