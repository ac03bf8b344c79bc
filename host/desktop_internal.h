// What the two files of the desktop program, desktop_startup.cpp and
// desktop_game.cpp, share beside host/desktop.h.
#pragma once
#include <cstddef>

struct DesktopHooks;
struct RomDigestExpectation;

namespace desktop_internal {

// Paths and path buffers: 1024 bytes.
constexpr size_t kPathSize = 1024;

// ---- From the start-up (desktop_startup.cpp) ----

// src (null: an empty text) into dst, cut to fit size bytes.
void copy_text(char *dst, size_t size, const char *src);
// The digests the hooks name, or null when they name none.
const RomDigestExpectation *hooks_expected(const DesktopHooks *hooks);

}  // namespace desktop_internal

// ---- From the game (desktop_game.cpp) ----

struct DesktopWindow;
// Drains SDL's event queue: quit and Escape ask to leave (the return
// value), F11 or Alt+Return toggle fullscreen, controllers added or removed
// refresh the controller slots.
bool desktop_process_events(DesktopWindow *window);
