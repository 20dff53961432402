#include "widgets/CursorManager.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QtDebug>

namespace CursorManagerDetail {

int busyCounter = 0;

const QCursor& transcriptionCursor()
{
    static const QCursor cursor(QPixmap(QStringLiteral(":/images/transcribecursor32.png")), 0, 0);
    return cursor;
}

bool shapeOf(int kind, Qt::CursorShape& shape)
{
    static const Qt::CursorShape table[16] = {
        Qt::ArrowCursor, Qt::SizeVerCursor, Qt::SizeHorCursor, Qt::SizeAllCursor,
        Qt::SplitVCursor, Qt::SplitHCursor, Qt::OpenHandCursor, Qt::OpenHandCursor,
        Qt::ClosedHandCursor, Qt::ClosedHandCursor, Qt::PointingHandCursor, Qt::SizeAllCursor,
        Qt::BitmapCursor, Qt::ClosedHandCursor, Qt::ForbiddenCursor, Qt::WaitCursor,
    };
    if (kind < 1 || kind > 15 || kind == 12)
        return false;
    shape = table[kind];
    return true;
}

void showShape(Qt::CursorShape shape)
{
    const QCursor* current = QGuiApplication::overrideCursor();
    if (!current)
        QGuiApplication::setOverrideCursor(QCursor(shape));
    else if (current->shape() != shape)
        QGuiApplication::changeOverrideCursor(QCursor(shape));
}

} // namespace CursorManagerDetail

void CursorManager::setCursor(int kind)
{
    using namespace CursorManagerDetail;
    if (busyCounter > 0)
        return;
    if (kind < 0 || kind > 15) {
        qDebug("CursorManager::setCursor(): Unknown Cursor type passed in");
        kind = 0;
    }
    if (kind == 0) {
        if (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        return;
    }
    if (kind == 12) {
        if (QGuiApplication::overrideCursor())
            QGuiApplication::changeOverrideCursor(transcriptionCursor());
        else
            QGuiApplication::setOverrideCursor(transcriptionCursor());
        return;
    }
    Qt::CursorShape shape;
    if (shapeOf(kind, shape))
        showShape(shape);
}

void CursorManager::resetCursor()
{
    CursorManagerDetail::busyCounter = 0;
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

int CursorManager::busyCount()
{
    return CursorManagerDetail::busyCounter;
}

WaitCursorGuard::WaitCursorGuard()
{
    using namespace CursorManagerDetail;
    if (busyCounter != 0) {
        ++busyCounter;
        return;
    }
    showShape(Qt::WaitCursor);
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    ++busyCounter;
}

WaitCursorGuard::~WaitCursorGuard()
{
    using namespace CursorManagerDetail;
    const int before = busyCounter--;
    if (before >= 2)
        return;
    busyCounter = 0;
    CursorManager::setCursor(0);
}
