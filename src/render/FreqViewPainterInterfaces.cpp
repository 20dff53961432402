#include "render/FreqViewPainterInterfaces.h"

FreqViewGLPainterBase::~FreqViewGLPainterBase() = default;

std::pair<int, int> GLPainterParent::lineOffset()
{
    return {0, 0};
}

void GLPainterParent::clearHitPoints() {}

void GLPainterParent::addHitPoint(int, QPoint) {}

int GLPainterParent::hitPointAt(QPoint, int)
{
    return -1;
}
