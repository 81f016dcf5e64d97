// Where the staged-update apply reports its files: the dialog's counters and progress bar.
#pragma once

namespace qou {

class ApplyProgress {
 public:
  // The upper bound of the progress range, as the file messages show it.
  virtual int Total() const = 0;
  // Counted staged files not yet handled.
  virtual int Remaining() const = 0;
  // `count` counted files were handled: moved, refused or given up.
  virtual void FilesHandled(int count) = 0;

 protected:
  ~ApplyProgress() = default;
};

}  // namespace qou
