// Keys and pads need each other: a circle inside one folder.
#pragma once
#include "launcher/binds/pads.h"
