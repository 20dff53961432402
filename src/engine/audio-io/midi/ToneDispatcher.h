// Tone selection and tone dispatch. Every place that selects or sounds tones (MIDI keyboard,
// on-screen keyboards, spectrum picks, overtone sliders, the tone generator's fundamental) goes
// through the engine's one ToneDispatcher: it keeps per tone channel the list of sounding tones,
// hands each list to the channel's TonePlayer, and tells every registered MidiInputSource.
// A ToneSelectionOwner (a file's shared session data, or the tone generator's page) holds the
// user's persistent selection; while the dispatcher plays the selection, selecting also sounds.
// GUI thread only: notes from a MIDI input reach the dispatcher through the GUI thread.
#pragma once

#include "options/SelectedTone.h"

#include <array>
#include <vector>

class MidiInputSource;
class ToneDispatcher;
class TonePlayer;

class ToneSelectionOwner
{
public:
    ToneSelectionOwner() = default;
    // Leaves the dispatcher that has it as owner.
    virtual ~ToneSelectionOwner();
    ToneSelectionOwner(const ToneSelectionOwner&) = delete;
    ToneSelectionOwner& operator=(const ToneSelectionOwner&) = delete;

    // Makes this the dispatcher's owner.
    virtual void activate(ToneDispatcher& dispatcher);

    // The selection of tone channels 0 .. 3, each sorted by id.
    std::array<ToneList, 4> tones;

private:
    friend class ToneDispatcher;
    ToneDispatcher* ownerOf = nullptr;
};

// A view or page that shows tones; told of every change but its own.
class MidiInputSource
{
public:
    // Registers with the dispatcher (when there is one); context is the source's own.
    MidiInputSource(ToneDispatcher* dispatcher, void* context);
    // Unregisters.
    virtual ~MidiInputSource();
    MidiInputSource(const MidiInputSource&) = delete;
    MidiInputSource& operator=(const MidiInputSource&) = delete;

    // The tones of a channel moved (a slider dragged): a source that knows them fills the
    // owner's list and answers true, so no further source is asked.
    virtual bool tonesMoved(int channel, ToneList& tones, ToneSelectionOwner* owner);
    // The tones of a channel changed (channel 5: all channels); change is one of
    // ToneDispatcher::ChangeReplaced, ChangeAdded, ChangeRemoved.
    virtual void tonesChanged(ToneSelectionOwner* owner, int channel, int change) = 0;

    // Moves the registration to another dispatcher (or none). Registering again with the same
    // dispatcher keeps one registration.
    void attachToneDispatcher(ToneDispatcher* dispatcher, void* context);
    ToneDispatcher* toneDispatcher() const { return dispatcher; }
    void* toneContext() const { return context; }

private:
    friend class ToneDispatcher;
    ToneDispatcher* dispatcher = nullptr;
    void* context = nullptr;
};

class ToneDispatcher
{
public:
    static constexpr int ChannelCount = 4;
    static constexpr int AllChannels = 5;
    enum Change : int { ChangeReplaced = 0, ChangeAdded = 1, ChangeRemoved = 2 };

    // The engine: told before a tone is added to a channel, and after one was removed.
    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void onToneSourceChanged(int channel) = 0;
        virtual void onToneSelectionChanged(int channel, bool listEmpty) = 0;
    };

    ToneDispatcher();
    // Sources and the owner forget this dispatcher.
    ~ToneDispatcher();
    ToneDispatcher(const ToneDispatcher&) = delete;
    ToneDispatcher& operator=(const ToneDispatcher&) = delete;

    // In all operations the sender (a source, or null) is not told of its own change. Channels
    // outside 0 .. 3 are ignored.
    void notifySources(MidiInputSource* sender, int channel, int change);
    // Sounds a tone on a channel; a tone already sounding (same id) is struck again.
    void addTone(MidiInputSource* sender, int channel, const SelectedTone& tone, bool notify);
    // Ends a tone; a selected tone keeps sounding while the selection plays.
    void removeTone(MidiInputSource* sender, int channel, const SelectedTone& tone, bool notify);
    void clearTones(int channel, bool notify);
    // Selects a tone in the owner (exclusive: as the only one of all channels) or deselects it.
    void selectTone(MidiInputSource* sender, int channel, const SelectedTone& tone, bool select, bool exclusive);
    void notifyTonesMoved(MidiInputSource* sender, int channel, ToneSelectionOwner* owner);
    // The sounding tones of a channel for the owner or for null; other askers get an empty list.
    const ToneList& tonesOf(const ToneSelectionOwner* asker, int channel) const;
    void setOwner(ToneSelectionOwner* owner);
    void forgetOwner(ToneSelectionOwner* owner);
    ToneSelectionOwner* owner() const { return currentOwner; }
    void playSelection();
    void stopSelection(bool hard);
    bool isPlayingSelection() const { return playingSelection; }
    void clearOwnerSelection(bool notify);

    // Players are not owned; only channels 0 and 1 get them.
    void setPlayer(int channel, TonePlayer* player);
    TonePlayer* player(int channel) const;
    void setObserver(Observer* observer) { toneObserver = observer; }

    const std::vector<MidiInputSource*>& sources() const { return registered; }

private:
    friend class MidiInputSource;
    void addSource(MidiInputSource* source);
    void removeSource(MidiInputSource* source);
    // Runs f on every source but the sender; sources may come and go meanwhile.
    template <typename F>
    void forEachSource(MidiInputSource* sender, F f);
    static bool validChannel(int channel) { return channel >= 0 && channel < ChannelCount; }
    // Inserts and sounds (or strikes again) a tone; the tail of addTone.
    void soundTone(MidiInputSource* sender, int channel, const SelectedTone& tone, bool notify);

    ToneSelectionOwner* currentOwner = nullptr;
    std::array<ToneList, ChannelCount> sounding;
    bool playingSelection = false;
    std::vector<MidiInputSource*> registered;
    std::array<TonePlayer*, ChannelCount> players{};
    Observer* toneObserver = nullptr;
    SelectedTone toneBeingAdded;
    // Positions of the notification loops now running, kept right when a source leaves.
    std::vector<int*> runningLoops;
};
