#pragma once
// Small builders shared by the settings pages' forms: named controls with texts translated in the
// form's context, and the running engine when there is one. GUI thread only.

#include "Engine/engine/AppEngine.h"
#include "Engine/engine/UpdateLevels.h"
#include "widgets/ColorPanelButtons.h"
#include "widgets/NumericEdit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace PageWidgets {

// The engine with its implementation, or null (a page built before the engine or after it).
inline AppEngine* engine()
{
    AppEngine* e = AppEngine::global();
    return e && e->hasImplementation() ? e : nullptr;
}

inline void requestUpdate(EngineUpdateLevel level)
{
    if (AppEngine* e = engine())
        e->requestUpdate(level, false);
}

template <class Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

inline QCheckBox* checkBox(const char* context, QWidget* parent, const char* name, const char* text)
{
    return named(new QCheckBox(QCoreApplication::translate(context, text), parent), name);
}

inline QRadioButton* radio(const char* context, QWidget* parent, const char* name, const char* text)
{
    return named(new QRadioButton(QCoreApplication::translate(context, text), parent), name);
}

inline QLabel* label(const char* context, QWidget* parent, const char* name, const char* text)
{
    return named(new QLabel(QCoreApplication::translate(context, text), parent), name);
}

inline QPushButton* button(const char* context, QWidget* parent, const char* name, const char* text)
{
    return named(new QPushButton(QCoreApplication::translate(context, text), parent), name);
}

inline NumericEditWidget* edit(QWidget* parent, const char* name)
{
    return named(new NumericEditWidget(parent), name);
}

inline ColorPanelButton2* swatch(QWidget* parent, const char* name)
{
    return named(new ColorPanelButton2(parent), name);
}

// The frame a settings form draws in: a plain frame named "frame" that fills the page, its column
// layout (6 pixels at the sides) and the title label (object name "m_titleLabel") at its top.
struct PageFrame
{
    QFrame* frame;
    QVBoxLayout* body;
    QLabel* title;
};

inline PageFrame pageFrame(QWidget* page, const char* context, const char* title)
{
    auto* outer = new QVBoxLayout(page);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = named(new QFrame(page), "frame");
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Raised);
    outer->addWidget(frame);
    auto* body = new QVBoxLayout(frame);
    body->setSpacing(0);
    body->setContentsMargins(6, 0, 6, 0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(6, -1, -1, 6);
    QLabel* titleLabel = label(context, frame, "m_titleLabel", title);
    titleRow->addWidget(titleLabel);
    body->addLayout(titleRow);
    return {frame, body, titleLabel};
}

inline void setQuietly(QAbstractButton* button, bool checked)
{
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

// A translated percent template ("...: %.0f%%") with the value put in by hand, so that no
// translated text is ever used as a printf template.
inline QString percentText(const QString& textTemplate, double percent)
{
    QString text = textTemplate;
    text.replace(QLatin1String("%.0f"), QString::number(percent, 'f', 0));
    text.replace(QLatin1String("%%"), QLatin1String("%"));
    return text;
}

} // namespace PageWidgets
