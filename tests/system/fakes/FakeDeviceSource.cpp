/*
 * Passes device records through a local socket pair: send() writes action and subsystem as one
 * space-separated datagram, and receive() splits it again without blocking, so one send gives one
 * record.
 */
#include "FakeDeviceSource.h"

#include <QStringList>

#include <sys/socket.h>
#include <unistd.h>

FakeDeviceSource::FakeDeviceSource()
{
    // If the pair cannot be made, both descriptors stay at -1 and the destructor closes nothing.
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0) {
        m_read = ends[0];
        m_write = ends[1];
    }
}

FakeDeviceSource::~FakeDeviceSource()
{
    if (m_read >= 0)
        ::close(m_read);
    if (m_write >= 0)
        ::close(m_write);
}

bool FakeDeviceSource::receive(media::DeviceRecord& record)
{
    char buffer[256];
    const ssize_t size = ::recv(m_read, buffer, sizeof buffer, MSG_DONTWAIT);
    // Covers an empty queue as well as an error; the record is left untouched.
    if (size <= 0)
        return false;
    const QStringList parts = QString::fromLatin1(buffer, int(size)).split(QLatin1Char(' '));
    record.action = parts.value(0);
    record.subsystem = parts.value(1);
    return true;
}

void FakeDeviceSource::send(const QString& action, const QString& subsystem)
{
    const QByteArray datagram = (action + QLatin1Char(' ') + subsystem).toLatin1();
    (void)::send(m_write, datagram.constData(), std::size_t(datagram.size()), 0);
}
