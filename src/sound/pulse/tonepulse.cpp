// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tonepulse.h"

#include "idlecork.h"
#include "pulsesession.h"
#include "soundlog.h"
#include "tonesynth.h"
#include "tonetimeline.h"
#include "tonewriter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace diapason {

namespace {

using Clock = PulseSession::Clock;
using std::chrono::milliseconds;

// How long past a tone's end the server may take to take its last sample. A
// server that has not by then is either frozen or alive with a sink that runs
// behind (a large graph quantum, a Bluetooth or HDMI device): it is asked for
// the stream's timing, and one that answers within kAnswerGrace keeps the
// rest of the tone, which plays on after the call has returned. One that does
// not is taken for frozen and the connection dropped, inside the 250 ms a
// call may overrun.
constexpr milliseconds kTakeGrace{170};
constexpr milliseconds kAnswerGrace{50};
static_assert(kTakeGrace + kAnswerGrace < kToneOverrunAtMost);

// What a single tone's waits end on: nothing but their time.
const std::atomic<bool> kWaitsOn{false};

// Every output alive, for endEveryOutputNow; each leaves it before its
// connection goes.
std::mutex g_outputsMutex;
std::vector<PulseToneOutput*> g_outputs;

} // namespace

class PulseToneOutput::Connection
{
public:
    explicit Connection(Options options);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void sound(std::int32_t frequencyHz, std::int32_t durationMs, bool piece,
               Clock::time_point start, Timbre timbre);
    void endLoop(Clock::time_point giveUpAt = Clock::time_point::max());
    // After a failure half-way through a tone: what it queued must not play.
    void discard();
    // Waits until the loop's fade-out just written has been taken, or the
    // server has gone, or `giveUpAt`.
    void letEndPlay(Clock::time_point giveUpAt);

    // From any thread: the program ends. A piece's wait stops, and no tone
    // sounds from now on.
    void stopForTheEnd();
    bool ending() const { return m_ending.load(); }

private:
    bool playTone(std::int32_t frequencyHz, std::int32_t durationMs, Clock::time_point start);
    bool playPiece(std::int32_t frequencyHz, std::int32_t durationMs, Clock::time_point start);
    // Where the piece goes, and the loop's samples from there: a first piece
    // where a tone would, a later one where placeLoopPiece says.
    struct PiecePlace
    {
        std::int64_t offset;
        PulseSession::Seek seek;
        std::int64_t carryOnFrames;
    };
    std::optional<PiecePlace> placePiece(std::int32_t frequencyHz,
                                         std::optional<StreamIndices> said);
    bool finishTone(Clock::time_point endsAt, Clock::time_point giveUpAt,
                    Clock::time_point answerBy, std::int64_t tailFrames, bool piece,
                    Clock::time_point firstLook);
    void tell(LoopMark::Kind kind, std::int64_t at, std::int32_t frequencyHz) const;

    const Options m_options;
    // The timbre of the tone or piece being made.
    Timbre m_timbre = Timbre::Pure;
    PulseSession m_session;
    ToneTimeline m_timeline;
    IdleCork m_cork;
    ToneWriter m_writer;
    // The loop's samples, while m_timeline has a loop.
    std::optional<ContinuousTone> m_loopTone;
    // The loop's first answer after its first piece says where it begins.
    bool m_originKnown = false;
    // What the last piece wrote, without its padding, for placeFirstPiece.
    std::int64_t m_writtenFrames = 0;
    // Where the loop's fade-out just written ends, from endLoop until the
    // next tone or a drop: the output's end waits for the server to take it.
    std::optional<std::int64_t> m_endPending;
    std::atomic<bool> m_ending{false};
    // Once the mainloop runs, another thread may take its lock.
    std::atomic<bool> m_loopStarted{false};
};

PulseToneOutput::Connection::Connection(Options options)
    : m_options(std::move(options)), m_session(m_options.library), m_cork(m_session, m_timeline)
{
    m_session.setDropHandler([this] {
        m_timeline.forget();
        m_cork.forget();
        m_endPending.reset();
    });
}

// The program's end: a loop's fade-out just written is let play rather than
// cut off with the connection, within a bounded wait.
PulseToneOutput::Connection::~Connection() { letEndPlay(Clock::now() + kTakeGrace); }

void PulseToneOutput::Connection::letEndPlay(Clock::time_point giveUpAt)
{
    if (!m_endPending || !m_session.startLoop()) {
        return;
    }
    const PulseSession::Lock lock(m_session);
    while (m_endPending && m_session.answers(giveUpAt)) {
        const std::optional<StreamIndices> said = m_session.indices();
        if (!said || ToneTimeline::hasPlayed(*m_endPending, *said) ||
            !m_session.sleepUntil(std::min(giveUpAt, Clock::now() + milliseconds(5)))) {
            break;
        }
    }
}

void PulseToneOutput::Connection::sound(std::int32_t frequencyHz, std::int32_t durationMs,
                                        bool piece, Clock::time_point start, Timbre timbre)
{
    m_timbre = timbre;
    if (m_ending.load() || !m_session.startLoop()) {
        return;
    }
    m_loopStarted.store(true);
    const PulseSession::Lock lock(m_session);
    if (!m_session.connect(start + PulseSession::kConnectBudget)) {
        return;
    }
    m_endPending.reset();
    // A tone asked for while the loop carries on joins it as a piece does.
    const bool joins = piece || m_timeline.loop().has_value();
    if (!(joins ? playPiece(frequencyHz, durationMs, start)
                : playTone(frequencyHz, durationMs, start))) {
        m_session.drop(m_session.failure(kTakeGrace + kAnswerGrace));
    }
}

void PulseToneOutput::Connection::stopForTheEnd()
{
    m_ending.store(true);
    // A wait that began before the flag was set ends now; one that begins
    // after it sees the flag first.
    if (m_loopStarted.load()) {
        const PulseSession::Lock lock(m_session);
        m_session.wake();
    }
}

void PulseToneOutput::Connection::discard()
{
    if (!m_session.startLoop()) {
        return;
    }
    const PulseSession::Lock lock(m_session);
    // Disconnected, the stream's queue goes with it; the next tone connects
    // afresh.
    m_session.drop("a tone failed half-way, what it had queued is dropped");
}

void PulseToneOutput::Connection::tell(LoopMark::Kind kind, std::int64_t at,
                                       std::int32_t frequencyHz) const
{
    if (m_options.loopMarks) {
        m_options.loopMarks(LoopMark{kind, at, frequencyHz, m_loopTone->timbre()});
    }
}

bool PulseToneOutput::Connection::playTone(std::int32_t frequencyHz, std::int32_t durationMs,
                                           Clock::time_point start)
{
    const Clock::time_point giveUpAt = start + milliseconds(durationMs) + kTakeGrace;
    const Clock::time_point answerBy = giveUpAt + kAnswerGrace;
    if (!m_cork.toneAsked() || !m_session.setLooping(false)) {
        return false;
    }
    std::optional<StreamIndices> said;
    if (m_timeline.needsIndices()) {
        if (!m_session.answers(start + PulseSession::kConnectBudget)) {
            return false;
        }
        said = m_session.indices();
    }
    const std::int64_t offset = m_timeline.placeTone(said);
    const std::int64_t total = toneFrameCount(durationMs);
    const FrameSource source = [&](std::int64_t first, std::span<std::int16_t> out) {
        if (m_options.synthesis) {
            m_options.synthesis(frequencyHz, total, first, out);
        } else {
            synthesizeToneFrames(frequencyHz, total, first, out, kToneSampleRate, m_timbre);
        }
    };
    if (!m_writer.write(m_session, source, total, offset, PulseSession::Seek::OnRead, giveUpAt)) {
        return false;
    }
    const Clock::time_point endsAt = start + milliseconds(durationMs);
    return finishTone(endsAt, giveUpAt, answerBy, 0, false, endsAt);
}

// A piece is written with what it carries on with and that one's fade-out:
// the next piece joins it wherever it comes within kCarryOnFrames, and a
// loop that nothing ends fades out by itself.
bool PulseToneOutput::Connection::playPiece(std::int32_t frequencyHz, std::int32_t durationMs,
                                            Clock::time_point start)
{
    const Clock::time_point giveUpAt = start + milliseconds(durationMs) + kTakeGrace;
    const Clock::time_point answerBy = giveUpAt + kAnswerGrace;
    if (!m_cork.toneAsked()) {
        return false;
    }
    std::optional<LoopLayout>& loop = m_timeline.loop();
    std::optional<StreamIndices> said;
    Clock::time_point saidAt = start;
    if (loop || m_timeline.needsIndices()) {
        if (!m_session.answers(start + PulseSession::kConnectBudget)) {
            return false;
        }
        said = m_session.indices();
        saidAt = Clock::now();
    }
    const std::optional<PiecePlace> place = placePiece(frequencyHz, said);
    if (!place) {
        return false;
    }
    const std::int64_t pieceFrames = toneFrameCount(durationMs);
    const PieceLayout laid =
        layOutPiece(*loop, pieceFrames, place->carryOnFrames, m_loopTone->fadeFrames());
    *loop = laid.loop;
    m_loopTone->endAt(laid.fadeAt);
    m_writtenFrames = laid.frames;
    const ContinuousTone& tone = *m_loopTone;
    const FrameSource source = [&](std::int64_t first, std::span<std::int16_t> out) {
        tone.render(laid.base + first, out);
    };
    if (!m_writer.write(m_session, source, laid.frames, place->offset, place->seek, giveUpAt)) {
        return false;
    }
    const Clock::time_point endsAt = start + milliseconds(durationMs);
    Clock::time_point firstLook = endsAt;
    if (place->seek == PulseSession::Seek::At && said) {
        // A join: its end lies that far past the read index last told.
        firstLook = std::max(firstLook, saidAt + framesToDuration(loop->pieceEnd - said->read));
    }
    return finishTone(endsAt, giveUpAt, answerBy, laid.frames - pieceFrames, true, firstLook);
}

std::optional<PulseToneOutput::Connection::PiecePlace>
PulseToneOutput::Connection::placePiece(std::int32_t frequencyHz, std::optional<StreamIndices> said)
{
    std::optional<LoopLayout>& loop = m_timeline.loop();
    if (!loop || !m_originKnown || !said) {
        // A loop starts where a tone would, its place in the index learnt
        // from the server's first answer after it.
        const std::int64_t offset = m_timeline.placeTone(said);
        loop.emplace();
        m_loopTone.emplace(frequencyHz, kToneSampleRate, m_timbre);
        m_originKnown = false;
        tell(LoopMark::Kind::Start, 0, frequencyHz);
        return PiecePlace{offset, PulseSession::Seek::OnRead, kCarryOnFrames};
    }
    // A new timbre, as a new pitch, must not sound before the piece's end.
    const LoopPlace place =
        placeLoopPiece(*loop, *said, m_loopTone->fadeFrames(),
                       frequencyHz != m_loopTone->frequency() || m_timbre != m_loopTone->timbre());
    // From the second piece on the loop is under way: the first sounds as
    // soon as a tone does.
    if (!m_session.setLooping(true)) {
        return std::nullopt;
    }
    const std::int64_t carryOn = carryOnFramesAt(*loop, place);
    if (place.kind == LoopPlace::Kind::Join) {
        m_loopTone->change(place.at - loop->origin, frequencyHz, m_timbre);
        tell(LoopMark::Kind::Join, place.at - loop->origin, frequencyHz);
    } else {
        loop->origin = place.at;
        m_loopTone.emplace(frequencyHz, kToneSampleRate, m_timbre);
        tell(LoopMark::Kind::Start, 0, frequencyHz);
    }
    loop->pieceStart = place.at;
    return PiecePlace{place.at, PulseSession::Seek::At, carryOn};
}

void PulseToneOutput::Connection::endLoop(Clock::time_point giveUpAt)
{
    if (!m_timeline.loop() || !m_session.startLoop()) {
        return;
    }
    const PulseSession::Lock lock(m_session);
    std::optional<LoopLayout> loop;
    std::swap(loop, m_timeline.loop());
    const Clock::time_point asked = Clock::now();
    if (!m_originKnown || m_session.broken() ||
        !m_session.answers(std::min(giveUpAt, asked + PulseSession::kConnectBudget))) {
        // What carries on fades out by itself.
        return;
    }
    // The write takes about as long to reach the server as the answer took
    // to come: twice that is kept on top, so that a loaded machine's write
    // still lands ahead of where the server reads.
    const std::int64_t roundTrip = durationToFrames(Clock::now() - asked);
    const std::optional<StreamIndices> said = m_session.indices();
    const std::optional<std::int64_t> at =
        said ? placeLoopEnd(*loop, *said, 2 * roundTrip) : std::nullopt;
    const std::int64_t fadeFrames = m_loopTone->fadeFrames();
    if (!at) {
        m_timeline.toneTaken(loop->fadeAt + fadeFrames);
        return;
    }
    m_loopTone->endAt(*at - loop->origin);
    tell(LoopMark::Kind::End, *at - loop->origin, m_loopTone->frequency());
    const ContinuousTone& tone = *m_loopTone;
    const std::int64_t base = *at - loop->origin;
    const FrameSource source = [&](std::int64_t first, std::span<std::int16_t> out) {
        tone.render(base + first, out);
    };
    // Silence after the fade-out over all that was written beyond it: a
    // server that reads ahead of its last answer (a graph catching up after
    // a stall) then cuts the loop short rather than playing on.
    const std::int64_t frames = std::max(fadeFrames, loop->fadeAt + fadeFrames - *at);
    if (!m_writer.write(m_session, source, frames, *at, PulseSession::Seek::At,
                        std::min(giveUpAt, Clock::now() + kTakeGrace))) {
        m_session.drop(m_session.failure(kTakeGrace));
        return;
    }
    if (!m_session.setLooping(false)) {
        m_session.drop(m_session.failure(kTakeGrace));
        return;
    }
    // The next tone keeps its distance from the fade-out's end.
    m_timeline.toneTaken(*at + fadeFrames);
    m_endPending = *at + fadeFrames;
}

// Waits until the tone has ended: the server has taken its last sample, which
// its read index passing the tone's end says. Not pa_stream_drain: PipeWire's
// server answers it a graph cycle or two after that, and holds back samples
// written while it is out until it has answered; the loop's pieces would come
// some 13 ms apart. `tailFrames`: what was written after the tone's end
// before the padding (a piece's carrying on). The first question goes at
// `firstLook`, no sooner than `endsAt`.
bool PulseToneOutput::Connection::finishTone(Clock::time_point endsAt, Clock::time_point giveUpAt,
                                             Clock::time_point answerBy, std::int64_t tailFrames,
                                             bool piece, Clock::time_point firstLook)
{
    std::optional<std::int64_t> toneEnd; // in the server's stream index
    for (Clock::time_point nextLook = std::max(endsAt, firstLook);;) {
        // At the program's end a piece is not waited for: its own end, or
        // the loop's fade-out, is written over what it left queued.
        if (!m_session.sleepUntil(std::min(nextLook, giveUpAt), piece ? m_ending : kWaitsOn)) {
            return false;
        }
        // A frozen server does not answer; one whose sink merely runs behind does.
        if (!m_session.answers(Clock::now() >= giveUpAt ? answerBy : giveUpAt)) {
            return false;
        }
        const std::optional<StreamIndices> said = m_session.indices();
        if (said && !toneEnd) {
            toneEnd = ToneTimeline::toneEndFrom(*said) - tailFrames;
            if (piece && !m_originKnown) {
                m_timeline.loop() = placeFirstPiece(*m_timeline.loop(), *said, m_writtenFrames);
                m_originKnown = true;
            }
        }
        const bool played = said && ToneTimeline::hasPlayed(*toneEnd, *said);
        switch (nextWaitStep(played, piece, m_ending.load(), Clock::now() >= giveUpAt)) {
        case ToneWaitStep::Played:
            if (!piece) {
                m_timeline.toneTaken(*toneEnd);
            }
            break;
        case ToneWaitStep::ProgramEnds:
            break;
        case ToneWaitStep::PlaysOn:
            // Alive, and behind: the rest plays on after the call, the
            // silence after it letting its end go.
            soundLog("tone not taken by its deadline; the server answers, the tone plays on");
            if (!piece) {
                m_timeline.tonePlaysOn();
            }
            break;
        case ToneWaitStep::LookAgain:
            nextLook = Clock::now() + untilNextLook(toneEnd, said);
            continue;
        }
        m_cork.toneEnded();
        return true;
    }
}

PulseToneOutput::PulseToneOutput() : PulseToneOutput(Options{}) {}

PulseToneOutput::PulseToneOutput(Options options)
    : m_connection(std::make_unique<Connection>(std::move(options)))
{
    const std::lock_guard outputs(g_outputsMutex);
    g_outputs.push_back(this);
}

PulseToneOutput::~PulseToneOutput()
{
    // Once an endEveryOutputNow under way has done with this one.
    const std::lock_guard outputs(g_outputsMutex);
    std::erase(g_outputs, this);
}

void PulseToneOutput::endNow(Clock::time_point giveUpAt)
{
    m_connection->stopForTheEnd();
    std::unique_lock calls(m_calls, std::defer_lock);
    if (!calls.try_lock_until(giveUpAt)) {
        return;
    }
    try {
        m_connection->endLoop(giveUpAt);
        m_connection->letEndPlay(giveUpAt);
    } catch (...) {
        // What carries on fades out by itself, if the program lasts.
    }
}

void PulseToneOutput::endEveryOutputNow(Clock::time_point giveUpAt)
{
    const std::lock_guard outputs(g_outputsMutex);
    for (PulseToneOutput* output : g_outputs) {
        output->endNow(giveUpAt);
    }
}

void PulseToneOutput::endLoop()
{
    const std::lock_guard calls(m_calls);
    try {
        m_connection->endLoop();
    } catch (...) {
        m_connection->discard();
    }
}

std::optional<PulseToneOutput::Clock::time_point>
PulseToneOutput::sound(std::int32_t frequencyHz, std::int32_t durationMs, bool piece)
{
    const Clock::time_point start = Clock::now();
    const std::lock_guard calls(m_calls);
    try {
        m_connection->sound(frequencyHz, durationMs, piece, start, m_timbre);
    } catch (...) {
        // Sound never stops the program; the tone is silence instead, and
        // what part of it was queued goes too.
        m_connection->discard();
    }
    if (m_connection->ending()) {
        // The program ends: nothing waits for a tone any more.
        return std::nullopt;
    }
    // Silence keeps the tone's time when the server failed it, and the server
    // may take the last sample a few milliseconds before its time.
    return start + milliseconds(durationMs);
}

} // namespace diapason
