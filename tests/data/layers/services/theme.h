// A shared service that reaches up into the launcher.
#pragma once
#include "launcher/pages/page.h"
