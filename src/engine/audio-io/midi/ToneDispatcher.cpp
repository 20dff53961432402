/*
 * Keeps a list of sounding tones for each channel and passes changes to that channel's player and
 * to the registered sources. The current owner holds a separate selection; while playingSelection
 * is set, changes to the selection reach the sounding lists too. Sources, owner and dispatcher
 * point at each other without ownership, and their destructors clear the links on the other side.
 * Adding a new tone or removing one with notify false changes only the list, so a later notifying
 * call has to bring the player up to date.
 */
#include "engine/audio-io/midi/ToneDispatcher.h"

#include "engine/audio-io/midi/TonePlayer.h"

#include <algorithm>

// ---- ToneSelectionOwner

ToneSelectionOwner::~ToneSelectionOwner()
{
    if (ownerOf)
        ownerOf->forgetOwner(this);
}

void ToneSelectionOwner::activate(ToneDispatcher& dispatcher)
{
    dispatcher.setOwner(this);
}

// ---- MidiInputSource

MidiInputSource::MidiInputSource(ToneDispatcher* toneDispatcher, void* sourceContext)
{
    attachToneDispatcher(toneDispatcher, sourceContext);
}

MidiInputSource::~MidiInputSource()
{
    if (dispatcher)
        dispatcher->removeSource(this);
}

bool MidiInputSource::tonesMoved(int, ToneList&, ToneSelectionOwner*)
{
    return false;
}

void MidiInputSource::attachToneDispatcher(ToneDispatcher* toneDispatcher, void* sourceContext)
{
    // Leaves the old dispatcher before joining the new one, so a source is registered with one at
    // a time; a null dispatcher just detaches it.
    if (dispatcher && dispatcher != toneDispatcher)
        dispatcher->removeSource(this);
    dispatcher = toneDispatcher;
    context = sourceContext;
    if (dispatcher)
        dispatcher->addSource(this);
}

// ---- ToneDispatcher

ToneDispatcher::ToneDispatcher() = default;

ToneDispatcher::~ToneDispatcher()
{
    for (MidiInputSource* source : registered)
        source->dispatcher = nullptr;
    if (currentOwner)
        currentOwner->ownerOf = nullptr;
}

void ToneDispatcher::addSource(MidiInputSource* source)
{
    if (std::find(registered.begin(), registered.end(), source) == registered.end())
        registered.push_back(source);
}

void ToneDispatcher::removeSource(MidiInputSource* source)
{
    const auto at = std::find(registered.begin(), registered.end(), source);
    if (at == registered.end())
        return;
    const int position = static_cast<int>(at - registered.begin());
    registered.erase(at);
    // A source may be removed while loops over the list are running, even nested ones. Each loop
    // at or past the gap steps back: with a loop at 2 and position 1 removed, it goes to 1, and
    // its next step to 2 reaches what was at 3. Without this a source would be skipped.
    for (int* loop : runningLoops)
        if (position <= *loop)
            --*loop;
}

template <typename F>
void ToneDispatcher::forEachSource(MidiInputSource* sender, F f)
{
    int i = 0;
    // The index is registered so that removeSource can correct it. The size is read again on each
    // turn, so a source added by a callback is reached in the same round.
    runningLoops.push_back(&i);
    for (; i < static_cast<int>(registered.size()); ++i) {
        MidiInputSource* source = registered[static_cast<size_t>(i)];
        if (source != sender)
            f(source);
    }
    runningLoops.pop_back();
}

void ToneDispatcher::notifySources(MidiInputSource* sender, int channel, int change)
{
    ToneSelectionOwner* owner = currentOwner;
    forEachSource(sender, [&](MidiInputSource* s) { s->tonesChanged(owner, channel, change); });
}

void ToneDispatcher::addTone(MidiInputSource* sender, int channel, const SelectedTone& tone, bool notify)
{
    // The mark's id is -1 while no tone is being added, so a tone with id -1 is refused then as
    // well.
    if (!validChannel(channel) || tone.id == toneBeingAdded.id)
        return;
    if (toneObserver)
        toneObserver->onToneSourceChanged(channel);
    soundTone(sender, channel, tone, notify);
}

void ToneDispatcher::soundTone(MidiInputSource* sender, int channel, const SelectedTone& tone, bool notify)
{
    // The observer or a player may select or add tones in turn; the same tone does not come
    // round again.
    const bool took = toneBeingAdded.id == -1;
    if (took)
        toneBeingAdded = tone;
    ToneList& list = sounding[static_cast<size_t>(channel)];
    TonePlayer* p = players[static_cast<size_t>(channel)];
    // A tone already in the list is struck again instead of being added twice, whatever notify
    // says.
    if (insertSortedTone(list, tone)) {
        if (notify) {
            if (p)
                p->setTones(list);
            notifySources(sender, channel, ChangeAdded);
        }
    } else if (p) {
        p->retrigger(tone);
    }
    // Only the outermost call clears the mark; a nested add of another tone leaves it standing.
    if (took)
        toneBeingAdded.clear();
}

void ToneDispatcher::removeTone(MidiInputSource* sender, int channel, const SelectedTone& tone, bool notify)
{
    if (!validChannel(channel))
        return;
    const auto c = static_cast<size_t>(channel);
    // A tone that is also in the playing selection goes on sounding: releasing a key, for example,
    // does not silence a tone the owner still has selected.
    if (playingSelection && currentOwner && containsTone(currentOwner->tones[c], tone))
        return;
    ToneList& list = sounding[c];
    if (!eraseTone(list, tone))
        return;
    if (notify) {
        if (TonePlayer* p = players[c])
            p->setTones(list);
        notifySources(sender, channel, ChangeRemoved);
    }
    if (toneObserver)
        toneObserver->onToneSelectionChanged(channel, list.empty());
}

// Empties the channel whoever added the tones, but leaves the owner's selection alone. The player
// is stopped even when the list was already empty.
void ToneDispatcher::clearTones(int channel, bool notify)
{
    if (!validChannel(channel))
        return;
    const auto c = static_cast<size_t>(channel);
    sounding[c].clear();
    if (TonePlayer* p = players[c])
        p->stopAll(true);
    if (notify)
        notifySources(nullptr, AllChannels, ChangeReplaced);
}

void ToneDispatcher::selectTone(MidiInputSource* sender, int channel, const SelectedTone& tone, bool select, bool exclusive)
{
    if (!currentOwner || !validChannel(channel))
        return;
    const auto c = static_cast<size_t>(channel);
    ToneList& selection = currentOwner->tones[c];
    bool changed = false;
    if (select) {
        if (exclusive) {
            if (selection.size() == 1 && selection.front().id == tone.id)
                return;
            for (ToneList& list : currentOwner->tones) {
                changed = changed || !list.empty();
                list.clear();
            }
        }
        changed = insertSortedTone(selection, tone) || changed;
    } else {
        changed = eraseTone(selection, tone);
    }
    if (!changed)
        return;
    // While the selection is not playing, the sources hear of the change but the players are left
    // alone.
    if (!playingSelection) {
        notifySources(sender, channel, ChangeReplaced);
        return;
    }
    if (select) {
        addTone(sender, channel, tone, true);
        return;
    }
    // The tone has already left the selection; if it was not sounding either, there is nothing to
    // stop or report.
    ToneList& list = sounding[c];
    if (containsTone(selection, tone) || !eraseTone(list, tone))
        return;
    if (TonePlayer* p = players[c])
        p->setTones(list);
    notifySources(sender, channel, ChangeRemoved);
    if (toneObserver)
        toneObserver->onToneSelectionChanged(channel, list.empty());
}

void ToneDispatcher::notifyTonesMoved(MidiInputSource* sender, int channel, ToneSelectionOwner* owner)
{
    if (!owner || owner != currentOwner || !validChannel(channel))
        return;
    const auto c = static_cast<size_t>(channel);
    ToneList& selection = owner->tones[c];
    bool handled = false;
    // The sender is asked too, and the first source that answers true ends the asking.
    forEachSource(nullptr, [&](MidiInputSource* s) {
        if (!handled)
            handled = s->tonesMoved(channel, selection, owner);
    });
    // A callback may have switched or destroyed the owner. selection refers into that owner, so it
    // must not be touched after such a change.
    if (currentOwner != owner)
        return;
    sounding[c] = selection;
    if (TonePlayer* p = players[c])
        p->setTones(selection);
    forEachSource(sender, [&](MidiInputSource* s) { s->tonesChanged(owner, channel, ChangeReplaced); });
}

const ToneList& ToneDispatcher::tonesOf(const ToneSelectionOwner* asker, int channel) const
{
    // Gives refused callers a reference that stays valid. Otherwise the live list is returned,
    // which changes with later calls.
    static const ToneList none;
    if (!validChannel(channel) || (asker && asker != currentOwner))
        return none;
    return sounding[static_cast<size_t>(channel)];
}

void ToneDispatcher::setOwner(ToneSelectionOwner* owner)
{
    // The former owner's link is cut so that its destructor no longer calls back here.
    if (currentOwner && currentOwner != owner)
        currentOwner->ownerOf = nullptr;
    currentOwner = owner;
    if (owner)
        owner->ownerOf = this;
    // A playing selection passes straight to the new owner's tones; otherwise whatever sounded
    // under the old owner ends.
    if (playingSelection) {
        playSelection();
        return;
    }
    for (ToneList& list : sounding)
        list.clear();
    for (TonePlayer* p : players)
        if (p)
            p->stopAll(false);
    notifySources(nullptr, AllChannels, ChangeReplaced);
}

void ToneDispatcher::forgetOwner(ToneSelectionOwner* owner)
{
    if (!owner || owner != currentOwner)
        return;
    owner->ownerOf = nullptr;
    currentOwner = nullptr;
}

void ToneDispatcher::playSelection()
{
    playingSelection = true;
    for (size_t c = 0; c < sounding.size(); ++c) {
        // Without an owner the lists stay as they are, and the players are handed them again.
        if (currentOwner)
            sounding[c] = currentOwner->tones[c];
        if (TonePlayer* p = players[c])
            p->setTones(sounding[c]);
    }
    notifySources(nullptr, AllChannels, ChangeReplaced);
}

void ToneDispatcher::stopSelection(bool hard)
{
    // Only the sounding lists are emptied; the owner keeps its selection, so playSelection can
    // start it again.
    playingSelection = false;
    for (size_t c = 0; c < sounding.size(); ++c) {
        sounding[c].clear();
        if (TonePlayer* p = players[c])
            p->stopAll(hard);
    }
    notifySources(nullptr, AllChannels, ChangeReplaced);
}

void ToneDispatcher::clearOwnerSelection(bool notify)
{
    // Changes the selection only: tones that sound go on until they are removed or stopped.
    if (currentOwner)
        for (ToneList& list : currentOwner->tones)
            list.clear();
    if (notify)
        notifySources(nullptr, AllChannels, ChangeReplaced);
}

// The player is not owned, so it must be replaced or set to null here before it is destroyed. It
// is not told of tones that already sound.
void ToneDispatcher::setPlayer(int channel, TonePlayer* player)
{
    if (validChannel(channel))
        players[static_cast<size_t>(channel)] = player;
}

TonePlayer* ToneDispatcher::player(int channel) const
{
    return validChannel(channel) ? players[static_cast<size_t>(channel)] : nullptr;
}

