// The tone dispatcher: what players, sources, the observer and the owner see for each operation;
// the tone record and its sorted lists; MIDI messages turned into tones.
#include "fakes/ToneRecorders.h"

#include "engine/audio-io/midi/MidiInput.h"
#include "engine/audio-io/midi/MidiStatus.h"
#include "options/FrequencyConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using ToneRecorders::idsOf;
using Notice = ToneRecorders::Source::Notice;

// Uses one number as both the tone's id and its note index, so the id lists compared below name
// exactly the tones that were passed in.
SelectedTone tone(int id)
{
    return SelectedTone::fromNote(id, id);
}

// Each test starts with a dispatcher that has players on channels 0 and 1, an observer, an active
// owner with an empty selection and two attached sources. The dispatcher is declared first because
// the sources take its address when they are constructed, and so that it is destroyed after them.
struct ToneDispatch : ::testing::Test
{
    ToneDispatcher dispatcher;
    ToneSelectionOwner owner;
    ToneRecorders::Player keys, sliders;
    ToneRecorders::Observer observer;
    // The order matters: view attaches before page, and the test of moved tones relies on view
    // being asked first.
    ToneRecorders::Source view{&dispatcher}, page{&dispatcher};

    void SetUp() override
    {
        dispatcher.setPlayer(0, &keys);
        dispatcher.setPlayer(1, &sliders);
        dispatcher.setObserver(&observer);
        owner.activate(dispatcher);
        // Attaching and activating can already leave entries in the recorders. They are cleared so
        // that the tests can compare whole lists from an empty start. The observer's calls are not
        // cleared, yet the first test compares them whole, so the set-up must not cause any.
        for (ToneRecorders::Player* p : {&keys, &sliders}) {
            p->lists.clear();
            p->stops.clear();
        }
        view.notices.clear();
        page.notices.clear();
    }
};

// The second note-on for an id that already sounds goes to the player as a retrigger, not as a new
// list, and the sources get no notice. The observer is still called for both note-ons, hence two
// equal entries.
TEST_F(ToneDispatch, ARepeatedNoteOnRetriggersWithoutTellingAnyone)
{
    dispatcher.addTone(&view, 0, tone(60), true);
    EXPECT_EQ(keys.lists, (std::vector<std::vector<int>>{{60}}));
    EXPECT_TRUE(view.notices.empty());  // its own change
    // The notice names the current owner, not the source that made the change. A source passed as
    // the first argument is left out of the round, while nullptr leaves nobody out.
    EXPECT_EQ(page.notices, (std::vector<Notice>{{&owner, 0, ToneDispatcher::ChangeAdded}}));

    dispatcher.addTone(nullptr, 0, tone(60), true);
    EXPECT_EQ(keys.retriggered, std::vector<int>{60});
    EXPECT_EQ(keys.lists.size(), 1u);
    EXPECT_EQ(page.notices.size(), 1u);
    EXPECT_EQ(idsOf(dispatcher.tonesOf(nullptr, 0)), std::vector<int>{60});
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"source 0", "source 0"}));

    dispatcher.removeTone(nullptr, 0, tone(60), true);
    EXPECT_EQ(keys.lists.back(), std::vector<int>{});
    EXPECT_EQ(page.notices.back(), (Notice{&owner, 0, ToneDispatcher::ChangeRemoved}));
    EXPECT_EQ(observer.calls.back(), "selection 0 empty");
    // A tone that does not sound: nothing at all.
    dispatcher.removeTone(nullptr, 0, tone(61), true);
    EXPECT_EQ(observer.calls.size(), 3u);
    EXPECT_EQ(keys.lists.size(), 2u);
}

// While the selection plays, a channel can hold both selected tones and played keys. With 60
// selected and 64 added, the note-off for 60 is ignored because it is selected, while the one for
// 64 takes effect, so {60} remains.
TEST_F(ToneDispatch, ANoteOffOfASelectedToneKeepsItSoundingWhileTheSelectionPlays)
{
    dispatcher.selectTone(nullptr, 0, tone(60), true, false);
    dispatcher.playSelection();
    EXPECT_EQ(keys.lists.back(), std::vector<int>{60});
    dispatcher.addTone(nullptr, 0, tone(64), true);
    dispatcher.removeTone(nullptr, 0, tone(60), true);  // the key of a selected tone is let go
    dispatcher.removeTone(nullptr, 0, tone(64), true);
    EXPECT_EQ(idsOf(dispatcher.tonesOf(&owner, 0)), std::vector<int>{60});

    // Deselecting ends it; stopping the selection silences everything.
    dispatcher.selectTone(nullptr, 0, tone(60), false, false);
    EXPECT_TRUE(dispatcher.tonesOf(&owner, 0).empty());
    EXPECT_EQ(keys.lists.back(), std::vector<int>{});
    // The selection is still playing here although it had become empty, so a newly selected tone
    // reaches its channel's player at once.
    dispatcher.selectTone(nullptr, 1, tone(2001), true, false);
    EXPECT_EQ(sliders.lists.back(), std::vector<int>{2001});
    // The argument is passed on to the player's stop, as the recorded value shows.
    dispatcher.stopSelection(true);
    EXPECT_TRUE(dispatcher.tonesOf(&owner, 1).empty());
    EXPECT_EQ(sliders.stops.back(), true);
    EXPECT_EQ(idsOf(owner.tones[1]), std::vector<int>{2001});  // the selection itself stays
}

// The last argument of selectTone makes the selection exclusive. Selecting 45 on channel 3 also
// empties channels 0 and 1, yet page gets a single notice, for channel 3, with ChangeReplaced.
TEST_F(ToneDispatch, ExclusiveSelectionReplacesEveryChannelAndIgnoresTheOnlySelectedTone)
{
    dispatcher.selectTone(&view, 0, tone(60), true, false);
    dispatcher.selectTone(&view, 1, tone(2001), true, false);
    page.notices.clear();

    dispatcher.selectTone(&view, 3, tone(45), true, true);
    EXPECT_TRUE(owner.tones[0].empty());
    EXPECT_TRUE(owner.tones[1].empty());
    EXPECT_EQ(idsOf(owner.tones[3]), std::vector<int>{45});
    EXPECT_EQ(page.notices, (std::vector<Notice>{{&owner, 3, ToneDispatcher::ChangeReplaced}}));
    EXPECT_TRUE(keys.lists.empty());  // selecting sounds only while the selection plays

    // Selecting the only selected tone exclusively once more must not toggle it off or send a
    // notice, so the count stays at 1.
    dispatcher.selectTone(&view, 3, tone(45), true, true);
    dispatcher.selectTone(&view, 3, tone(44), false, false);  // not selected: no change
    EXPECT_EQ(page.notices.size(), 1u);
    EXPECT_EQ(idsOf(owner.tones[3]), std::vector<int>{45});
}

// A change of owner during playback hands each channel the new owner's tones in place of the old
// ones. The sources get one notice for AllChannels instead of one per channel.
TEST_F(ToneDispatch, ANewOwnerWhilePlayingSoundsAtOnce)
{
    ToneSelectionOwner other;
    other.tones[0] = {tone(50), tone(55)};
    other.tones[1] = {tone(3002)};
    dispatcher.selectTone(nullptr, 0, tone(60), true, false);
    dispatcher.playSelection();
    view.notices.clear();

    dispatcher.setOwner(&other);
    EXPECT_EQ(keys.lists.back(), (std::vector<int>{50, 55}));
    EXPECT_EQ(sliders.lists.back(), std::vector<int>{3002});
    EXPECT_EQ(view.notices, (std::vector<Notice>{{&other, ToneDispatcher::AllChannels, ToneDispatcher::ChangeReplaced}}));
    // The previous owner's tones are not handed to anyone who asks for it.
    EXPECT_TRUE(dispatcher.tonesOf(&owner, 0).empty());
    // Asking with an owner gives tones only if that owner is the current one; asking with nullptr,
    // as further down, skips this check.
    EXPECT_EQ(idsOf(dispatcher.tonesOf(&other, 0)), (std::vector<int>{50, 55}));

    // Without playing, a new owner silences the channels.
    dispatcher.stopSelection(false);
    dispatcher.addTone(nullptr, 0, tone(70), true);
    dispatcher.setOwner(&owner);
    EXPECT_TRUE(dispatcher.tonesOf(nullptr, 0).empty());
    EXPECT_EQ(keys.stops.back(), false);
}

// Attaching page again must not create a second registration: one added tone gives one notice, and
// only view and page are listed.
TEST_F(ToneDispatch, ASourceRegisteredTwiceIsToldOnceAndSourcesMayLeaveWhileBeingTold)
{
    page.attachToneDispatcher(&dispatcher, nullptr);
    dispatcher.addTone(nullptr, 0, tone(60), true);
    EXPECT_EQ(page.notices.size(), 1u);
    EXPECT_EQ(dispatcher.sources().size(), 2u);

    // A source that goes away while the sources are being told: the others are still told.
    struct Leaving : ToneRecorders::Source
    {
        using Source::Source;
        // Points to the pointer that owns this object. Resetting it destroys the object inside its
        // own callback, so nothing may use the object after that, and the dispatcher must cope
        // with its list of sources shrinking during the round.
        std::unique_ptr<ToneRecorders::Source>* self = nullptr;
        void tonesChanged(ToneSelectionOwner*, int, int) override { self->reset(); }
    };
    auto leaving = std::make_unique<Leaving>(&dispatcher);
    std::unique_ptr<ToneRecorders::Source> holder(leaving.release());
    static_cast<Leaving*>(holder.get())->self = &holder;
    // Attached after the leaving source, so its notice shows that the round goes on past the
    // removed entry.
    ToneRecorders::Source last(&dispatcher);
    dispatcher.addTone(nullptr, 0, tone(62), true);
    EXPECT_FALSE(holder);
    EXPECT_EQ(last.notices.size(), 1u);
    EXPECT_EQ(page.notices.size(), 2u);
}

// The sources are asked in the order they attached, and the first one with an answer ends the
// search. View therefore supplies 2001 and 2002 even though page reports the move, and page, as
// the reporter, gets no notice. The result replaces the owner's selection and also reaches the
// player, without playSelection having been called.
TEST_F(ToneDispatch, MovedTonesComeFromTheFirstSourceThatKnowsThem)
{
    view.moved = {tone(2001), tone(2002)};
    page.moved = {tone(9)};
    dispatcher.notifyTonesMoved(&page, 1, &owner);
    EXPECT_EQ(view.movedAsked, 1);
    EXPECT_EQ(page.movedAsked, 0);
    EXPECT_EQ(idsOf(owner.tones[1]), (std::vector<int>{2001, 2002}));
    EXPECT_EQ(sliders.lists.back(), (std::vector<int>{2001, 2002}));
    EXPECT_EQ(idsOf(dispatcher.tonesOf(&owner, 1)), (std::vector<int>{2001, 2002}));
    EXPECT_EQ(view.notices, (std::vector<Notice>{{&owner, 1, ToneDispatcher::ChangeReplaced}}));
    EXPECT_TRUE(page.notices.empty());

    // Another owner's tones do not move.
    ToneSelectionOwner stranger;
    dispatcher.notifyTonesMoved(nullptr, 1, &stranger);
    EXPECT_EQ(view.movedAsked, 1);
}

// Covers both orders of destruction. A dying owner leaves the dispatcher with no owner rather than
// the earlier one, and a dying dispatcher clears the pointer its sources hold. Survivor is
// activated again so that the dispatcher goes away while it still has an owner.
TEST(ToneDispatcher, OwnersAndSourcesOutliveOrPrecedeTheDispatcherSafely)
{
    auto source = std::make_unique<ToneRecorders::Source>(nullptr);
    ToneSelectionOwner survivor;
    {
        ToneDispatcher dispatcher;
        source->attachToneDispatcher(&dispatcher, nullptr);
        survivor.activate(dispatcher);
        {
            ToneSelectionOwner shortLived;
            shortLived.activate(dispatcher);
            EXPECT_EQ(dispatcher.owner(), &shortLived);
        }
        EXPECT_EQ(dispatcher.owner(), nullptr);
        survivor.activate(dispatcher);
    }
    EXPECT_EQ(source->toneDispatcher(), nullptr);
    source.reset();  // must not reach the dispatcher that is gone
}

// ---- MIDI input

struct MidiCase
{
    unsigned char status, note, velocity;
    // The cases run in sequence on one dispatcher, so each list also holds what earlier messages
    // left sounding.
    std::vector<int> sounding;  // ids sounding on channel 0 afterwards
};

// The tone index is the MIDI note minus 12, but not below 0: note 69 gives 57, while notes 5 and
// 12 both give 0. Note 12 therefore retriggers the tone that note 5 started, and a single note-off
// for note 0 ends it.
TEST_F(ToneDispatch, MidiNotesOfTheFirstChannelBecomeTonesOfChannelZero)
{
    const MidiCase cases[] = {
        {Midi::NoteOn, 69, 100, {57}},      // A4: index 57
        {Midi::NoteOn, 5, 100, {0, 57}},    // notes 0 .. 12 share index 0
        {Midi::NoteOn, 12, 1, {0, 57}},     // the same tone: struck again
        {Midi::NoteOn | 1, 70, 100, {0, 57}},   // second MIDI channel: ignored
        {Midi::ControlChange, 64, 127, {0, 57}},   // a controller: ignored
        {Midi::NoteOn, 200, 100, {0, 57}},  // no such note
        {Midi::NoteOn, 69, 0, {0}},         // velocity 0 ends the note
        {Midi::NoteOff, 0, 64, {}},
    };
    for (const MidiCase& c : cases) {
        MidiInputRelay::applyMessage(dispatcher, c.status, c.note, c.velocity);
        EXPECT_EQ(idsOf(dispatcher.tonesOf(nullptr, 0)), c.sounding) << int(c.status) << " " << int(c.note);
    }
    EXPECT_EQ(keys.retriggered, std::vector<int>{0});
    MidiInputRelay::applyMessage(dispatcher, Midi::NoteOn, 69, 1);
    EXPECT_EQ(dispatcher.tonesOf(nullptr, 0).back(), SelectedTone::fromNote(57, 57));
}

// Of the six messages only on, off and on are queued; the short one, the clock byte and the one
// for another channel are dropped. Note 60 becomes index 48, and each delivered message gives the
// player its own list, so the off and on are not merged.
TEST_F(ToneDispatch, TheRelayQueuesOnlyFullNoteMessagesAndDeliversThemInOrder)
{
    MidiInputRelay relay(&dispatcher);
    const unsigned char on[] = {Midi::NoteOn, 60, 100}, off[] = {Midi::NoteOff, 60, 0}, shortOn[] = {Midi::NoteOn, 61}, clock[] = {0xF8, 0, 0},
                        other[] = {Midi::NoteOn | 15, 62, 100};
    relay.post(on, 3);
    relay.post(shortOn, 2);
    relay.post(clock, 3);
    relay.post(other, 3);
    relay.post(off, 3);
    relay.post(on, 3);
    EXPECT_TRUE(dispatcher.tonesOf(nullptr, 0).empty());  // nothing happens on the posting thread
    EXPECT_EQ(relay.deliverPending(), 3);
    EXPECT_EQ(keys.lists, (std::vector<std::vector<int>>{{48}, {}, {48}}));
}

// A keyboard faster than the GUI thread: what fits waits whole and in order, the rest is dropped,
// the GUI thread takes the backlog in parts, and later messages get through again.
TEST_F(ToneDispatch, AFloodIsCutAtTheQueueAndTakenInParts)
{
    MidiInputRelay relay(&dispatcher);
    const unsigned char on[] = {Midi::NoteOn, 60, 100}, off[] = {Midi::NoteOff, 60, 0};
    constexpr int posted = 40000;
    // Nothing is delivered during this loop, so the queue fills up and keeps an unbroken run from
    // the start. The alternation checked below depends on that.
    for (int i = 0; i < posted; ++i)
        relay.post(i % 2 == 0 ? on : off, 3);
    int delivered = 0, parts = 0;
    // A return value of 0 means that the queue is empty and ends the loop.
    for (int n = relay.deliverPending(); n > 0; n = relay.deliverPending(), ++parts) {
        EXPECT_LE(n, 8192);
        delivered += n;
    }
    EXPECT_GT(parts, 1);
    EXPECT_GT(delivered, 1000);
    EXPECT_LT(delivered, posted);
    // Each message alternately adds and removes middle C: a torn or reordered one would not.
    ASSERT_EQ(keys.lists.size(), static_cast<std::size_t>(delivered));
    for (std::size_t i = 0; i < keys.lists.size(); ++i)
        ASSERT_EQ(keys.lists[i], i % 2 == 0 ? std::vector<int>{48} : std::vector<int>{}) << i;

    relay.post(on, 3);
    relay.post(off, 3);
    // The count shows that the queue takes messages again. The channel ends up silent whether the
    // flood's last delivered message was an on or an off, since the on would then merely
    // retrigger.
    EXPECT_EQ(relay.deliverPending(), 2);
    EXPECT_TRUE(dispatcher.tonesOf(nullptr, 0).empty());
}

// ---- The tone record

TEST(SelectedTone, NotesFrequenciesAndBends)
{
    const FrequencyConverter& f = FrequencyConverter::instance();
    const double a1 = f.a1Freq();
    const SelectedTone a4 = SelectedTone::fromNote(7, 57);
    EXPECT_EQ(a4.id, 7);
    EXPECT_FLOAT_EQ(a4.frequency, float(f.noteFrequency(57)));
    EXPECT_EQ(a4.midiChannel, -1);
    // Beyond the converter's notes: equal steps from the reference pitch.
    EXPECT_NEAR(SelectedTone::fromNote(0, 160).frequency, a1 * std::pow(2.0, (160 - 57) / 12.0), 0.05);

    struct Case
    {
        double cents;   // from A4
        int note;
        int bend;
    };
    for (const Case& c : {Case{0, 57, 0}, Case{40, 57, 1638}, Case{-40, 57, -1638}, Case{60, 58, -1638}, Case{45, 57, 1843}}) {
        const float hz = float(f.noteFrequency(57) * std::pow(2.0, c.cents / 1200.0));
        const SelectedTone t = SelectedTone::fromFrequency(3, hz);
        EXPECT_EQ(t.note, c.note) << c.cents;
        EXPECT_NEAR(t.pitchBend, c.bend, 1) << c.cents;
        EXPECT_EQ(t.side, 0);
        // Changing the frequency of an existing tone must give the same note and bend as building
        // it from that frequency, and must leave its side alone.
        SelectedTone moved = a4;
        moved.side = 1;
        moved.setFrequency(hz);
        EXPECT_EQ(moved.note, t.note);
        EXPECT_EQ(moved.pitchBend, t.pitchBend);
        EXPECT_EQ(moved.side, 1);
    }
    EXPECT_EQ(SelectedTone::fromNoteAndCents(1, 450.0f, 57, 39.1f, 2).pitchBend, 1601);  // 39.1 / 200 x 8191 = 1601.3
    // -0.0122 / 200 x 8191 is about -0.4997, just short of half a step, so it rounds to 0.
    EXPECT_EQ(SelectedTone::fromNoteAndCents(1, 450.0f, 57, -0.0122f, 2).pitchBend, 0);
}

// The second 5 adds no entry. Inserting returns false when the id is already in the list, and
// erasing returns false when it is not.
TEST(SelectedTone, ListsStaySortedWithOneTonePerId)
{
    ToneList list;
    for (int id : {5, 1, 9, 5, 3})
        insertSortedTone(list, tone(id));
    EXPECT_EQ(idsOf(list), (std::vector<int>{1, 3, 5, 9}));
    EXPECT_FALSE(insertSortedTone(list, tone(9)));
    EXPECT_TRUE(containsTone(list, tone(3)));
    EXPECT_FALSE(containsTone(list, tone(4)));
    EXPECT_TRUE(eraseTone(list, tone(3)));
    EXPECT_FALSE(eraseTone(list, tone(3)));
    EXPECT_EQ(idsOf(list), (std::vector<int>{1, 5, 9}));
}

} // namespace
