/*
 * Retries a step while it fails with a held-file error, pausing between tries with doubling waits
 * drawn from one shared time budget. TakePause starts at kFirstPauseMs, doubles once per retry and
 * is capped by kLongestPauseMs and by what remains of the budget. Run returns the error once no
 * pause is left, and announces the wait only before its first pause.
 */
#include "updater/rules/held_retry.h"

namespace qou {

unsigned HeldFileBackOff::TakePause(int retry) {
  unsigned pause = kFirstPauseMs;
  // With a first pause of F, retry 3 gives 4F unless the cap is lower.
  for (int i = 1; i < retry && pause < kLongestPauseMs; ++i)
    pause *= 2;
  if (pause > kLongestPauseMs) pause = kLongestPauseMs;
  if (pause > m_remainingMs) pause = m_remainingMs;
  m_remainingMs -= pause;
  return pause;
}

unsigned long HeldFileRetry::Run(const std::function<unsigned long()>& step) {
  for (int retry = 1;; ++retry) {
    const unsigned long error = step();
    if (error == 0 || !IsHeldFileError(error)) return error;
    const unsigned pause = m_backOff.TakePause(retry);
    if (pause == 0) return error;
    if (!m_announced) m_wait.Announce(error);
    m_announced = true;
    m_wait.Pause(pause);
  }
}

}  // namespace qou
