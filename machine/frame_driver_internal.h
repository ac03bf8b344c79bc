// What the tests reach inside the frame driver (machine/frame_driver.h).
#pragma once
#include <cstdint>

struct Ppu;

// State of the frame driver.
uint32_t frame_driver_resume_pc();
uint64_t frame_driver_base_clock();
bool frame_driver_parked();

// The line renderer the frame driver calls (null: ppu_runLine).
typedef void (*FrameLineRenderer)(Ppu *ppu, int line);
void frame_driver_set_line_renderer(FrameLineRenderer fn);
// Closes the trace files and forgets their switches, so the next frame
// reads them again.
void frame_driver_reset_traces();
