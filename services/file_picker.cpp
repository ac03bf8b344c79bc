#include "services/file_picker.h"

namespace {

// The picker's state, put back by quellforge_file_picker_set_handler(nullptr).
// A snapshot holds none of it: host-side.
struct FilePickerState {
  FilePickHandler handler;  // the dialog; none: every request is unavailable
};
FilePickerState s_picker;

}  // namespace

void quellforge_file_picker_set_handler(FilePickHandler handler) { s_picker.handler = handler; }

FilePickResult quellforge_file_picker_open(const FilePickRequest *request, char *out, size_t out_size) {
  if (out && out_size) out[0] = 0;
  if (!request || !out || out_size == 0) return kFilePickCancelled;
  if (!s_picker.handler) return kFilePickUnavailable;
  FilePickResult r = s_picker.handler(request, out, out_size);
  out[out_size - 1] = 0;
  if (r == kFilePickChosen && !out[0]) return kFilePickCancelled;
  if (r != kFilePickChosen) out[0] = 0;
  return r;
}
