#include "widgets/ExportDialogRows.h"

#include "widgets/SettingsCheckBox.h"
#include "widgets/SmallButtons.h"
#include "widgets/UiUtilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ExportDialogRows {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ExportDialog", text);
}

QPushButton* browseButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMaximumWidth(30);
    return button;
}

} // namespace

QHBoxLayout* checkAllNoneRow(QWidget* parent, ClickableLabel*& all, ClickableLabel*& none, const char* allName,
                             const char* noneName)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(new QLabel(tr("Check:"), parent));
    all = new ClickableLabel(parent);
    all->setObjectName(QString::fromLatin1(allName));
    all->setText(tr("all"));
    none = new ClickableLabel(parent);
    none->setObjectName(QString::fromLatin1(noneName));
    none->setText(tr("none"));
    for (QLabel* label : {static_cast<QLabel*>(all), static_cast<QLabel*>(none)}) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        row->addWidget(label);
    }
    row->addStretch();
    return row;
}

OutputFileControls addOutputFileRows(QGridLayout* grid, QWidget* box, const QString& nameLabel,
                                     const char* fileNameObjectName)
{
    OutputFileControls c;
    grid->addWidget(new QLabel(tr("Output Folder:"), box), 0, 0);
    c.folder = new QComboBox(box);
    c.folder->setObjectName(QStringLiteral("m_outputFolderControl"));
    c.folder->setEditable(true);
    grid->addWidget(c.folder, 0, 1);
    c.selectFolder = browseButton(box, "m_selectOutputFolderControl");
    grid->addWidget(c.selectFolder, 0, 2);

    auto* folderOptions = new QHBoxLayout;
    folderOptions->setObjectName(QStringLiteral("m_horizontalLayoutOutputFolderOptions"));
    folderOptions->setSpacing(20);
    c.useRecordingFolder = new QCheckBox(tr("use location of current recording"), box);
    c.useRecordingFolder->setObjectName(QStringLiteral("m_useRecordingFolderControl"));
    c.openDestFolder = new SettingsCheckBox(box);
    c.openDestFolder->setObjectName(QStringLiteral("m_openDestFolder"));
    c.openDestFolder->setText(tr("open folder on export"));
    folderOptions->addWidget(c.useRecordingFolder);
    folderOptions->addWidget(c.openDestFolder);
    folderOptions->addStretch();
    grid->addLayout(folderOptions, 1, 1, 1, 2);
    grid->addItem(new QSpacerItem(0, 18, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0);

    grid->addWidget(new QLabel(nameLabel, box), 3, 0);
    c.fileName = new QLineEdit(box);
    c.fileName->setObjectName(QString::fromLatin1(fileNameObjectName));
    grid->addWidget(c.fileName, 3, 1);
    c.selectFileName = browseButton(box, "m_selectFilenameControl");
    grid->addWidget(c.selectFileName, 3, 2);
    c.useRecordingName = new QCheckBox(tr("use name of current recording"), box);
    c.useRecordingName->setObjectName(QStringLiteral("m_useFilenameControl"));
    grid->addWidget(c.useRecordingName, 4, 1, 1, 2);
    return c;
}

ButtonControls addButtonRow(QBoxLayout* dialogLayout, QDialog* dialog)
{
    ButtonControls c;
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("m_horizontalLayout_buttons"));
    buttons->setSpacing(4);
    buttons->addStretch();
    c.keepDialogOpen = new SettingsCheckBox(dialog);
    c.keepDialogOpen->setObjectName(QStringLiteral("m_keepDialogOpen"));
    c.keepDialogOpen->setText(tr("keep dialog open"));
    buttons->addWidget(c.keepDialogOpen);
    buttons->addSpacing(20);
    c.exportNow = new QPushButton(tr("Export Now"), dialog);
    c.exportNow->setObjectName(QStringLiteral("m_exportNowButton"));
    c.exportNow->setDefault(true);
    buttons->addWidget(c.exportNow);
    buttons->addSpacing(10);
    c.exportWithHotkey = new QPushButton(tr("Export with Hotkey"), dialog);
    c.exportWithHotkey->setObjectName(QStringLiteral("m_exportWithHotkeyButton"));
    buttons->addWidget(c.exportWithHotkey);
    buttons->addSpacing(10);
    c.help = new QPushButton(tr("Help"), dialog);
    c.help->setObjectName(QStringLiteral("m_helpButtonWin"));
    buttons->addWidget(c.help);
    c.more = new QPushButton(QStringLiteral("..."), dialog);
    c.more->setObjectName(QStringLiteral("m_helpButtonMac"));
    buttons->addWidget(c.more);
    dialogLayout->addLayout(buttons);
    return c;
}

DialogFrame dialogFrame(QDialog* dialog, const char* rowObjectName)
{
    DialogFrame frame;
    frame.dialog = dialog;
    frame.dialogLayout = new QVBoxLayout(dialog);
    frame.dialogLayout->setObjectName(QStringLiteral("dialogLayout"));
    frame.dialogLayout->setContentsMargins(12, 8, 12, 8);
    frame.boxRow = new QHBoxLayout;
    frame.boxRow->setObjectName(QString::fromLatin1(rowObjectName));
    frame.dialogLayout->addLayout(frame.boxRow);
    return frame;
}

OutputFileBox addOutputFileBox(const DialogFrame& frame, const QString& title, const char* boxObjectName,
                               const QString& nameLabel, const char* fileNameObjectName)
{
    OutputFileBox b;
    b.box = new QGroupBox(title, frame.dialog);
    b.box->setObjectName(QString::fromLatin1(boxObjectName));
    b.box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b.column = new QVBoxLayout(b.box);
    b.column->setSpacing(0);
    b.column->setContentsMargins(9, 6, 9, 9);
    b.grid = new QGridLayout;
    b.grid->setSpacing(5);
    b.controls = addOutputFileRows(b.grid, b.box, nameLabel, fileNameObjectName);
    b.column->addLayout(b.grid);
    frame.boxRow->addWidget(b.box);
    return b;
}

void fitOutputFileRows(QDialog* dialog, QComboBox* folder, QLineEdit* fileName)
{
    const QFontMetrics metrics(folder->font());
    const int need = std::max(metrics.horizontalAdvance(folder->currentText()) + comboArrowWidth(folder),
                              metrics.horizontalAdvance(fileName->text())) +
                     metrics.horizontalAdvance(QLatin1Char('W'));
    const int rest = dialog->width() - std::max(fileName->width(), folder->width());
    const QScreen* screen = dialog->screen();
    const int screenWidth = screen ? screen->availableSize().width() : rest + need;
    const int minimum = std::max(0, rest + need <= screenWidth ? need : screenWidth - rest);
    folder->setMinimumWidth(minimum);
    fileName->setMinimumWidth(minimum);

    const QString name = fileName->text();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        fileName->setSelection(0, dot);
        fileName->setFocus();
    }
}

QPoint centredFramePosition(const QRect& frame, const QRect& available)
{
    QRect placed = frame;
    placed.moveCenter(available.center());
    return QPoint(std::max(placed.left(), available.left()), std::max(placed.top(), available.top()));
}

void placeOnScreen(QDialog* dialog)
{
    if (restoreDialogGeometry(dialog))
        return;
    QTimer::singleShot(0, dialog, [dialog]() {
        if (const QScreen* screen = dialog->screen())
            dialog->move(centredFramePosition(dialog->frameGeometry(), screen->availableGeometry()));
    });
}

} // namespace ExportDialogRows
