#include "widgets/TextViewer.h"

#include "foundation/IO.h"

#include <QTextEdit>
#include <QVBoxLayout>

TextViewer::TextViewer(QWidget* parent) : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TextViewer"));
    resize(522, 450);
    setWindowTitle(QStringLiteral("Text Viewer"));
    setSizeGripEnabled(true);
    setModal(true);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(5, 5, 5, 5);
    textEditWidget = new QTextEdit(this);
    textEditWidget->setObjectName(QStringLiteral("textEdit"));
    textEditWidget->setReadOnly(true);
    verticalLayout->addWidget(textEditWidget);
    QMetaObject::connectSlotsByName(this);
    // A title bar with maximise and close buttons only.
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::CustomizeWindowHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
}

void TextViewer::loadFile(const QString path)
{
    QString text;
    if (!IO::readTextFile(path, text))
        return;
    setWindowTitle(path);
    setWindowFilePath(path);
    // The log and the settings file hold outside text (file and device names); never read it as
    // rich text.
    textEditWidget->setPlainText(text);
}
