#include "model/recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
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

TEST(EventStore, SharedEventsKeepTheirLengthWhileMoreIsAppended) {
    const auto store = std::make_shared<EventStore>(numbered(EventStore::CHUNK_EVENTS - 2));
    const Events shared(store);
    for (const Event& e : numbered(10)) store->append(e);
    EXPECT_EQ(shared.to_vector(), numbered(EventStore::CHUNK_EVENTS - 2));
    EXPECT_EQ(shared.size(), EventStore::CHUNK_EVENTS - 2);
}

TEST(Events, IndexAndIterationReadEveryEventAcrossChunkBoundaries) {
    const std::size_t C = EventStore::CHUNK_EVENTS;
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, C, C + 1, 2 * C + 3}) {
        SCOPED_TRACE(n);
        const std::vector<Event> want = numbered(n);
        const Events events(want);
        ASSERT_EQ(events.size(), n);
        EXPECT_EQ(events.empty(), n == 0);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(events[i], want[i]) << i;
        EXPECT_EQ(std::vector<Event>(events.begin(), events.end()), want);
    }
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

TEST(EventStore, EraseMovesTheRestUpAndGoesOnAppendingAfterIt) {
    const std::size_t C = EventStore::CHUNK_EVENTS;
    struct Case {
        std::size_t n, first, end;
    };
    const Case cases[] = {
        {10, 3, 7},        {10, 0, 10},       {10, 7, 10},    {10, 4, 4},      {10, 8, 99},
        {C + 3, 2, C + 1}, {2 * C, C, 2 * C}, {3 * C + 5, 1, 2 * C + 9}, {C, C - 1, C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " erase [" << c.first << ", " << c.end << ")");
        std::vector<Event> want = numbered(c.n);
        EventStore store(want);
        store.erase(c.first, c.end);
        want.erase(want.begin() + static_cast<std::ptrdiff_t>(std::min(c.first, want.size())),
                   want.begin() + static_cast<std::ptrdiff_t>(std::min(c.end, want.size())));
        EXPECT_EQ(store.to_vector(), want);
        std::size_t clicks = 0;
        for (const Event& e : want) clicks += is_press(e.kind);
        EXPECT_EQ(store.summary(), (RecordingSummary{want.size(), clicks, want.empty() ? 0.0 : want.back().t}));
        // Appends after an erase land after what is left, across the chunk boundaries erase moved.
        for (const Event& e : numbered(C + 2)) {
            store.append(e);
            want.push_back(e);
        }
        EXPECT_EQ(store.to_vector(), want);
    }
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

// What a playback holds must stay as it was taken, whatever the recording does next, and the
// recording must go on as if nothing shared it.
TEST(Recording, SharedEventsStayAsTheyWereWhateverTheRecordingDoesNext) {
    const std::size_t C = EventStore::CHUNK_EVENTS;
    const std::atomic<bool> open{true};
    const std::vector<Event> taken = numbered(2 * C + 5);
    const Event late = make_event(99.0, Kind::left_up, 1, 1);
    std::vector<Event> appended = taken;
    appended.push_back(late);
    std::vector<Event> erased = taken;
    erased.erase(erased.begin() + 3, erased.begin() + static_cast<std::ptrdiff_t>(C + 1));
    struct Case {
        const char* what;
        std::function<void(Recording&)> then;
        std::vector<Event> recording_after;
    };
    const Case cases[] = {
        {"appended to", [&](Recording& r) { r.append_while(open, late); }, appended},
        {"erased", [&](Recording& r) { r.erase(3, C + 1); }, erased},
        {"replaced by a load", [](Recording& r) { r.replace(numbered(4)); }, numbered(4)},
        {"cleared", [](Recording& r) { r.clear(); }, {}},
        {"begun anew", [](Recording& r) { r.begin(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recording recording(taken);
        const Events shared = recording.events();
        c.then(recording);
        EXPECT_EQ(shared.to_vector(), taken);
        EXPECT_EQ(recording.copy(), c.recording_after);
        EXPECT_EQ(recording.summary().events, c.recording_after.size());
        // A new recording must not fill the shared list's chunks.
        recording.begin();
        for (const Event& e : numbered(C + 1)) recording.append_while(open, e);
        EXPECT_EQ(shared.to_vector(), taken);
    }
}

}  // namespace
}  // namespace quorvel
