// What the tests reach inside tier-2 discovery (runtime/tier2_capture.h).
#pragma once
#include "runtime/tier2_capture.h"

// The record at index, or null.
const Tier2Record *tier2_record_at(int index);
int tier2_record_count();
