/*
 * Checks the in-memory list of events: EventStore, which keeps them in fixed-size chunks, and
 * Recording, whose appends depend on a flag held by the caller. Lists from numbered() have
 * contents, click count and duration that can be worked out from their length, so tests compare
 * whole lists and summaries across chunk edges. Spare chunks are handed in by the caller, and may
 * come from a list no longer wanted.
 */
#include "model/recording.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace quorvel {
namespace {

// --- EventStore ---

std::vector<Event> numbered(std::size_t n) {
    // Every third event, from index 0, is a press, so n events hold n / 3 presses rounded up. The
    // coordinates i and -i make each event distinct, so a lost or swapped one shows.
    std::vector<Event> events;
    for (std::size_t i = 0; i < n; ++i)
        events.push_back(make_event(static_cast<double>(i) / 100.0, i % 3 == 0 ? Kind::left_down : Kind::move,
                                    static_cast<std::int32_t>(i), -static_cast<std::int32_t>(i)));
    return events;
}

TEST(EventStore, KeepsEveryEventInOrderAcrossChunkBoundaries) {
    const std::size_t C = EventStore::CHUNK_EVENTS;
    // The lengths lie on both sides of a chunk's edge, where an index slip would show, and the
    // last one ends in a partly filled chunk.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, C - 1, C, C + 1, 3 * C + 5}) {
        SCOPED_TRACE(n);
        const std::vector<Event> events = numbered(n);
        EventStore appended;
        for (const Event& e : events) appended.append(e);
        EXPECT_EQ(appended.to_vector(), events);
        EXPECT_EQ(EventStore(events).to_vector(), events);
        // (n + 2) / 3 rounds up: four events have presses at 0 and 3, and 6 / 3 = 2. An empty list
        // has no last event to ask, so its duration is 0.
        const RecordingSummary want{n, (n + 2) / 3, n ? events.back().t : 0.0};
        EXPECT_EQ(appended.summary(), want);
        EXPECT_EQ(appended.click_count(), want.clicks);
        EXPECT_EQ(appended.duration(), want.duration);
        EXPECT_EQ(appended.empty(), n == 0);
    }
}

TEST(EventStore, DurationIsTheLastEventsTimeNotTheLargest) {
    const EventStore store(
        {make_event(1.0, Kind::move, 0, 0), make_event(9.0, Kind::left_down, 0, 0), make_event(4.0, Kind::left_up, 0, 0)});
    // A running maximum would give 9.0 here.
    EXPECT_EQ(store.duration(), 4.0);
    EXPECT_EQ(store.click_count(), 1u);
}

TEST(EventStore, SnapshotKeepsItsLengthWhileMoreIsAppended) {
    EventStore store(numbered(EventStore::CHUNK_EVENTS - 2));
    const auto snapshot = store.snapshot();
    // Two of the ten events fill the chunk the snapshot already covers and eight go into a new
    // one, so neither kind of append may show through.
    for (const Event& e : numbered(10)) store.append(e);
    EXPECT_EQ(snapshot.to_vector(), numbered(EventStore::CHUNK_EVENTS - 2));
}

TEST(EventStore, AppendSaysWhenItBeginsAChunkSoThatASpareCanBeAdded) {
    const std::size_t C = EventStore::CHUNK_EVENTS;
    EventStore store;
    EXPECT_TRUE(store.needs_spare());
    store.add_spare(EventStore::make_chunk());
    EXPECT_FALSE(store.needs_spare());
    std::vector<std::size_t> began;
    const std::vector<Event> events = numbered(2 * C + 1);
    for (std::size_t i = 0; i < events.size(); ++i)
        if (store.append(events[i])) began.push_back(i);
    // The one spare serves the first chunk only; at C and 2 * C append has to get a chunk without
    // one and still report the start.
    EXPECT_EQ(began, (std::vector<std::size_t>{0, C, 2 * C}));
    EXPECT_TRUE(store.needs_spare()) << "the first chunk used the spare";
    EXPECT_EQ(store.to_vector(), events) << "chunks with and without a spare hold the same";
}

TEST(EventStore, ReusesAChunkOfAListNoLongerWanted) {
    EventStore with_spare;
    with_spare.add_spare(EventStore::make_chunk());
    EXPECT_TRUE(EventStore::reuse_chunk(std::move(with_spare)));
    EXPECT_TRUE(EventStore::reuse_chunk(EventStore(numbered(10))));
    // A store with neither events nor a spare has no chunk to give.
    EXPECT_FALSE(EventStore::reuse_chunk(EventStore{}));
    EventStore next;
    next.add_spare(EventStore::reuse_chunk(EventStore(numbered(10))));
    // The reused chunk held ten events before; the new list must count from zero and show five.
    for (const Event& e : numbered(5)) next.append(e);
    EXPECT_EQ(next.to_vector(), numbered(5));
}

// --- Recording ---

TEST(Recording, CountsPressesOnlySoOneClickIsOneWhateverElseIsThere) {
    struct Case {
        const char* what;
        std::vector<Kind> kinds;
        std::size_t clicks;
    };
    const Case cases[] = {
        {"ld then lu", {Kind::left_down, Kind::left_up}, 1},
        {"wheel and move", {Kind::wheel, Kind::move, Kind::move}, 0},
        {"releases alone", {Kind::left_up, Kind::right_up, Kind::middle_up, Kind::x1_up, Kind::x2_up}, 0},
        {"every press", {Kind::left_down, Kind::right_down, Kind::middle_down, Kind::x1_down, Kind::x2_down}, 5},
        {"a click among moves", {Kind::move, Kind::left_down, Kind::move, Kind::wheel, Kind::left_up}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Event> events;
        for (Kind k : c.kinds) events.push_back(make_event(0.5, k, 1, 2));
        const Recording assigned(events);
        EXPECT_EQ(assigned.summary().clicks, c.clicks);
        Recording appended;
        const std::atomic<bool> open{true};
        // Events arriving one by one must be counted just as those passed to the constructor. The
        // flag is read, not owned, by the recording.
        for (const Event& e : events) appended.append_while(open, e);
        EXPECT_EQ(appended.summary().clicks, c.clicks);
        EXPECT_EQ(appended.summary().events, events.size());
    }
}

TEST(Recording, AppendsNothingOnceItsRecordingHasClosed) {
    Recording r;
    r.begin();
    const std::atomic<bool> closed{false};
    EXPECT_FALSE(r.append_while(closed, make_event(0.1, Kind::left_down, 0, 0)));
    EXPECT_TRUE(r.empty());
}

TEST(Recording, ReplaceCopyAndClearWorkOnTheWholeList) {
    const auto recording = std::make_unique<Recording>();
    const std::vector<Event> loaded = numbered(3 * EventStore::CHUNK_EVENTS + 7);
    recording->replace(loaded);
    EXPECT_EQ(recording->copy(), loaded);
    EXPECT_EQ(recording->summary(), (RecordingSummary{loaded.size(), (loaded.size() + 2) / 3, loaded.back().t}));
    recording->clear();
    EXPECT_TRUE(recording->empty());
    // clear() has to reset the counts and the duration along with the events, or the old clicks
    // would carry over.
    EXPECT_EQ(recording->summary(), RecordingSummary{});
}

}  // namespace
}  // namespace quorvel
