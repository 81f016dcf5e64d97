// The update screen's passes: the position of each pass and the log line of every tenth.
#include <gtest/gtest.h>

#include <string>

#include "download_progress.h"

namespace qol {
namespace {

TEST(DownloadProgress, EveryTenthPassLogsItsPosition) {
  DownloadProgress progress;
  for (int pass = 1; pass <= 30; ++pass) {
    const ProgressPass result = progress.Pass(1, 3);
    EXPECT_EQ(result.position, 3300 + 13 * pass) << pass;
    if (pass % 10 == 0) {
      EXPECT_EQ(result.logLine, "downloaded(1 / 3) percentage : (" + std::to_string(result.position) + "/10000)\r\n");
    } else {
      EXPECT_TRUE(result.logLine.empty()) << pass;
    }
  }
}

TEST(DownloadProgress, MoreFoldersThanAnnouncedStayAtTheEnd) {
  DownloadProgress progress;
  for (int pass = 1; pass <= 10; ++pass)
    EXPECT_EQ(progress.Pass(4, 3).position, 10000);
}

}  // namespace
}  // namespace qol
