// The mod packages page of the mods view: the host's installed packages
// with a search, installing a package file, removing a package, switching
// between installed versions and, when the host has no feature interface,
// enabling packages and editing their options. Also the pieces the
// features page reuses: the option row and its editors, the author line
// with its links, and the link itself.
#pragma once
#include <cstdint>
#include <functional>

#include "launcher/model/launcher_mod_host.h"
#include "launcher/model/launcher_model.h"
#include "services/launcher_theme.h"

void draw_mod_packages(LauncherModel *model, const LauncherTheme *theme);

// True when the query occurs in the package's name, id, author and
// description (byte-wise lower case); an empty query matches.
bool mod_text_matches(const char *query, const KorvexLauncherCModPackage *package);
// True when the host offers the feature interface: enabling and options
// then belong to the features page.
bool mod_features_mode(const KorvexLauncherCModHost *host);

// "by: " and the author text, with every occurrence of a link's name drawn
// as that link.
void draw_linkified_mod_author(const char *author, const KorvexLauncherCModAuthorLink *links, int32_t count,
                               const LauncherTheme *theme);
// A link that opens its address when it is a web address (http or https)
// and shows the address while hovered; any other address is shown as
// plain text and never opened.
void draw_mod_link(const char *label, const char *url, const LauncherTheme *theme);

// The editors of a text and of an integer option: true when a new value
// was committed into out.
bool draw_mod_text_option(const KorvexLauncherCModOption *option, char out[128]);
bool draw_mod_integer_option(const KorvexLauncherCModOption *option, char out[128]);
// No field edited, no values kept: the state the process starts with.
void mod_editors_reset();

// The choices of a choice option, by index: true when the host filled it.
using ModChoiceFetch = std::function<bool(int32_t index, KorvexLauncherCModChoice *out)>;
// One option's row under its kind's control, with its tooltip: true when a
// new value was committed into out (never for a read-only row, whose
// control is disabled).
bool draw_mod_option_row(const KorvexLauncherCModOption *option, const ModChoiceFetch &choices, bool read_only,
                         char out[128], const LauncherTheme *theme);
// The header of a new option group: when the group differs from the
// running one it becomes the running one and its caption (empty_label for
// an empty group) is drawn.
void mod_option_group_header(char running[96], const char *group, const char *empty_label,
                             const LauncherTheme *theme);
// Opens the install picker; the chosen package goes to install_package.
void mod_install_package_request(LauncherModel *model);
// A full-width selectable block showing a text of one or more lines.
bool mod_selectable_block(const char *text, bool selected, float height);
