/*
 * Plays no sound but holds the calling thread for the tone's length.
 */
#include "tone_silent.h"

#include <chrono>
#include <thread>

namespace diapason {

void SilentToneOutput::play(std::int32_t /*frequencyHz*/, std::int32_t durationMs)
{
    // Zero or less returns at once.
    if (durationMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
    }
}

} // namespace diapason
