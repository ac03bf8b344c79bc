/*
 * Keeps up to eight SDL controllers open between polls and fills the caller's list. Each poll
 * walks SDL's devices, opens those not yet in the cache, reads the gyroscope on request, and
 * closes controllers that did not make the list. The button and at-rest queries look only in the
 * cache, so a controller counts for them once a poll has opened it. Slots are matched by instance
 * id, because SDL's device indexes shift as devices come and go.
 */
#include "launcher/window/launcher_input.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "launcher/model/launcher_model.h"

namespace {

struct OpenPad {
  int instance_id;
  SDL_GameController *controller;  // null: free slot
  int gyro_enabled;
};

// The open-controller cache, by the name the design gives it, put back by
// launcher_input_shutdown. Host-side.
OpenPad s_open[8];

OpenPad *find(int instance_id) {
  for (OpenPad &o : s_open)
    if (o.controller && o.instance_id == instance_id) return &o;
  return nullptr;
}

void close_slot(OpenPad *o) {
  // The sensor is switched off while the handle is still valid; the close ends its use.
  if (o->gyro_enabled) SDL_GameControllerSetSensorEnabled(o->controller, SDL_SENSOR_GYRO, SDL_FALSE);
  SDL_GameControllerClose(o->controller);
  *o = OpenPad{0, nullptr, 0};
}

}  // namespace

int launcher_input_poll(LauncherPadInfo *pads, int capacity, int want_gyro) {
  if (!pads || capacity < 1) return 0;
  if (capacity > 8) capacity = 8;
  memset(pads, 0, sizeof(*pads) * (size_t)capacity);
  int count = 0;
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n && count < capacity; i++) {
    if (!SDL_IsGameController(i)) continue;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    if (id < 0) continue;
    LauncherPadInfo &pad = pads[count++];
    pad.instance_id = id;
    const char *name = SDL_GameControllerNameForIndex(i);
    snprintf(pad.name, sizeof(pad.name), "%s", (name && *name) ? name : "Gamepad");
    const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
    // An all-zero GUID leaves pad.guid empty instead of a row of zeros.
    bool zero = true;
    for (unsigned char b : guid.data) zero = zero && b == 0;
    if (!zero) SDL_JoystickGetGUIDString(guid, pad.guid, (int)sizeof(pad.guid));

    OpenPad *slot = find(id);
    if (!slot) {
      for (OpenPad &o : s_open) {
        if (o.controller) continue;
        if (SDL_GameController *c = SDL_GameControllerOpen(i)) {
          o = OpenPad{id, c, 0};
          slot = &o;
          char *mapping = SDL_GameControllerMapping(c);
          fprintf(stderr, "[launcher] gamepad opened: id=%u name=\"%s\" guid=%s mapping=\"%s\"\n", (unsigned)id,
                  pad.name[0] ? pad.name : "Gamepad", pad.guid[0] ? pad.guid : "unknown", mapping ? mapping : "");
          if (mapping) SDL_free(mapping);
        }
        // Only the first free slot is tried. After a failed open the controller stays listed
        // without gyro data, and the next poll tries again.
        break;
      }
    }
    if (!slot) continue;
    if (want_gyro) {
      if (!slot->gyro_enabled && SDL_GameControllerHasSensor(slot->controller, SDL_SENSOR_GYRO) &&
          SDL_GameControllerSetSensorEnabled(slot->controller, SDL_SENSOR_GYRO, SDL_TRUE) == 0)
        slot->gyro_enabled = 1;
      float v[3];
      if (slot->gyro_enabled && SDL_GameControllerGetSensorData(slot->controller, SDL_SENSOR_GYRO, v, 3) == 0) {
        pad.has_gyro = 1;
        // SDL gives the turning rate about the z axis here, in radians per second.
        pad.gyro_rate = v[2];
      }
    } else if (slot->gyro_enabled) {
      SDL_GameControllerSetSensorEnabled(slot->controller, SDL_SENSOR_GYRO, SDL_FALSE);
      slot->gyro_enabled = 0;
    }
  }
  // Runs after the opening loop, so a slot freed here can be taken from the next poll on.
  for (OpenPad &o : s_open) {
    if (!o.controller) continue;
    bool listed = false;
    // Only the listed entries count: a poll with capacity 1 closes every controller but the first
    // listed.
    for (int i = 0; i < count; i++) listed = listed || pads[i].instance_id == o.instance_id;
    if (!listed) close_slot(&o);
  }
  return count;
}

int launcher_input_gamepad_at_rest(int instance_id) {
  OpenPad *o = find(instance_id);
  if (!o) return 1;
  if (launcher_input_gamepad_button_mask(instance_id)) return 0;
  for (int a = 0; a < 6; a++) {
    const int v = SDL_GameControllerGetAxis(o->controller, (SDL_GameControllerAxis)a);
    // About a quarter of an axis's range of 32767: 7999 is still at rest, 8000 is not.
    if (v < -7999 || v > 7999) return 0;
  }
  return 1;
}

unsigned launcher_input_gamepad_button_mask(int instance_id) {
  OpenPad *o = find(instance_id);
  if (!o) return 0;
  unsigned mask = 0;
  // Bit numbers are SDL's button numbers, so buttons 0 and 3 held together give 9.
  for (int b = 0; b <= 20; b++)
    if (SDL_GameControllerGetButton(o->controller, (SDL_GameControllerButton)b)) mask |= 1u << b;
  return mask;
}

unsigned launcher_input_any_button_mask() {
  unsigned mask = 0;
  for (const OpenPad &o : s_open)
    if (o.controller) mask |= launcher_input_gamepad_button_mask(o.instance_id);
  return mask;
}

void launcher_input_shutdown() {
  for (OpenPad &o : s_open)
    if (o.controller) close_slot(&o);
}
