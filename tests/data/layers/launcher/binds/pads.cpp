#include "launcher/binds/keys.h"
#include "launcher/binds/pads.h"
