// An in-game tool that reaches up into the program.
#pragma once
#include "host/program.h"
