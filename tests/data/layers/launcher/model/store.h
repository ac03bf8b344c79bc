// A model file that reaches up into the pages.
#pragma once
#include "launcher/pages/page.h"
