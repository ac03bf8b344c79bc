// A console file that reaches up into the machine layer.
#include "machine/frame.h"
