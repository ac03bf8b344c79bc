// Guarded byte patches and their registry.
#include "machine/guarded_patch.h"

#include <cstring>

namespace {

// The registry, by the names the design gives it: the patches registered and
// the suspensions open.
GuardedPatch *s_registry[kGuardedPatchRegistrySlots];
// Slots 0 to s_registered - 1 are in use without gaps, and the loops below rely on that.
size_t s_registered;
// Only the steps from 0 to 1 and from 1 to 0 touch patched memory.
uint32_t s_suspend_depth;

// The length limit keeps every compare and copy inside the record's 256-byte arrays.
bool valid(const GuardedPatch *p) {
  return p && p->target && p->length >= 1 && p->length <= kGuardedPatchMaxLength;
}

bool holds(const GuardedPatch *p, const uint8_t *bytes) { return memcmp(p->target, bytes, p->length) == 0; }

void put(GuardedPatch *p, const uint8_t *bytes) { memcpy(p->target, bytes, p->length); }

// Takes an applied patch out, restoring the expected bytes even when the
// replacement is no longer there (then counted and reported as 4).
GuardedPatchStatus take_out(GuardedPatch *p) {
  GuardedPatchStatus r = kGuardedPatchOk;
  if (!holds(p, p->replacement)) {
    p->mismatch_count++;
    r = kGuardedPatchPatchMismatch;
  }
  put(p, p->expected);
  return r;
}

// Compares addresses, not contents: two records for the same target are two entries.
int index_of(const GuardedPatch *p) {
  for (size_t i = 0; i < s_registered; i++)
    if (s_registry[i] == p) return (int)i;
  return -1;
}

}  // namespace

GuardedPatchStatus guarded_patch_init(GuardedPatch *patch, const char *name, uint8_t *target, size_t length,
                                      const uint8_t *expected, const uint8_t *replacement) {
  if (!patch) return kGuardedPatchInvalid;
  // Cleared before the arguments are checked, so a refused record has a null target and the other
  // operations refuse it too. An applied patch must be reverted first, since this forgets both its
  // flags and the original bytes.
  memset(patch, 0, sizeof(*patch));
  if (length < 1 || length > kGuardedPatchMaxLength || !target || !expected || !replacement) {
    patch->status = kGuardedPatchInvalid;
    return kGuardedPatchInvalid;
  }
  patch->name = name ? name : "guarded_patch";
  patch->target = target;
  patch->length = length;
  // Both byte strings are copied and may go away afterwards; target and name are kept as pointers
  // and must stay valid.
  memcpy(patch->expected, expected, length);
  memcpy(patch->replacement, replacement, length);
  patch->status = kGuardedPatchOk;
  return kGuardedPatchOk;
}

GuardedPatchStatus guarded_patch_apply(GuardedPatch *patch) {
  if (!valid(patch)) return kGuardedPatchInvalid;
  // A suspended patch gets past this test because its expected bytes are back in memory. Applying
  // it puts it in at once and clears the suspended flag, so the later resume passes over it.
  if (patch->applied && !patch->suspended) {
    patch->status = kGuardedPatchAlreadyApplied;
    return kGuardedPatchAlreadyApplied;
  }
  if (!holds(patch, patch->expected)) {
    patch->mismatch_count++;
    patch->status = kGuardedPatchExpectedMismatch;
    return kGuardedPatchExpectedMismatch;
  }
  put(patch, patch->replacement);
  patch->apply_count++;
  patch->applied = 1;
  patch->suspended = 0;
  patch->status = kGuardedPatchOk;
  return kGuardedPatchOk;
}

GuardedPatchStatus guarded_patch_revert(GuardedPatch *patch) {
  if (!valid(patch)) return kGuardedPatchInvalid;
  // A suspended patch counts as not applied here and keeps its flags, so the outermost resume
  // still puts it back.
  if (!patch->applied || patch->suspended) {
    patch->status = kGuardedPatchNotApplied;
    return kGuardedPatchNotApplied;
  }
  const GuardedPatchStatus r = take_out(patch);
  patch->applied = 0;
  patch->suspended = 0;
  patch->status = r;
  return r;
}

// Changes no patched memory. The flags decide which bytes should be there: the replacement while
// the patch is in, the expected bytes otherwise. Each failing call adds to mismatch_count.
GuardedPatchStatus guarded_patch_verify(GuardedPatch *patch) {
  if (!valid(patch)) return kGuardedPatchInvalid;
  GuardedPatchStatus r = kGuardedPatchOk;
  if (patch->applied && !patch->suspended) {
    if (!holds(patch, patch->replacement)) r = kGuardedPatchPatchMismatch;
  } else if (!holds(patch, patch->expected)) {
    r = kGuardedPatchExpectedMismatch;
  }
  if (r != kGuardedPatchOk) patch->mismatch_count++;
  patch->status = r;
  return r;
}

// Registering does not apply the patch, and a second registration of the same record succeeds
// without taking another slot.
GuardedPatchStatus guarded_patch_register(GuardedPatch *patch) {
  if (!valid(patch)) return kGuardedPatchInvalid;
  if (index_of(patch) >= 0) return kGuardedPatchOk;
  if (s_registered >= kGuardedPatchRegistrySlots) return kGuardedPatchRegistryFull;
  s_registry[s_registered++] = patch;
  return kGuardedPatchOk;
}

// Leaves the target bytes as they are, so an applied patch stays in. A record must leave the
// registry before its storage ends.
void guarded_patch_unregister(GuardedPatch *patch) {
  const int i = index_of(patch);
  if (i < 0) return;
  // The last entry fills the gap: with three entries, removing index 0 moves entry 2 there and
  // leaves a count of 2. The order changes, so a loop that removes while counting upwards would
  // miss the moved entry.
  s_registry[i] = s_registry[--s_registered];
  s_registry[s_registered] = nullptr;
}

size_t guarded_patch_registered_count() { return s_registered; }

GuardedPatch *guarded_patch_registered_at(size_t index) { return index < s_registered ? s_registry[index] : nullptr; }

// A record may have been changed by its owner since it was registered: the
// bulk operations pass over one that is no longer valid.
void guarded_patch_suspend_all() {
  if (s_suspend_depth++ != 0) return;
  for (size_t i = 0; i < s_registered; i++) {
    GuardedPatch *p = s_registry[i];
    if (!valid(p) || !p->applied || p->suspended) continue;
    // Even after a mismatch the expected bytes are back, so the patch still counts as suspended
    // and can be resumed.
    if (take_out(p) != kGuardedPatchOk) p->status = kGuardedPatchPatchMismatch;
    p->suspended = 1;
  }
}

void guarded_patch_resume_all() {
  // A resume without a suspend is ignored; the unsigned depth would otherwise wrap round from 0.
  if (s_suspend_depth == 0) return;
  if (--s_suspend_depth != 0) return;
  for (size_t i = 0; i < s_registered; i++) {
    GuardedPatch *p = s_registry[i];
    if (!valid(p) || !p->applied || !p->suspended) continue;
    // Memory that changed during the suspension is not overwritten: the patch is given up and
    // needs a new guarded_patch_apply.
    if (holds(p, p->expected)) {
      put(p, p->replacement);
      p->suspended = 0;
      p->status = kGuardedPatchOk;
    } else {
      p->mismatch_count++;
      p->status = kGuardedPatchExpectedMismatch;
      p->applied = 0;
      p->suspended = 0;
    }
  }
}

void guarded_patch_revert_all() {
  for (size_t i = 0; i < s_registered; i++) {
    GuardedPatch *p = s_registry[i];
    if (!valid(p) || !p->applied || p->suspended) continue;
    p->status = take_out(p);
  }
  // Also clears the flags of suspended patches, which the first loop passes over because their
  // bytes are already restored.
  for (size_t i = 0; i < s_registered; i++) s_registry[i]->applied = s_registry[i]->suspended = 0;
  s_suspend_depth = 0;
}

void guarded_patch_reset() {
  // Must come first, as it finds the patches through the registry emptied below.
  guarded_patch_revert_all();
  memset(s_registry, 0, sizeof s_registry);
  s_registered = 0;
}

const char *guarded_patch_status_name(uint32_t status) {
  switch (status) {
    case kGuardedPatchOk: return "ok";
    case kGuardedPatchAlreadyApplied: return "already-applied";
    case kGuardedPatchNotApplied: return "not-applied";
    case kGuardedPatchExpectedMismatch: return "expected-mismatch";
    case kGuardedPatchPatchMismatch: return "patch-mismatch";
    case kGuardedPatchInvalid: return "invalid";
    case kGuardedPatchRegistryFull: return "registry-full";
    default: return "unknown";
  }
}
