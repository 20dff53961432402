#pragma once
// FughettaLabel shows its text (a sharp or a flat sign) in the program's music font "Fughetta",
// centred in a small square. MyTooltipLabel is a label in a tool-tip window, for labels that
// follow the mouse. GUI thread only.

#include <QLabel>

class FughettaLabel : public QLabel
{
    Q_OBJECT
public:
    // 24 x 24 pixels at the screen's scale; the owner sets the text.
    explicit FughettaLabel(QWidget* parent = nullptr);

    // The music font, registered with the application's fonts at start-up.
    static QString fontFamily() { return QStringLiteral("Fughetta"); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class MyTooltipLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MyTooltipLabel(QWidget* parent = nullptr);
};
