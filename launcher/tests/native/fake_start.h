// A recording window and system for the start-up and resume tests: every call the flows make,
// and every log line, lands in order in one list of events.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/staging/staging_record.h"
#include "fake_launcher.h"
#include "launch_log.h"
#include "launcher_start.h"
#include "two_version_record.h"
#include "update_resume.h"

namespace qol::test {

// Each override either appends a fixed event name to events or hands back a field the test
// scripted beforehand. A test sets the fields, runs the flow, and compares the whole ordered list.
// Log writes get a "log " prefix, which LogLines and Calls split on.
class FakeStart : public StartHost, public ResumeHost, public LaunchLog {
 public:
  // The script: the start-up.
  bool dataFolderOurs = true;
  // IsPlayerWindowVisible reports a title as visible only on an exact wide-string match. The list
  // is empty by default, so no window is seen.
  std::vector<std::wstring> visiblePlayerWindows;
  // FindLeftoverPlayer returns this value unchanged, and the call itself is not recorded.
  PlayerProcessResult leftover;
  // WriteOwnPid returns this unchanged. The 77 shows up in the start test's "Write My PID(77)"
  // line, and emptying it drops that line.
  std::optional<unsigned long> ownPid = 77;
  // The script: an unfinished update.
  bool updaterJustRan = false;
  // VersionsLeftToApply returns these unchanged. The start rows only see an unfinished update when
  // this list is filled and the record is Trusted.
  std::vector<std::string> left;
  // No update in flight unless a row says so.
  enum class Record { Trusted, Forged, Empty } record = Record::Forged;
  // ReadResumeCount returns this unchanged. A row that leaves it empty still sees "resume count 1"
  // written, the same as a row that sets 0.
  std::optional<int> resumes;
  std::map<std::string, LeftFiles> leftFiles;  // SomeFree when not named
  // WriteResumeCount records the count first and then returns this value, 0 unless a test sets it.
  unsigned long writeCountError = 0;
  // HandOver returns this. The start row that sets it to false goes on to the loading screen after
  // the hand-over.
  bool handOverEnds = true;
  // WriteResumePause only records what it is given and never stores it back, so ReadResumePause
  // always returns this field.
  qo::ResumePause pause;
  std::uint64_t fingerprint = 7;  // what the probes saw

  std::vector<std::string> events;  // log lines as "log <text>"

  // rfind(prefix, 0) == 0 is a starts-with test, and substr(4) drops the "log " prefix: "log
  // x\r\n" becomes "x\r\n".
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (const std::string& event : events)
      if (event.rfind("log ", 0) == 0) lines.push_back(event.substr(4));
    return lines;
  }

  // Calls is the complement of LogLines, so each event falls into exactly one of the two lists.
  // Debug output counts as a call.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (const std::string& event : events)
      if (event.rfind("log ", 0) != 0) calls.push_back(event);
    return calls;
  }

  // StartHost
  bool PrepareDataFolder() override {
    events.push_back("data folder");
    return dataFolderOurs;
  }
  // The fixed version string is what the second log line of kBeforeChecks expects.
  std::string InstalledVersion() override { return "1.1.3.2"; }
  void WriteDataFolderNotes() override { events.push_back("data folder notes"); }
  void AddShellItems() override { events.push_back("shell items"); }
  void StopLeftoverPlayer() override { events.push_back("leftover stopped"); }
  void ShapeWindow() override { events.push_back("window shaped"); }
  bool IsPlayerWindowVisible(const wchar_t* title) override {
    for (const std::wstring& visible : visiblePlayerWindows)
      if (visible == title) return true;
    return false;
  }
  void ShowNotice(const std::wstring& text) override { events.push_back("notice " + Narrow(text)); }
  void PostQuit() override { events.push_back("quit"); }
  void RequestClose() override { events.push_back("close"); }
  PlayerProcessResult FindLeftoverPlayer() override { return leftover; }
  void WriteDebugOutput(const char* text) override { events.push_back(std::string("debug ") + text); }
  void EndLauncher() override { events.push_back("end launcher"); }
  void SetUpProgress() override { events.push_back("progress"); }
  void StartPlayer() override { events.push_back("player started"); }
  void StartConnectTimer() override { events.push_back("connect timer"); }
  void SetUpLabels() override { events.push_back("labels"); }
  void ShowStage(const wchar_t* text) override { events.push_back("stage " + Narrow(text)); }
  std::optional<unsigned long> WriteOwnPid() override { return ownPid; }

  // ResumeHost
  bool TakeUpdaterRelaunch() override {
    // The mark is recorded on every call, whatever is returned. That is why nearly every start row
    // shows "relaunch mark taken".
    events.push_back("relaunch mark taken");
    return updaterJustRan;
  }
  std::vector<std::string> VersionsLeftToApply() override { return left; }
  qo::LoadedStagingRecord LoadStagingRecord() override {
    switch (record) {
      case Record::Trusted:
        return TrustedRecord();
      case Record::Empty:
        return EmptyRecord();
      case Record::Forged:
        break;
    }
    return ForgedRecord();
  }
  std::optional<int> ReadResumeCount() override { return resumes; }
  unsigned long WriteResumeCount(int count) override {
    events.push_back("resume count " + std::to_string(count));
    return writeCountError;
  }
  qo::ResumePause ReadResumePause() override { return pause; }
  unsigned long WriteResumePause(const qo::ResumePause& written) override {
    // The fingerprint is written as "-" when absent. A pause with skipped 0 and fingerprint 7 is
    // recorded as "pause 0 7".
    events.push_back("pause " + std::to_string(written.skipped) + " " +
                     (written.fingerprint ? std::to_string(*written.fingerprint) : "-"));
    return 0;
  }
  std::uint64_t ProbedFingerprint() override { return fingerprint; }
  // The record argument is ignored. The returned lambda captures this, so it must not be called
  // after the fake is destroyed.
  std::function<LeftFiles(const std::string& version)> LeftFilesOf(const qo::StagingRecord&) override {
    return [this](const std::string& version) {
      const auto found = leftFiles.find(version);
      return found == leftFiles.end() ? LeftFiles::SomeFree : found->second;
    };
  }
  bool HandOver() override {
    events.push_back("hand over");
    return handOverEnds;
  }

  // LaunchLog
  void Write(const std::string& text) override { events.push_back("log " + text); }
  // Worker-thread lines are recorded exactly like Write's lines, so tests cannot tell the two
  // sources apart.
  void WriteFromWorker(const std::string& text) override { events.push_back("log " + text); }
};

// The start-up and the resume over one fake.
struct Start {
  // Members are built in declaration order: fake first, then resume, then start. Each later member
  // takes references to the earlier ones, so reordering them would hand over objects that are not
  // yet constructed.
  FakeStart fake;
  // The one fake fills both of UpdateResume's host parameters.
  UpdateResume resume{fake, fake};
  LauncherStart start{fake, resume, fake};
};

}  // namespace qol::test
