// The program includes the desktop folders below it.
#pragma once
#include "launcher/pages/page.h"
#include "services/theme.h"
#include "tools/menu.h"
