// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services.h"

#include <memory>

namespace diapason {

// Sounds tones on the user's PulseAudio server, or on PipeWire's, which speaks
// the same protocol. The connection is opened at the first tone and kept; while
// no server answers, or when it dies or freezes, a tone is silence of the same
// length and a fresh connection is tried at the next one. However the server
// behaves, a call returns within its duration + 250 ms.
class PulseToneOutput final : public ToneOutput
{
public:
    PulseToneOutput();
    ~PulseToneOutput() override;
    PulseToneOutput(const PulseToneOutput&) = delete;
    PulseToneOutput& operator=(const PulseToneOutput&) = delete;

    void play(std::int32_t frequencyHz, std::int32_t durationMs) override;

private:
    class Connection;
    std::unique_ptr<Connection> m_connection;
};

} // namespace diapason
