// A launcher page that reaches up into the program.
#include "host/program.h"
