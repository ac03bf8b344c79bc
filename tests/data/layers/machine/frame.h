// Includes downwards only.
#pragma once
#include "console/unit.h"
