// The real boxes behind the prompter, answered from the event loop while they are open.
#include "widgets/Prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace PrompterTestDetail {

// Runs answer on the box once it is shown.
void answerOpenBox(const std::function<void(QMessageBox&)>& answer)
{
    QTimer::singleShot(50, [answer]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        answer(*box);
    });
}

} // namespace PrompterTestDetail

// The confirmation of a change that cannot be undone in place: a question, and Return alone does
// not confirm it.
TEST(Prompter, TheOkCancelQuestionHasNoDefaultButton)
{
    bool checked = false;
    PrompterTestDetail::answerOpenBox([&checked](QMessageBox& box) {
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        EXPECT_EQ(box.defaultButton(), nullptr);
        for (QAbstractButton* button : box.buttons()) {
            if (auto* push = qobject_cast<QPushButton*>(button)) {
                EXPECT_FALSE(push->isDefault()) << push->text().toStdString();
            }
        }
        // Return does nothing; Escape cancels.
        QTest::keyClick(&box, Qt::Key_Return);
        EXPECT_TRUE(box.isVisible());
        checked = true;
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    EXPECT_EQ(prompter().askQuestionOkCancel(nullptr, QStringLiteral("Convert"), QStringLiteral("Really?")),
              Prompter::Answer::Cancel);
    EXPECT_TRUE(checked);

    PrompterTestDetail::answerOpenBox([](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(prompter().askQuestionOkCancel(nullptr, QStringLiteral("Convert"), QStringLiteral("Really?")),
              Prompter::Answer::Ok);
}
