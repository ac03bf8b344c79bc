#include "runtime/interp_bridge.h"

uint8_t g_interp_apu_driving;
