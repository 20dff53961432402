#pragma once
// Answers the boxes and file dialogs of the commands from queues the test fills, and keeps what
// each was shown. Installs itself for its lifetime.

#include "widgets/Prompter.h"

#include <QStringList>

#include <deque>
#include <vector>

class FakePrompter : public Prompter
{
public:
    struct Shown
    {
        QString kind;  // "save", "open", "information", "warning", "question", "okCancel"
        QString title;
        QString text;  // the message, or the file dialog's proposal
        QString filter;
        QString selectedFilter;
    };

    FakePrompter() { setPrompter(this); }
    ~FakePrompter() override { setPrompter(nullptr); }

    // File names the dialogs answer, in order; an empty queue answers "cancelled".
    std::deque<QString> fileAnswers;
    // Answers of the question boxes, in order; an empty queue answers Cancel.
    std::deque<Answer> answers;
    std::vector<Shown> shown;

    int countOf(const QString& kind) const
    {
        int n = 0;
        for (const Shown& s : shown)
            n += s.kind == kind ? 1 : 0;
        return n;
    }

    QString getSaveFileName(QWidget*, const QString& caption, const QString& proposal, const QString& filter) override
    {
        shown.push_back({QStringLiteral("save"), caption, proposal, filter, QString()});
        return nextFile();
    }
    void information(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({QStringLiteral("information"), title, text, QString(), QString()});
    }
    void warning(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({QStringLiteral("warning"), title, text, QString(), QString()});
    }
    QString getSaveFileNameWithFilter(QWidget*, const QString& caption, const QString& proposal,
                                      const QString& filter, QString* selectedFilter) override
    {
        shown.push_back({QStringLiteral("save"), caption, proposal, filter,
                         selectedFilter ? *selectedFilter : QString()});
        return nextFile();
    }
    QString getOpenFileName(QWidget*, const QString& caption, const QString& folder, const QString& filter) override
    {
        shown.push_back({QStringLiteral("open"), caption, folder, filter, QString()});
        return nextFile();
    }
    Answer askYesNoCancel(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({QStringLiteral("question"), title, text, QString(), QString()});
        return nextAnswer();
    }
    Answer askOkCancel(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({QStringLiteral("okCancel"), title, text, QString(), QString()});
        return nextAnswer();
    }

private:
    QString nextFile()
    {
        if (fileAnswers.empty())
            return QString();
        QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    Answer nextAnswer()
    {
        if (answers.empty())
            return Answer::Cancel;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
