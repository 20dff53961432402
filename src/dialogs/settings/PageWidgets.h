#pragma once
// Small builders shared by the settings pages' forms: named controls with texts translated in the
// form's context, and the running engine when there is one. GUI thread only.

#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/UpdateLevels.h"
#include "widgets/ColorPanelButtons.h"
#include "widgets/NumericEdit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMargins>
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
// layout and the title label (object name "m_titleLabel") at its top.
struct PageFrame
{
    QFrame* frame;
    QVBoxLayout* body;
    QLabel* title;
};

// Margins and spacing of the column and of the title's row; -1 takes the style's value.
struct FrameSpacing
{
    QMargins body;
    int bodySpacing;
    QMargins title;
    int titleSpacing;
};

// The settings forms: 6 pixels at the sides, the title indented by 6.
inline constexpr FrameSpacing FormSpacing{{6, 0, 6, 0}, 0, {6, -1, -1, 6}, -1};
// The customise pages: the title 12 pixels above the page's form, nothing else between them.
inline constexpr FrameSpacing CustomizeSpacing{{-1, 0, 0, 0}, 0, {0, 0, 0, 12}, 0};
// The customise pages with the style's spacing and no margins.
inline constexpr FrameSpacing CustomizeLooseSpacing{{0, 0, 0, 0}, -1, {0, 0, 0, 12}, -1};

inline PageFrame pageFrame(QWidget* page, const char* context, const char* title,
                           const FrameSpacing& spacing = FormSpacing)
{
    auto* outer = new QVBoxLayout(page);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = named(new QFrame(page), "frame");
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Raised);
    outer->addWidget(frame);
    auto* body = new QVBoxLayout(frame);
    body->setSpacing(spacing.bodySpacing);
    body->setContentsMargins(spacing.body);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(spacing.titleSpacing);
    titleRow->setContentsMargins(spacing.title);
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
