#include "services/file_picker.h"

namespace {
FilePickHandler s_handler = nullptr;
}

void quellforge_file_picker_set_handler(FilePickHandler handler) { s_handler = handler; }

FilePickResult quellforge_file_picker_open(const FilePickRequest *request, char *out, size_t out_size) {
  if (out && out_size) out[0] = 0;
  if (!request || !out || out_size == 0) return kFilePickCancelled;
  if (!s_handler) return kFilePickUnavailable;
  FilePickResult r = s_handler(request, out, out_size);
  out[out_size - 1] = 0;
  if (r == kFilePickChosen && !out[0]) return kFilePickCancelled;
  if (r != kFilePickChosen) out[0] = 0;
  return r;
}
