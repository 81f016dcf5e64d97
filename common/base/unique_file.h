// A C runtime file stream closed when its owner goes away.
#pragma once

#include <cstdio>
#include <memory>

namespace qo {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace qo
