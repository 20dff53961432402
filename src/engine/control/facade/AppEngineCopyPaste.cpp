// Copy and paste between the open recordings. The engine remembers which window copied last (the
// copy source): a paste into another window takes that copy, also once the clipboard no longer
// holds it, while a sound another program put on the clipboard always wins. GUI thread only.
#include "engine/control/facade/AppEngineImplementation.h"

#include "engine/control/commands/AudioFileCommands.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionOperations.h"
#include "engine/store/storage/SoundClipboard.h"

#include <algorithm>

namespace AppEngineCopyPasteDetail {

const FileManagerCommands::AudioFileCopyCommand* copyOf(const FileSession& session)
{
    return dynamic_cast<const FileManagerCommands::AudioFileCopyCommand*>(session.copyCommand());
}

} // namespace AppEngineCopyPasteDetail

using AppEngineCopyPasteDetail::copyOf;

FileSession* AppEngineImplementation::openCopySource()
{
    if (copySource && std::none_of(sessions.begin(), sessions.end(),
                                   [this](const std::unique_ptr<FileSession>& s) { return s.get() == copySource; }))
        copySource = nullptr;
    return copySource;
}

bool AppEngineImplementation::copySelection(bool force, bool toClipboard)
{
    if (!hasActiveFileSession() || (!force && current->selection().isEmpty()))
        return false;
    // One copy in the program: the newest.
    FileSessionOperations::ResetCopyCommand reset;
    forEachFileSession(reset, true);
    copySource = current;
    return FileManagerCommands::SessionEditor(current->editingSession()).copySelection(force, toClipboard);
}

void AppEngineImplementation::cutSelection()
{
    if (!hasActiveFileSession() || current->selection().isEmpty())
        return;
    FileSessionOperations::ResetCopyCommand reset;
    forEachFileSession(reset, true);
    copySource = current;
    // The cut copies first, so the removed range can be pasted again.
    FileManagerCommands::SessionEditor(current->editingSession()).cutSelection();
}

bool AppEngineImplementation::canPaste()
{
    std::uint64_t cookie = 0;
    if (readClipboardCookie(cookie))
        return true;
    const FileSession* source = openCopySource();
    const auto* copy = source ? copyOf(*source) : nullptr;
    return copy && copy->length() > 0;
}

bool AppEngineImplementation::pasteSelection()
{
    if (!hasActiveFileSession())
        return false;
    FileSession& target = *current;
    FileManagerCommands::SessionEditor editor(target.editingSession());
    FileSession* source = openCopySource();
    const auto* copy = source ? copyOf(*source) : nullptr;
    std::uint64_t cookie = 0;
    const bool clipboardHasSound = readClipboardCookie(cookie);
    const bool clipboardIsOurCopy = copy && cookie != 0 && copy->clipboardCookie == cookie;
    if (clipboardHasSound && !clipboardIsOurCopy) {
        // Another program's sound (or a copy of an earlier run of this one).
        if (!editor.pasteFromClipboard())
            return false;
        copySource = &target;
        return true;
    }
    if (!copy || copy->length() <= 0)
        return false;
    if (source == &target) {
        editor.paste();
        return true;
    }
    // The copy of another open recording comes over first, in all its channels.
    if (!editor.pasteFrom(source->editingSession(), 7))
        return false;
    editor.paste();
    target.prepareForPlayback();
    return true;
}

bool AppEngine::copySelection(bool force, bool toClipboard) { return impl->copySelection(force, toClipboard); }
void AppEngine::cutSelection() { impl->cutSelection(); }
bool AppEngine::canPaste() const { return impl->canPaste(); }
bool AppEngine::pasteSelection() { return impl->pasteSelection(); }
