// The open-file dialog seen by the host. The dialog itself belongs to the
// launcher's picker layer, which installs its handler here; until one is
// installed every request answers "not available".
#pragma once
#include <cstddef>

enum FilePickResult {
  kFilePickUnavailable = -1,  // no dialog in this build
  kFilePickCancelled = 0,
  kFilePickChosen = 1,  // path written to the output buffer
};

struct FilePickFilter {
  const char *description;  // e.g. "All Files (*.*)"
  const char *patterns;     // e.g. "*.*"; several separated by ';'
};

// One open-file request: only an existing file in an existing folder may be
// chosen, the working directory stays as it is and there is no read-only
// option.
struct FilePickRequest {
  const char *title;
  const FilePickFilter *filters;
  int filter_count;
};

using FilePickHandler = FilePickResult (*)(const FilePickRequest *request, char *out, size_t out_size);

// Installs the dialog (null removes it: the picker's reset, the state the
// program starts with).
void quellforge_file_picker_set_handler(FilePickHandler handler);
// Shows the dialog for the request. The output buffer is emptied first.
FilePickResult quellforge_file_picker_open(const FilePickRequest *request, char *out, size_t out_size);
