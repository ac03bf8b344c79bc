// What the tests reach inside the platform layer (platform/platform.h).
#pragma once
// Replaces the answer of plat_dir_writable (tests); null restores the probe.
void plat_set_dir_writable_answer(bool (*answer)(const char *dir));
