#include "render/GLFilterDrawContext.h"

#include "render/LineSink.h"

#include <QOpenGLContext>
#include <QRectF>

#include <cmath>

namespace {

uint32_t packRgba(int r, int g, int b, int a)
{
    return uint32_t(r & 0xff) | (uint32_t(g & 0xff) << 8) | (uint32_t(b & 0xff) << 16) | (uint32_t(a & 0xff) << 24);
}

}  // namespace

FilterDrawContextGL::FilterDrawContextGL(LineSink* s)
    : sink(s)
{
    if (sink && QOpenGLContext::currentContext())
        sink->bind(true);
    else if (sink)
        sink->clear();
}

FilterDrawContextGL::~FilterDrawContextGL()
{
    if (sink && QOpenGLContext::currentContext())
        sink->release();
}

void FilterDrawContextGL::drawRectangle(double left, double top, double right, double bottom)
{
    drawFrame(left, top, right, bottom);
}

void FilterDrawContextGL::drawFrame(double left, double top, double right, double bottom)
{
    if (sink)
        sink->addRectFrame(float(left), float(top), float(right), float(bottom), halfLineWidth, lineColour, false, 0);
}

void FilterDrawContextGL::drawFilledFrame(double left, double top, double right, double bottom)
{
    if (sink)
        sink->addRectFrame(float(left), float(top), float(right), float(bottom), halfLineWidth, lineColour, true,
                           fillColour);
}

void FilterDrawContextGL::drawVerticalLine(double x, double top, double bottom)
{
    if (!sink)
        return;
    const double y0 = std::round(top), y1 = std::round(bottom);
    sink->addRectF(QRectF(x - halfLineWidth, y0, 2.0 * halfLineWidth, y1 - y0), lineColour);
}

void FilterDrawContextGL::drawHorizontalLine(double y, double left, double right)
{
    if (!sink)
        return;
    const double x0 = std::round(left), x1 = std::round(right);
    sink->addRectF(QRectF(x0, y - halfLineWidth, x1 - x0, 2.0 * halfLineWidth), lineColour);
}

void FilterDrawContextGL::setColour(int r, int g, int b, int a)
{
    lineColour = packRgba(r, g, b, a);
}

void FilterDrawContextGL::setColourPacked(uint32_t rgba)
{
    lineColour = rgba;
}

void FilterDrawContextGL::setLineWidth(double width)
{
    halfLineWidth = float(width * 0.5);
}

void FilterDrawContextGL::setFillColour(int r, int g, int b, int a)
{
    fillColour = packRgba(r, g, b, a);
}
