// The first-run setup wizard and its progress dialog: a modal over every
// view for hosts that enable setup (this edition's does not), drawn from
// the model, calling model operations and picker requests.
#pragma once
#include <cstddef>
#include <functional>

#include "launcher/model/launcher_model.h"
#include "services/launcher_theme.h"

void draw_setup_wizard_modal(LauncherModel *model, const LauncherTheme *theme);
void draw_setup_progress_modal(LauncherModel *model, const LauncherTheme *theme);

// Console family of a console name for the wizard's texts.
enum SetupFamily { kFamilyGeneric = 0, kFamilyPlayStation, kFamilyGba, kFamilySnes };
SetupFamily setup_console_family(const char *console_name);

// Fits text into at most `limit` pixels of height when wrapped at `width`:
// the longest prefix that fits with "…" appended, never cut inside a UTF-8
// sequence; the text unchanged when it fits. `height` measures a text.
void setup_fit_two_lines(const char *text, float limit, const std::function<float(const char *, size_t)> &height,
                         char *out, size_t out_size);
