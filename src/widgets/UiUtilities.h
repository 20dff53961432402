#pragma once
// Free helpers that dialogs and settings pages call while they build or place themselves.
// GUI thread only.

#include <QPoint>
#include <QRect>
#include <QString>

class QComboBox;
class QDialog;
class QGridLayout;
class QObject;
class QWidget;

void setRetainSizeWhenHidden(QWidget* widget, bool retain, bool hide);
// Wraps every plain, non-empty tooltip below root (not root's own) in a span so that it wraps.
void wrapToolTipsAsRichText(QObject* root);
QString wrapToolTipText(const QString& text);
// Dialog geometry lives in the settings group named after the widget's object name.
bool restoreDialogGeometry(QWidget* widget);
void saveDialogGeometry(QWidget* widget);
void restoreGeometryOrCenter(QDialog* dialog);
void centerWidgetOn(QWidget* reference, QWidget* widget);
QRect availableGeometryAt(const QPoint& globalPoint);
void matchHeightToSizeHint(QWidget* source, QWidget* target);
void fitComboWidthToItems(QComboBox* combo);
void setComboPaddingStyleSheet(QWidget* widget);
int comboArrowWidth(QWidget* widget);
void alignFirstColumns(QGridLayout* a, QGridLayout* b);
void relayoutRecursively(QWidget* widget);
// Places a top-level window so that its visible frame (window-manager decoration included)
// covers rect. Returns nonzero when the window was placed.
int setVisibleFrameGeometry(QWidget* window, const QRect& rect);
