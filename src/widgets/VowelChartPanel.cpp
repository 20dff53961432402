#include "widgets/VowelChartPanel.h"

#include "widgets/FontStyleComboBox.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolBar>
#include <QVBoxLayout>

namespace VowelChartPanelCommands {
// Toolbar commands; Separator (no command) stands for a separator.
constexpr Commands::Id Separator = Commands::Count;
const Commands::Id Toolbar[] = {Commands::SoundgeneratorRecord,
                                Separator,
                                Commands::VowelchartAddnodes,
                                Commands::VowelchartDeletenode,
                                Separator,
                                Commands::VowelchartcontextShowresonancematrix,
                                Commands::FreqscaleDeleteallrulers,
                                Separator,
                                Commands::EditGeneratesound};
} // namespace VowelChartPanelCommands

VowelChartPanel::VowelChartPanel(QWidget* parent, VowelChartPanelHost* panelHost) : QWidget(parent), host(panelHost)
{
    setObjectName(QStringLiteral("VowelChartPanel"));
    resize(287, 174);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    QFont smallFont = font();

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setObjectName(QStringLiteral("m_mainLayout"));
    auto* comboRow = new QHBoxLayout();
    comboRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    comboRow->setSpacing(0);
    comboRow->setContentsMargins(0, -1, 1, -1);
    m_schemeList = new FontStyleComboBox(this);
    m_schemeList->setObjectName(QStringLiteral("m_schemeList"));
    comboRow->addWidget(m_schemeList);
    m_mainLayout->addLayout(comboRow);

    m_profileWidget = new QWidget(this);
    m_profileWidget->setObjectName(QStringLiteral("m_profileWidget"));
    auto* profileLayout = new QVBoxLayout(m_profileWidget);
    profileLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    profileLayout->setSpacing(0);
    profileLayout->setContentsMargins(0, 4, 0, 4);
    m_layoutProfile1 = new QHBoxLayout();
    m_layoutProfile1->setObjectName(QStringLiteral("m_layoutProfile1"));
    m_layoutProfile1->setSpacing(4);
    m_layoutProfile1->addItem(new QSpacerItem(40, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_saveSchemeButton = new QPushButton(tr("Rename / Copy"), m_profileWidget);
    m_saveSchemeButton->setObjectName(QStringLiteral("m_saveSchemeButton"));
    m_layoutProfile1->addWidget(m_saveSchemeButton);
    m_deleteSchemeButton = new QPushButton(tr("Delete"), m_profileWidget);
    m_deleteSchemeButton->setObjectName(QStringLiteral("m_deleteSchemeButton"));
    m_layoutProfile1->addWidget(m_deleteSchemeButton);
    profileLayout->addLayout(m_layoutProfile1);
    m_layoutProfile2 = new QHBoxLayout();
    m_layoutProfile2->setObjectName(QStringLiteral("m_layoutProfile2"));
    m_layoutProfile2->setSpacing(4);
    m_layoutProfile2->setContentsMargins(-1, 8, -1, 8);
    m_layoutProfile2->addItem(new QSpacerItem(40, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_isReadOnlyCheckBox = new QCheckBox(tr("Read-only"), m_profileWidget);
    m_isReadOnlyCheckBox->setObjectName(QStringLiteral("m_isReadOnlyCheckBox"));
    m_isReadOnlyCheckBox->setLayoutDirection(Qt::LeftToRight);
    m_layoutProfile2->addWidget(m_isReadOnlyCheckBox);
    profileLayout->addLayout(m_layoutProfile2);
    m_profileLine = new QFrame(m_profileWidget);
    m_profileLine->setObjectName(QStringLiteral("m_profileLine"));
    m_profileLine->setFrameShape(QFrame::HLine);
    m_profileLine->setFrameShadow(QFrame::Sunken);
    profileLayout->addWidget(m_profileLine);
    m_mainLayout->addWidget(m_profileWidget);

    auto* toolbarRow = new QHBoxLayout();
    toolbarRow->setObjectName(QStringLiteral("horizontalLayout"));
    toolbarRow->setSpacing(0);
    toolbarRow->setContentsMargins(0, -1, -1, -1);
    m_horizontalLayout_toolbar = new QHBoxLayout();
    m_horizontalLayout_toolbar->setObjectName(QStringLiteral("m_horizontalLayout_toolbar"));
    m_horizontalLayout_toolbar->setSpacing(0);
    toolbarRow->addLayout(m_horizontalLayout_toolbar);
    m_mainLayout->addLayout(toolbarRow);

    m_mainLayout->setSpacing(4);
    m_mainLayout->setContentsMargins(3, 5, 6, 0);

    // The strip is dense: every control but the combo, which keeps the font of the profile
    // combos, is drawn at 8 points.
    smallFont.setPointSize(8);
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children)
        if (child != m_schemeList)
            child->setFont(smallFont);
    m_schemeList->setContentsMargins(0, 0, -1, 0);

    // The toolbar sits in an inner main window so that it looks like the main window's bars.
    auto* inner = new QMainWindow(nullptr);
    inner->setContextMenuPolicy(Qt::NoContextMenu);
    const int iconSize = host ? host->toolbarIconSize() : 16;
    inner->setIconSize(QSize(iconSize, iconSize));
    auto* bar = new QToolBar(inner);
    bar->setMovable(false);
    bar->setIconSize(QSize(iconSize, iconSize));
    bool separatorDue = false;
    for (Commands::Id id : VowelChartPanelCommands::Toolbar) {
        if (id == VowelChartPanelCommands::Separator) {
            separatorDue = true;
            continue;
        }
        QAction* action = host ? host->actionById(id) : nullptr;
        if (!action)
            continue;
        if (separatorDue && !bar->actions().isEmpty())
            bar->addSeparator();
        separatorDue = false;
        bar->addAction(action);
    }
    m_toolbar = bar;
    bar->setStyleSheet(QStringLiteral("QToolBar { border: 0px solid black; margin: 0; padding: 0; }"));
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setFixedSize(bar->sizeHint());
    inner->addToolBar(bar);
    m_horizontalLayout_toolbar->addWidget(inner);
    m_horizontalLayout_toolbar->addStretch();

    m_profileWidget->hide();
    fixHeight();
}

void VowelChartPanel::fixHeight()
{
    m_mainLayout->invalidate();
    m_mainLayout->update();
    m_mainLayout->activate();
    setFixedHeight(sizeHint().height());
}

void VowelChartPanel::showProfileControls(bool visible)
{
    m_profileWidget->setVisible(visible);
    fixHeight();
}

void VowelChartPanel::onToolbarStatusChanged()
{
    if (!host)
        return;
    host->updateActionStates({Commands::SoundgeneratorStartplayback, Commands::SoundgeneratorRecord,
                              Commands::VowelchartAddnodes, Commands::VowelchartDeletenode});
}
