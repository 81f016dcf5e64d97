// The resume count of an update handed to the updater (common/base/registry_keys.h): the launcher
// writes 0 when it hands a fresh update over and one more at each resume; the updater sets it
// back to 0 as soon as a run puts anything in place, so it counts the resumes in a row that made
// no progress, and removes it once every staged file is in place.
#pragma once

#include <cstdint>
#include <optional>

namespace qo {

// Resumes in a row without progress; after that the launcher pauses between resumes.
inline constexpr int kResumeLimit = 3;

// While paused: the starts that passed since the last resume, and what the launcher's probe saw
// of the pending files at that resume.
struct ResumePause {
  int skipped = 0;
  std::optional<std::uint64_t> fingerprint;
};

// Nothing when no update is handed over (no value, or one that is no REG_DWORD).
std::optional<int> ReadResumeCount();
// 0, or the system error code.
unsigned long WriteResumeCount(int count);
// 0 also when there was none; else the system error code. The pause goes with it.
unsigned long RemoveResumeCount();
// Nothing stored reads as no starts skipped and no fingerprint.
ResumePause ReadResumePause();
// 0, or the system error code.
unsigned long WriteResumePause(const ResumePause& pause);

// The updater's mark that it starts the launcher after its run; 0 or the system error code.
unsigned long MarkUpdaterRelaunch();
// Whether the mark was there; it is removed either way.
bool TakeUpdaterRelaunch();

}  // namespace qo
