// The ten pauses of wuk's start-up run, made through the same Sleep as the
// program (platform.h: the runtime's own on Windows, the nanosleep loop of
// src/platform_posix.cpp elsewhere). The floor programs make them and only
// add, stage by stage, what the program does between them.
#ifndef WUK_BENCH_PAUSES_H
#define WUK_BENCH_PAUSES_H

#include "platform.h"

namespace bench {

// Mirrors CONNECTED_PAUSE_MS and the pause of each START_UP step in
// src/initialization.cpp: 2.9 s in all.
constexpr unsigned long START_UP_PAUSES_MS[] = {200, 100, 100, 100, 100, 100, 100, 100, 1000, 1000};

inline void make_start_up_pauses() {
    for (const unsigned long pause_ms : START_UP_PAUSES_MS) Sleep(pause_ms);
}

}  // namespace bench

#endif
