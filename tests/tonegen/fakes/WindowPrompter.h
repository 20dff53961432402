/*
 * Each call first appends what it was shown to the record and then finds its reply, so an entry
 * exists even where no answer was queued. Save and open dialogs share one queue of file names and
 * take them in call order, while questions have a queue of their own. Information and warning
 * boxes are just recorded. A test fills the queues before it triggers the window and inspects the
 * record afterwards.
 */
#pragma once
// Answers the boxes and file dialogs of the generator window from queues the test fills and keeps
// what each showed. A dialog run through the prompter is answered by dialogHandler (rejected
// without one). Installs itself for its lifetime.

#include "widgets/Prompter.h"

#include <QDialog>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

class WindowPrompter : public Prompter
{
public:
    struct Shown
    {
        QString kind; // "save", "open", "information", "warning", "question", "dialog"
        QString title;
        QString text;
    };

    WindowPrompter() { setPrompter(this); }
    // Resets the prompter to null, not to one installed earlier, so a second instance inside the
    // lifetime of a first leaves neither installed once it is gone.
    ~WindowPrompter() override { setPrompter(nullptr); }

    std::deque<QString> fileAnswers;
    std::deque<bool> questionAnswers; // empty: No
    std::function<int(QDialog&)> dialogHandler;
    std::vector<Shown> shown;

    int countOf(const QString& kind) const
    {
        int n = 0;
        for (const Shown& s : shown)
            n += s.kind == kind ? 1 : 0;
        return n;
    }
    // The newest entry of that kind, or null if there is none. The pointer leads into the vector,
    // so a further recorded call may invalidate it.
    const Shown* last(const QString& kind) const
    {
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }

    QString getSaveFileName(QWidget*, const QString& caption, const QString& proposal, const QString&) override
    {
        shown.push_back({QStringLiteral("save"), caption, proposal});
        return nextFile();
    }
    QString getOpenFileName(QWidget*, const QString& caption, const QString& folder, const QString&) override
    {
        shown.push_back({QStringLiteral("open"), caption, folder});
        return nextFile();
    }
    void information(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({QStringLiteral("information"), title, text});
    }
    void warning(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({QStringLiteral("warning"), title, text});
    }
    bool question(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({QStringLiteral("question"), title, text});
        if (questionAnswers.empty())
            return false;
        const bool answer = questionAnswers.front();
        questionAnswers.pop_front();
        return answer;
    }
    int runDialog(QDialog& dialog) override
    {
        // Recorded before the handler runs, so boxes the handler itself raises come after their
        // dialog in the record.
        shown.push_back({QStringLiteral("dialog"), dialog.windowTitle(), QString()});
        return dialogHandler ? dialogHandler(dialog) : int(QDialog::Rejected);
    }

private:
    QString nextFile()
    {
        // An empty name is also what Qt's own file dialogs return on cancel.
        if (fileAnswers.empty())
            return QString();
        QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
};
