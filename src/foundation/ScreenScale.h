#pragma once
// Enlargement factors of the screen that shows the main window: user-interface sizes are designed
// for 96 logical dots per inch and enlarged (never reduced) on denser screens. GUI thread only.

#include <functional>
#include <optional>

// What a refresh reads of a screen.
struct ScreenMetrics
{
    double logicalDpiX = 96.0;
    double logicalDpiY = 96.0;
    double devicePixelRatio = 1.0;
};

class ScreenScale
{
public:
    // The shared instance, created on first use with both factors 1.0 and refreshed at once.
    static ScreenScale& instance();

    ScreenScale();

    // points x logicalDpiY / 72 with a 64-bit product, rounded half away from zero; -1 when the
    // result does not fit 32 bits.
    int pointsToPixels(int points);
    int scaleXRounded(double value);
    int scaleYRounded(double value);
    double scaleX(double value);
    double scaleY(double value);

    double factorX() { refreshIfStale(); return m_factorX; }
    double factorY() { refreshIfStale(); return m_factorY; }
    int logicalDpiY() { refreshIfStale(); return m_logicalDpiY; }

    // Re-reads the screen unless the factors are current.
    void update();
    // Marks the factors stale and refreshes the shared instance at once; nothing when already stale.
    static void invalidate();
    static bool isValid();

    // Published at every refresh, 1.0 before the first: the screen's device pixel ratio and the
    // pixel scale (factorX x device pixel ratio).
    static double devicePixelRatio();
    static double pixelScale();

    // Called after every refresh with the new pixel scale (the slider metrics attach here).
    // GUI thread; replaces the previous listener; an empty function removes it.
    static void setRefreshListener(std::function<void(double pixelScale)> listener);

    // Where a refresh reads the screen. The default asks the application hooks (the main
    // window's screen, then the primary screen) and falls back to 96 dpi and ratio 1 when they
    // know no screen. Tests install their own; an empty function restores the default.
    // Invalidates the factors.
    using MetricsSource = std::function<std::optional<ScreenMetrics>()>;
    static void setMetricsSource(MetricsSource source);

    // number x numerator / denominator with a 64-bit product, rounded half away from zero; -1 on
    // overflow or a zero denominator.
    static int mulDiv(int number, int numerator, int denominator);

private:
    void refreshIfStale();

    double m_factorX = 1.0;
    double m_factorY = 1.0;
    int m_logicalDpiY = 96;
    unsigned m_generation = 0;
};
