// Other programs holding files open across launcher starts: a scanner that shares everything, a
// reader that shares reading, a program that shares nothing.
#pragma once

#include <string>
#include <vector>

#include "common/base/win_handle.h"

namespace qoutest::sequence {

enum class Sharing { Everything, Read, Nothing };

class FileHolders {
 public:
  // Holds the file through the start numbered `lastStart`; false (with the system error in
  // `problem`) when it cannot be opened.
  bool Hold(const std::wstring& path, Sharing sharing, int lastStart, std::string& problem);
  // Lets go of those held only through an earlier start than `start`; what was released, for the trace.
  std::vector<std::string> ReleaseBefore(int start);
  // Lets go of everything below the folder (any letter case).
  std::vector<std::string> ReleaseBelow(const std::wstring& folder);
  std::vector<std::string> ReleaseAll();
  bool Holds(const std::wstring& path) const;
  std::size_t Count() const { return m_held.size(); }

 private:
  struct Held {
    std::wstring path;
    Sharing sharing;
    int lastStart;
    qo::UniqueHandle handle;
  };
  template <typename Pick>
  std::vector<std::string> Release(Pick pick);

  std::vector<Held> m_held;
};

std::string SharingText(Sharing sharing);

}  // namespace qoutest::sequence
