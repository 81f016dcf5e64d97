#include "updater/rules/held_retry.h"

bool IsHeldFileError(unsigned long code) {
  return code == 5 || code == 32 || code == 33 || code == 1224;
}

unsigned HeldFileBackOff::TakePause(int retry) {
  unsigned pause = kFirstPauseMs;
  for (int i = 1; i < retry && pause < kLongestPauseMs; ++i)
    pause *= 2;
  if (pause > kLongestPauseMs) pause = kLongestPauseMs;
  if (pause > m_remainingMs) pause = m_remainingMs;
  m_remainingMs -= pause;
  return pause;
}
