/*
 * Runs the launcher's update check from the connect timer. Run connects to the player, asks
 * whether an update is due and branches on the classified answer. A required update goes to
 * AskAboutUpdate, which picks the question by installed version. A yes leads to RunUpdatePath,
 * which stages through the player and hands over to the updater through the host. The other paths
 * tell the player "no update" where the answer called for a notice or the user declined, then
 * start the player wait. OnPlayerWaitTick ends the run once the player's window comes forward or
 * the tick limit passes.
 */
#include "update_decision.h"

#include <utility>

#include "common/base/player_interface.h"
#include "link_answers.h"

namespace qol {

namespace {

constexpr char kQuestionTwice[] =
    "Do you want to update? \r\n It will take several minitues \r\n Sorry, v1.1.3.3 will make upgrade twice";
constexpr char kQuestion[] = "Do you want to update? \r\n It will take several minitues";

}  // namespace

UpdateDecision::UpdateDecision(LinkSession& link, SplashView& view, DecisionHost& host, LaunchLog& log,
                               std::wstring supportEmail)
    : m_link(link), m_view(view), m_host(host), m_log(log), m_supportEmail(std::move(supportEmail)) {}

void UpdateDecision::Run() {
  m_log.Write("[Timer_2] Socket creation start\r\n");
  m_view.StopConnectTimer();
  m_view.ShowStage(L"(1/3) Connecting to player...");
  // A failed connect returns before the player wait is started, so this tick ends the run on no
  // path.
  if (!m_link.ConnectToPlayer()) return;
  m_view.ShowStage(L"(2/3) Checking for updates...");

  const std::wstring answer = m_link.SendRequest(qo::kRequestUpdate);
  switch (ClassifyUpdateAnswer(answer)) {
    case UpdateAnswer::Required:
      AskAboutUpdate();
      return;
    case UpdateAnswer::Impossible:
      m_view.ShowNotice(
          L"Version Update Notice \nThis version no longer supports updates. \n"
          L"Please reinstall the application to continue. ");
      m_link.SendRequest(qo::kRequestNoUpdate);
      m_log.Write(FormatLogText("%s:%d ........ update impossible \r\n", __FILE__, __LINE__));
      break;
    case UpdateAnswer::Failed:
      m_view.ShowNotice(
          L"Version Update Notice \nAn error occurred while checking for updates.\n"
          L"If the problem persists, please contact us at the email below.\n" +
          m_supportEmail + L" ");
      m_link.SendRequest(qo::kRequestNoUpdate);
      m_log.Write(FormatLogText("%s:%d ........ update query failed \r\n", __FILE__, __LINE__));
      break;
    // Any answer matching none of the words, an empty one included, shows no notice and sends no
    // "no update"; it only goes on to the player wait.
    case UpdateAnswer::Nothing:
      break;
  }
  StartPlayerWait();
}

void UpdateDecision::AskAboutUpdate() {
  const bool twice = NeedsTwiceUpgradeNotice(m_host.InstalledVersion());
  if (m_view.AskYesNo(twice ? kQuestionTwice : kQuestion)) {
    RunUpdatePath();
    return;
  }
  m_link.SendRequest(qo::kRequestNoUpdate);
  m_log.Write(FormatLogText("%s:%d ........ noupdate \r\n", __FILE__, __LINE__));
  StartPlayerWait();
}

void UpdateDecision::RunUpdatePath() {
  m_view.SetPosition(0);
  m_host.StartUpdateProgress();
  m_host.BackUpStagedVersions();
  const std::wstring answer = m_link.SendRequest(qo::kRequestDoUpdate);
  // A close during the wait leaves no answer: never hand over from a closing window.
  if (m_view.IsClosing()) return;
  if (ClassifyDoUpdateAnswer(answer) == DoUpdateAnswer::Failed) {
    m_view.ShowNotice(L"Temporary update failed. \r\nStart Play!!");
    StartPlayerWait();
    return;
  }
  m_host.MarkHandedOver();
  m_host.HandOver();
}

void UpdateDecision::StartPlayerWait() {
  m_view.ShowStage(L"(3/3) Starting player...");
  m_view.StartPlayerWait();
}

void UpdateDecision::OnPlayerWaitTick() {
  // The counter grows only on ticks where no ready player window was brought forward. With the
  // limit of 600, the run ends at the latest on the 601st such tick.
  if (!m_view.BringReadyPlayerForward() && ++m_nPlayerWaitTicks <= kPlayerWaitTickLimit) return;
  m_view.EndRun();
}

}  // namespace qol
