// Waiting for files another process holds open: a short back-off per file, within one budget of
// waiting for the whole run, so a file that stays held costs the run at most that budget in all.
#pragma once

#include <functional>

#include "common/base/held_error.h"

namespace qou {

using qo::IsHeldFileError;

class HeldFileBackOff {
 public:
  static constexpr unsigned kRunBudgetMs = 10000;
  static constexpr unsigned kFirstPauseMs = 50;
  static constexpr unsigned kLongestPauseMs = 1000;

  explicit HeldFileBackOff(unsigned budgetMs = kRunBudgetMs) : m_remainingMs(budgetMs) {}

  // The pause before retry number `retry` (1, 2, ...) of one file: doubling from 50 ms up to
  // 1 s, cut to what is left of the budget, and taken from it. 0: no time left, give up.
  unsigned TakePause(int retry);
  unsigned RemainingMs() const { return m_remainingMs; }

 private:
  unsigned m_remainingMs;
};

// What waiting does outside these rules: the pause itself and the one log line per file.
class HeldWait {
 public:
  // Once per file, before its first pause.
  virtual void Announce(unsigned long error) = 0;
  virtual void Pause(unsigned ms) = 0;

 protected:
  ~HeldWait() = default;
};

// The steps of putting one file in place, each retried while the file is held. The
// announcement is made once for the whole file, whichever step waits first.
class HeldFileRetry {
 public:
  HeldFileRetry(HeldFileBackOff& backOff, HeldWait& wait) : m_backOff(backOff), m_wait(wait) {}

  // Runs `step` (0: done, else the system error code) until it succeeds, fails for another
  // reason than a held file, or the run's budget is spent. Returns 0 or the last error.
  unsigned long Run(const std::function<unsigned long()>& step);

 private:
  HeldFileBackOff& m_backOff;
  HeldWait& m_wait;
  bool m_announced = false;
};

}  // namespace qou
