#pragma once
// A small pop-up that edits the colour and the line width of one entry of the colour table that
// has a line width. It reports its values 250 ms after the last of a series of changes, has no
// OK or Cancel, and closes itself when it loses activation or the user clicks outside it
// (except while its colour picker is open). The colour swatches create it with themselves as
// parent, delete it on close, place it below the pointer and show it without blocking.
// GUI thread only.

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;
class NumericEditWidget;

class LineColorDialog : public QDialog
{
    Q_OBJECT
public:
    // colour as 0x00BBGGRR; width in the caller's unit, reported back in it.
    LineColorDialog(QWidget* parent, const QString& name, int index, uint color, float width);
    ~LineColorDialog() override;

    // Puts a widget at its size hint below a point, kept inside the available area of the screen
    // at that point (the primary screen when none has it).
    static void placeBelowPoint(QWidget* widget, const QPoint& globalPoint);

    uint color() const { return colour; }
    float width() const { return lineWidth; }
    QLabel* swatch() const { return swatchLabel; }
    QPushButton* pickButton() const { return pick; }
    QPushButton* resetButton() const { return reset; }
    NumericEditWidget* widthEdit() const { return widthField; }

signals:
    void valuesChanged(uint color, float lineWidth);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void pickColor();
    // Back to the entry of the "Standard" fonts-and-colours profile; nothing without one.
    void resetToDefault();
    void showColor();
    void markChanged();

    int index;
    uint colour;
    float lineWidth;
    QString name;
    QLabel* swatchLabel = nullptr;
    QPushButton* pick = nullptr;
    QPushButton* reset = nullptr;
    NumericEditWidget* widthField = nullptr;
    QTimer timer;
    bool pending = false;
    bool picking = false;
};
