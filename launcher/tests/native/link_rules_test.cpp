/*
 * Checks the pure rules behind the player link: how the update and do-update answers are
 * classified, which versions need the twice-upgrade notice, how a link log line is built and cut,
 * and where the close cross is hit.
 */
#include "close_area.h"
#include "link_answers.h"
#include "link_log_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qol::DoUpdateAnswer;
using qol::UpdateAnswer;

// Only exact, whole, lowercase words are classified. A trailing line end, different letter case, a
// prefix or an empty answer all fall to Nothing.
TEST(LinkAnswers, UpdateAnswerTable) {
  const struct {
    const wchar_t* answer;
    UpdateAnswer meaning;
  } cases[] = {
      {L"required", UpdateAnswer::Required}, {L"impossible", UpdateAnswer::Impossible},
      {L"failed", UpdateAnswer::Failed},     {L"required\r\n", UpdateAnswer::Nothing},
      {L"Required", UpdateAnswer::Nothing},  {L"requ", UpdateAnswer::Nothing},
      {L"noupdate", UpdateAnswer::Nothing},  {L"", UpdateAnswer::Nothing},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qol::ClassifyUpdateAnswer(c.answer), c.meaning) << testing::PrintToString(std::wstring(c.answer));
}

// Only the exact word "fail" stops the hand-over. Every other answer, including empty and "fail"
// followed by a newline, counts as staged.
TEST(LinkAnswers, OnlyFailStopsTheHandOver) {
  EXPECT_EQ(qol::ClassifyDoUpdateAnswer(L"fail"), DoUpdateAnswer::Failed);
  EXPECT_EQ(qol::ClassifyDoUpdateAnswer(L""), DoUpdateAnswer::Staged);
  EXPECT_EQ(qol::ClassifyDoUpdateAnswer(L"done"), DoUpdateAnswer::Staged);
  EXPECT_EQ(qol::ClassifyDoUpdateAnswer(L"fail\n"), DoUpdateAnswer::Staged);
}

TEST(LinkAnswers, TwiceUpgradeQuestion) {
  EXPECT_TRUE(qol::NeedsTwiceUpgradeNotice("1.1.3.3"));
  EXPECT_TRUE(qol::NeedsTwiceUpgradeNotice("11.1.3.35"));
  EXPECT_FALSE(qol::NeedsTwiceUpgradeNotice("1.1.3.4"));
  EXPECT_FALSE(qol::NeedsTwiceUpgradeNotice("0.0.0.0"));
  EXPECT_FALSE(qol::NeedsTwiceUpgradeNotice("1.1.33"));
}

TEST(LinkLogLine, ShortTextIsKeptWhole) {
  // The line is "<tag> <text>\r\n", and the space stays even when the text is empty.
  EXPECT_EQ(qol::FormatLinkLogLine("[TX]", "update"), "[TX] update\r\n");
  EXPECT_EQ(qol::FormatLinkLogLine("[RX]", ""), "[RX] \r\n");
}

TEST(LinkLogLine, LongAnswerIsCutToTheBuffer) {
  // A 1023-character answer is cut to kLinkLineBuffer − 1 characters while still ending in "\r\n",
  // so the cut falls inside the text. The session test sees 511 characters.
  const std::string answer(1023, 'x');
  const std::string line = qol::FormatLinkLogLine("[RX]", answer);
  EXPECT_EQ(line.size(), qol::kLinkLineBuffer - 1);
  EXPECT_EQ(line.substr(0, 6), "[RX] x");
  EXPECT_EQ(line.substr(line.size() - 3), "x\r\n");
}

TEST(CloseArea, EdgesOfTheCross) {
  const struct {
    int x, y;
    bool inside;
  } cases[] = {
      {621, 11, true},  {644, 39, true},  {630, 25, true},  {620, 20, false},
      {645, 20, false}, {630, 10, false}, {630, 40, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qol::IsInCloseArea(c.x, c.y), c.inside) << c.x << "," << c.y;
}

}  // namespace
