// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pulse/tonetimeline.h"

#include <cctype>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace diapason {
namespace {

// Tables of worked cases pin the arithmetic that places tones and loop pieces in a playback
// stream, counted in frames at 48 to the millisecond. Each case hands over a server's write and
// read indices as plain numbers, so no server, device or clock takes part. ToneTimeline carries
// state from one tone to the next, so its calls must come in order; the loop, layout and wait
// functions are given all they work from. A loop piece's life is covered in steps: placed after
// the last one, given its carrying on, laid out, then waited for. The parameterised suites turn
// their tags into test names here, while the plain tests trace them.
std::string tagOf(const char* tag)
{
    std::string name;
    for (const char* c = tag; *c != '\0'; ++c) {
        // GoogleTest refuses parameter names with spaces or punctuation, so each such character
        // becomes an underscore. Two tags of one table that differ only in punctuation would
        // collide, and names must be unique. The cast matters because std::isalnum is undefined
        // for a negative char.
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

// What the last tone left, then what the server says when the next one is
// placed: how far after the read index that one starts.
struct PlaceRow
{
    const char* tag;
    // Picks the calls made on a fresh timeline before the tone is placed; lastEnd is read only for
    // the two Taken cases, and the other rows put -1 there.
    enum class Last { Nothing, Taken, PlaysOn, TakenThenCorked } last;
    std::int64_t lastEnd; // where the last tone was taken to its end
    // Empty stands for a server that gave no answer; the tone then starts at the read index,
    // offset 0, even when a gap was due.
    std::optional<StreamIndices> said;
    std::int64_t offset;
    // Whether the timeline wants indices before it can place the tone. It does so only when an
    // earlier tone left something to keep clear of.
    bool asksFirst;
};

class PlaceTone : public ::testing::TestWithParam<PlaceRow>
{
};

TEST_P(PlaceTone, StartsWholeAfterWhatIsQueuedAndTwoMillisecondsAfterTheLastTone)
{
    const PlaceRow& row = GetParam();
    ToneTimeline timeline;
    switch (row.last) {
    case PlaceRow::Last::Nothing:
        break;
    case PlaceRow::Last::Taken:
        timeline.toneTaken(row.lastEnd);
        break;
    case PlaceRow::Last::PlaysOn:
        // No end is handed over here, so the next tone can only be placed by the write index: all
        // that is queued has to play first.
        timeline.tonePlaysOn();
        break;
    case PlaceRow::Last::TakenThenCorked:
        timeline.toneTaken(row.lastEnd);
        // Forgetting drops the end just recorded. With the same indices, the row that does not
        // forget waits 96 frames, while this one starts at 0 and asks for nothing.
        timeline.forget();
        break;
    }
    // Has to be checked before placeTone, which uses up what the last tone left and makes this
    // false.
    EXPECT_EQ(timeline.needsIndices(), row.asksFirst);
    // After a taken tone the start is its end plus 96 frames, less the read index, and not below
    // 0: 48000 + 96 - 48048 = 48. After one that plays on it is write less read, 62400 - 48000 =
    // 14400, again not below 0.
    EXPECT_EQ(timeline.placeTone(row.said), row.offset);
    // What the last tone left is spent: the one after follows this one.
    EXPECT_FALSE(timeline.needsIndices());
    // With 10000 frames between the indices, a timeline that still held a tone playing on would
    // answer 10000. A leftover end of 48000 would give 0 here as well, so that case is caught by
    // the needsIndices check above.
    EXPECT_EQ(timeline.placeTone(StreamIndices{.write = 100000, .read = 90000}), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlaceTone,
    ::testing::Values(PlaceRow{"first tone at the read index", PlaceRow::Last::Nothing, -1,
                               std::nullopt, 0, false},
                      PlaceRow{"at once after a tone: the whole 2 ms", PlaceRow::Last::Taken, 48000,
                               StreamIndices{.write = 56192, .read = 48000}, 96, true},
                      PlaceRow{"1 ms of the silence taken: the other 1 ms", PlaceRow::Last::Taken,
                               48000, StreamIndices{.write = 56192, .read = 48048}, 48, true},
                      PlaceRow{"read index past the write index, long after", PlaceRow::Last::Taken,
                               48000, StreamIndices{.write = 56192, .read = 60000}, 0, true},
                      PlaceRow{"exactly 2 ms taken", PlaceRow::Last::Taken, 48000,
                               StreamIndices{.write = 56192, .read = 48096}, 0, true},
                      PlaceRow{"behind: after the 300 ms still queued", PlaceRow::Last::PlaysOn, -1,
                               StreamIndices{.write = 62400, .read = 48000}, 14400, true},
                      PlaceRow{"behind, but all taken since", PlaceRow::Last::PlaysOn, -1,
                               StreamIndices{.write = 62400, .read = 64000}, 0, true},
                      PlaceRow{"the server cannot say", PlaceRow::Last::Taken, 48000, std::nullopt,
                               0, true},
                      PlaceRow{"corked since: afresh", PlaceRow::Last::TakenThenCorked, 48000,
                               StreamIndices{.write = 56192, .read = 48000}, 0, false}),
    [](const ::testing::TestParamInfo<PlaceRow>& row) { return tagOf(row.param.tag); });

struct PlayedRow
{
    const char* tag;
    StreamIndices afterWrites; // the first answer after the tone was written
    // The write index stays the same in each row, so the read index alone decides whether the tone
    // has played.
    StreamIndices later;
    // Counted as one past the last sample: a tone of 9600 frames from 0 has its last sample at
    // 9599.
    std::int64_t toneEnd;
    bool played;
};

class TonePlayed : public ::testing::TestWithParam<PlayedRow>
{
};

TEST_P(TonePlayed, OnceTheReadIndexPassesItsLastSample)
{
    const PlayedRow& row = GetParam();
    // The end is found backwards from the write index, less the 8192 frames of padding written
    // behind the tone: 17792 - 8192 = 9600. Whether the read index stood at 0 or 100 makes no
    // difference.
    const std::int64_t end = ToneTimeline::toneEndFrom(row.afterWrites);
    EXPECT_EQ(end, row.toneEnd);
    // The boundary is inclusive: a read index of 9599 leaves one sample to take, and 9600 counts
    // as played. Reading on into the padding, or beyond the write index, still counts.
    EXPECT_EQ(ToneTimeline::hasPlayed(end, row.later), row.played);
}

INSTANTIATE_TEST_SUITE_P(Table, TonePlayed,
                         ::testing::Values(PlayedRow{"still sounding",
                                                     {.write = 17792, .read = 100},
                                                     {.write = 17792, .read = 9599},
                                                     9600,
                                                     false},
                                           PlayedRow{"last sample taken",
                                                     {.write = 17792, .read = 100},
                                                     {.write = 17792, .read = 9600},
                                                     9600,
                                                     true},
                                           PlayedRow{"read on into the padding",
                                                     {.write = 17792, .read = 0},
                                                     {.write = 17792, .read = 12000},
                                                     9600,
                                                     true},
                                           PlayedRow{"read past the write index",
                                                     {.write = 17792, .read = 0},
                                                     {.write = 17792, .read = 20000},
                                                     9600,
                                                     true}),
                         [](const ::testing::TestParamInfo<PlayedRow>& row) {
                             return tagOf(row.param.tag);
                         });

// A loop whose last piece lies at [0, 48000) of the stream, carrying on to
// 62400 where its fade-out begins; the next piece, or the loop's end, placed
// from where the server says it reads.
constexpr LoopLayout kFirstPiece{.origin = 0, .pieceStart = 0, .pieceEnd = 48000, .fadeAt = 62400};
// The same loop one piece later: the origin stays while the other three move on by 48000. Its
// start above 0 lets a row put the read index before the piece.
constexpr LoopLayout kSecondPiece{
    .origin = 0, .pieceStart = 48000, .pieceEnd = 96000, .fadeAt = 110400};
// Frames of fade-out, 4 ms. A restart has to clear them, so after kFirstPiece it comes no earlier
// than 62400 + 192 = 62592.
constexpr std::int64_t kFade = 192;

struct JoinRow
{
    const char* tag;
    LoopLayout loop;
    StreamIndices said;
    // Join goes on with the tone that is sounding; Restart comes after that tone has faded out and
    // fades in anew.
    LoopPlace::Kind kind;
    std::int64_t at;
    std::optional<std::int64_t> endAt; // the loop's fade-out, were it released instead
    // True for a new pitch, which keeps 960 frames ahead of the read index instead of 240. It
    // stands last so that rows without a change can leave it out.
    bool changesSound = false;
};

class LoopPlacement : public ::testing::TestWithParam<JoinRow>
{
};

TEST_P(LoopPlacement, JoinsWherePlayedOnNeverBehindTheReadIndexNorBehindMuchUnplayed)
{
    const JoinRow& row = GetParam();
    // A piece goes at the later of the last piece's end and the read index plus its lead: 47000 +
    // 240 falls short of 48000, so 48000; 50400 + 240 gives 50640. If that lands in the fade-out,
    // as 62200 + 240 = 62440 does, it restarts at 62592, or at the read index plus the lead when
    // that is later, as with 90000 + 240 = 90240.
    const LoopPlace place = placeLoopPiece(row.loop, row.said, kFade, row.changesSound);
    EXPECT_EQ(place.kind, row.kind);
    EXPECT_EQ(place.at, row.at);
    // Worked out from the same answer as if no piece had come: 960 frames past the read index, but
    // not before the piece's end, so 50400 gives 51360. Empty means that point falls beyond
    // fadeAt, as 62100 + 960 = 63060 does, and the loop's own fade-out is left to play.
    EXPECT_EQ(placeLoopEnd(row.loop, row.said), row.endAt);
}

// The stalled rows are the exception to waiting for the piece's end. With 13000 frames unplayed
// (read at 35000) the piece is kept and the next queued at 48000; with 47000 unplayed (read at
// 1000) it is overwritten from 1240. Where the read index has not reached the piece at all, the
// new one goes no earlier than pieceStart, hence 48000 for kSecondPiece rather than 40240.
INSTANTIATE_TEST_SUITE_P(
    Table, LoopPlacement,
    ::testing::Values(JoinRow{"early, the piece's end not read yet",
                              kFirstPiece,
                              {.write = 70592, .read = 47000},
                              LoopPlace::Kind::Join,
                              48000,
                              48000},
                      JoinRow{"on time, read to the piece's end",
                              kFirstPiece,
                              {.write = 70592, .read = 48000},
                              LoopPlace::Kind::Join,
                              48240,
                              48960},
                      JoinRow{"a tick 50 ms late",
                              kFirstPiece,
                              {.write = 70592, .read = 50400},
                              LoopPlace::Kind::Join,
                              50640,
                              51360},
                      JoinRow{"late, just before the fade-out",
                              kFirstPiece,
                              {.write = 70592, .read = 62100},
                              LoopPlace::Kind::Join,
                              62340,
                              std::nullopt},
                      JoinRow{"later, in the fade-out: after it, fading in",
                              kFirstPiece,
                              {.write = 70592, .read = 62200},
                              LoopPlace::Kind::Restart,
                              62592,
                              std::nullopt},
                      JoinRow{"long after, the read index past the write index",
                              kFirstPiece,
                              {.write = 70592, .read = 90000},
                              LoopPlace::Kind::Restart,
                              90240,
                              std::nullopt},
                      JoinRow{"behind by a large quantum: queued after the piece",
                              kFirstPiece,
                              {.write = 70592, .read = 35000},
                              LoopPlace::Kind::Join,
                              48000,
                              48000},
                      JoinRow{"stalled, the piece hardly played: replaced from the read index",
                              kFirstPiece,
                              {.write = 70592, .read = 1000},
                              LoopPlace::Kind::Join,
                              1240,
                              1960},
                      JoinRow{"stalled before the piece began: it is replaced whole",
                              kSecondPiece,
                              {.write = 118592, .read = 40000},
                              LoopPlace::Kind::Join,
                              48000,
                              48000},
                      JoinRow{"a new pitch on time: 20 ms from the read index",
                              kFirstPiece,
                              {.write = 70592, .read = 48000},
                              LoopPlace::Kind::Join,
                              48960,
                              48960,
                              true},
                      JoinRow{"a new pitch, early: at the piece's end",
                              kFirstPiece,
                              {.write = 70592, .read = 47000},
                              LoopPlace::Kind::Join,
                              48000,
                              48000,
                              true},
                      JoinRow{"a new pitch that would land in the fade-out: after it",
                              kFirstPiece,
                              {.write = 70592, .read = 61500},
                              LoopPlace::Kind::Restart,
                              62592,
                              std::nullopt,
                              true}),
    [](const ::testing::TestParamInfo<JoinRow>& row) { return tagOf(row.param.tag); });

struct LateEndRow
{
    const char* tag;
    StreamIndices said;
    // Extra frames added to the 960, here for a write that takes time to arrive: a round trip of 5
    // ms is 240 frames, kept twice as 480.
    std::int64_t lateFrames;
    std::optional<std::int64_t> endAt;
};

// The fade-out keeps what a write may come late by on top of its 20 ms, from
// the read index told; where that lands in the carrying on's own fade-out,
// that one plays.
TEST(LoopEnd, KeepsWhatAWriteMayComeLateByAheadOfTheReadIndex)
{
    // Worked through: 48000 + 480 + 960 = 49440. From 46000 the sum is 47440, before the piece's
    // end, so 48000 stands. From 61000 with 960 late it is 62920, past the fade-out at 62400, so
    // there is no end to place.
    const LateEndRow rows[] = {
        {"answered at once", {.write = 70592, .read = 48000}, 0, 48960},
        {"a round trip of 5 ms, twice kept", {.write = 70592, .read = 48000}, 480, 49440},
        {"early: the piece's end still ahead", {.write = 70592, .read = 46000}, 480, 48000},
        {"late near the carrying on's own fade-out",
         {.write = 70592, .read = 61000},
         960,
         std::nullopt},
    };
    for (const LateEndRow& row : rows) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(placeLoopEnd(kFirstPiece, row.said, row.lateFrames), row.endAt);
    }
}

// What a piece carries on with, from where it goes in kFirstPiece.
TEST(LoopCarryOn, IsShortOnlyForAJoinOverTheUnplayedPiece)
{
    // Only a join before pieceEnd is short, 2400 frames (50 ms) against 14400 (300 ms). A join at
    // exactly 48000 overwrites nothing of the piece and gets the full length, and so does a
    // restart at 1240, whatever its position.
    const struct
    {
        const char* tag;
        LoopPlace place;
        std::int64_t frames;
    } rows[] = {
        {"on time, after the piece", {LoopPlace::Kind::Join, 48240}, 14400},
        {"at the piece's very end", {LoopPlace::Kind::Join, 48000}, 14400},
        {"stalled, over the piece", {LoopPlace::Kind::Join, 1240}, 2400},
        {"a restart fades in afresh", {LoopPlace::Kind::Restart, 62592}, 14400},
        {"a restart is never short", {LoopPlace::Kind::Restart, 1240}, 14400},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(carryOnFramesAt(kFirstPiece, row.place), row.frames);
    }
}

// Compares field by field with EXPECT, so one run shows every field that differs; the caller's
// SCOPED_TRACE tells which row it was.
void expectLayout(const LoopLayout& actual, const LoopLayout& expected)
{
    EXPECT_EQ(actual.origin, expected.origin);
    EXPECT_EQ(actual.pieceStart, expected.pieceStart);
    EXPECT_EQ(actual.pieceEnd, expected.pieceEnd);
    EXPECT_EQ(actual.fadeAt, expected.fadeAt);
}

// A 200 ms piece (9600 frames) written where its loop says, with its carrying
// on and a 192-frame fade-out: the layout in the stream's frames, the tone's
// in the loop's own.
TEST(PieceLayout, PutsTheFadeOutAfterTheCarryingOnInBothFrames)
{
    const struct
    {
        const char* tag;
        // The layout as it stands when the new piece is placed: pieceStart is already the new
        // piece's, while pieceEnd and fadeAt are still the previous one's and get replaced.
        LoopLayout loop;
        std::int64_t carryOn;
        LoopLayout laidOut;
        // Where the piece starts counted from the loop's origin. Only the row with origin 1000
        // tells this from the stream position: 50000 - 1000 = 49000.
        std::int64_t base;
        std::int64_t fadeAt;
        // The whole length to write: piece, carrying on and fade-out, 9600 + 14400 + 192 = 24192,
        // or 12192 when the carrying on is 2400.
        std::int64_t frames;
    } rows[] = {
        {"a first piece",
         {.origin = 0, .pieceStart = 0, .pieceEnd = 0, .fadeAt = 0},
         14400,
         {.origin = 0, .pieceStart = 0, .pieceEnd = 9600, .fadeAt = 24000},
         0,
         24000,
         24192},
        {"a join on time",
         {.origin = 0, .pieceStart = 48240, .pieceEnd = 48000, .fadeAt = 62400},
         14400,
         {.origin = 0, .pieceStart = 48240, .pieceEnd = 57840, .fadeAt = 72240},
         48240,
         72240,
         24192},
        {"a join in a loop that began at 1000",
         {.origin = 1000, .pieceStart = 50000, .pieceEnd = 49000, .fadeAt = 63400},
         14400,
         {.origin = 1000, .pieceStart = 50000, .pieceEnd = 59600, .fadeAt = 74000},
         49000,
         73000,
         24192},
        {"a stalled join, carrying on 50 ms",
         {.origin = 0, .pieceStart = 1240, .pieceEnd = 48000, .fadeAt = 62400},
         2400,
         {.origin = 0, .pieceStart = 1240, .pieceEnd = 10840, .fadeAt = 13240},
         1240,
         13240,
         12192},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        // In the stream the piece ends at 50000 + 9600 = 59600 and fades at 59600 + 14400 = 74000;
        // the tone's own fadeAt takes off the origin of 1000, giving 73000. Mixing the two frames
        // goes unseen in a loop with origin 0.
        const PieceLayout laid = layOutPiece(row.loop, 9600, row.carryOn, kFade);
        expectLayout(laid.loop, row.laidOut);
        EXPECT_EQ(laid.base, row.base);
        EXPECT_EQ(laid.fadeAt, row.fadeAt);
        EXPECT_EQ(laid.frames, row.frames);
    }
}

// The first piece as written at 0 (24192 frames: 200 ms, its carrying on, the
// fade-out), moved to where the server's write index puts it.
TEST(FirstPiece, EndsWithItsPaddingAtTheWriteIndex)
{
    constexpr LoopLayout kWritten{.origin = 0, .pieceStart = 0, .pieceEnd = 9600, .fadeAt = 24000};
    const struct
    {
        const char* tag;
        StreamIndices said;
        LoopLayout placed;
    } rows[] = {
        {"at the stream's start",
         {.write = 32384, .read = 100},
         {.origin = 0, .pieceStart = 0, .pieceEnd = 9600, .fadeAt = 24000}},
        {"after 5000 frames already there",
         {.write = 37384, .read = 6000},
         {.origin = 5000, .pieceStart = 5000, .pieceEnd = 14600, .fadeAt = 29000}},
        {"the read index past the write index",
         {.write = 37384, .read = 40000},
         {.origin = 5000, .pieceStart = 5000, .pieceEnd = 14600, .fadeAt = 29000}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        // The start is the write index less the 8192 frames of padding and the 24192 written:
        // 37384 - 8192 - 24192 = 5000, and all four positions move by it. The read index plays no
        // part, so 6000 and 40000 give the same layout. The length passed has to match kWritten,
        // its fadeAt plus the 192 of fade-out.
        expectLayout(placeFirstPiece(kWritten, row.said, 24192), row.placed);
    }
}

TEST(ToneWait, EndsOnThePlayedToneThenTheProgramsEndThenTheDeadline)
{
    // The rows with several flags set pin the order of precedence: played wins over everything,
    // then the program's end, then the deadline.
    const struct
    {
        const char* tag;
        bool played;
        // Only a loop piece is given up when the program ends; a single tone with the same flags
        // is looked at again, so that it can be heard out.
        bool piece;
        bool ending;
        bool pastGiveUp;
        ToneWaitStep step;
    } rows[] = {
        {"a tone played", true, false, false, false, ToneWaitStep::Played},
        {"a piece played as the program ends", true, true, true, true, ToneWaitStep::Played},
        {"a piece unplayed as the program ends", false, true, true, false,
         ToneWaitStep::ProgramEnds},
        {"a piece unplayed, late, as the program ends", false, true, true, true,
         ToneWaitStep::ProgramEnds},
        {"a single tone waits on through the end", false, false, true, false,
         ToneWaitStep::LookAgain},
        {"a tone past its deadline", false, false, false, true, ToneWaitStep::PlaysOn},
        {"a piece past its deadline", false, true, false, true, ToneWaitStep::PlaysOn},
        {"a piece in time", false, true, false, false, ToneWaitStep::LookAgain},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(nextWaitStep(row.played, row.piece, row.ending, row.pastGiveUp), row.step);
    }
}

TEST(ToneWait, LooksAgainWhenTheServerShouldHaveReadToTheEnd)
{
    using std::chrono::microseconds;
    const struct
    {
        const char* tag;
        // Empty until the server's answer after the write has told where the tone ends; with
        // nothing to count down to, the shortest wait is used.
        std::optional<std::int64_t> toneEnd;
        std::optional<StreamIndices> said;
        microseconds wait;
    } rows[] = {
        {"100 ms left", 9600, StreamIndices{.write = 17792, .read = 4800}, microseconds(100000)},
        {"half a millisecond left: the shortest wait", 9600,
         StreamIndices{.write = 17792, .read = 9576}, microseconds(1000)},
        {"read past the end", 9600, StreamIndices{.write = 17792, .read = 12000},
         microseconds(1000)},
        {"no answer", 9600, std::nullopt, microseconds(1000)},
        {"the end not known yet", std::nullopt, StreamIndices{.write = 17792, .read = 0},
         microseconds(1000)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        // The frames left are turned into time at 48 to the millisecond: 9600 - 4800 is 100 ms.
        // The result is held to at least 1 ms, since 24 frames would give half that and a read
        // index at 12000 a negative wait.
        EXPECT_EQ(untilNextLook(row.toneEnd, row.said), row.wait);
    }
}

} // namespace
} // namespace diapason
