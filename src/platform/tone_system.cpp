/*
 * Gives the caller ownership of a new silent output on each call.
 */
#include "tone_system.h"

#include "tone_silent.h"

namespace diapason {

std::unique_ptr<ToneOutput> makeSystemToneOutput()
{
    return std::make_unique<SilentToneOutput>();
}

} // namespace diapason
