#pragma once

#include "services.h"

#include <memory>

namespace diapason {

// The tone output the program uses on this system.
std::unique_ptr<ToneOutput> makeSystemToneOutput();

} // namespace diapason
