// Guarded byte patches: a replacement goes into memory only over the exact
// bytes it expects, and comes out again restoring them. Records belong to
// their callers; the registry holds pointers only.
#pragma once
#include <cstddef>
#include <cstdint>

enum GuardedPatchStatus : uint32_t {
  kGuardedPatchOk = 0,
  kGuardedPatchAlreadyApplied = 1,
  kGuardedPatchNotApplied = 2,
  kGuardedPatchExpectedMismatch = 3,
  kGuardedPatchPatchMismatch = 4,
  kGuardedPatchInvalid = 5,
  kGuardedPatchRegistryFull = 6,
};

constexpr size_t kGuardedPatchMaxLength = 256;
constexpr size_t kGuardedPatchRegistrySlots = 64;

struct GuardedPatch {
  const char *name;  // "guarded_patch" when none was given
  uint8_t *target;
  size_t length;  // 1 to 256
  uint8_t expected[kGuardedPatchMaxLength];
  uint8_t replacement[kGuardedPatchMaxLength];
  uint32_t applied;
  uint32_t suspended;  // applied, but taken out by guarded_patch_suspend_all
  uint32_t apply_count;
  uint32_t mismatch_count;
  uint32_t status;  // GuardedPatchStatus of the last operation that set it
};

// Every operation returns kGuardedPatchInvalid for a null record, a null
// target or a length outside 1-256, and then leaves the record alone;
// guarded_patch_init clears it and stores that status.
GuardedPatchStatus guarded_patch_init(GuardedPatch *patch, const char *name, uint8_t *target, size_t length,
                                      const uint8_t *expected, const uint8_t *replacement);
GuardedPatchStatus guarded_patch_apply(GuardedPatch *patch);
GuardedPatchStatus guarded_patch_revert(GuardedPatch *patch);
GuardedPatchStatus guarded_patch_verify(GuardedPatch *patch);

GuardedPatchStatus guarded_patch_register(GuardedPatch *patch);
void guarded_patch_unregister(GuardedPatch *patch);
size_t guarded_patch_registered_count();
GuardedPatch *guarded_patch_registered_at(size_t index);

// Suspensions nest: only the outermost suspend takes the patches out and
// only the matching outermost resume puts them back.
void guarded_patch_suspend_all();
void guarded_patch_resume_all();
// Takes every registered patch out and ends every suspension.
void guarded_patch_revert_all();
// The registry's reset: every patch taken out, the registry empty. (The
// registry is host-side, the patch owners' for the process, and no snapshot
// holds it; the session reset leaves it.)
void guarded_patch_reset();

const char *guarded_patch_status_name(uint32_t status);
