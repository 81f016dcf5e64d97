// Seeded random runs of what a user meets: starts of the installed launcher (which resumes an
// unfinished update, pauses, or starts the player), the updater it hands over to killed at any
// step, files other programs hold across starts, new updates staged on top, a kept version staged
// again (its extraction now and then cut off), and a version whose player our publisher did not
// sign. After every start the player started or the updater ran. Once every holder has let go and
// the launcher has nothing left to resume, the installed tree must be what applying the versions
// that were not refused in record order gives, nothing may be left staged, and the installed
// version's label must name the last version installed in full.
//
// QO_LAUNCHER_SEQUENCE_SEEDS (default 2) and QO_LAUNCHER_SEQUENCE_FIRST_SEED (default 1) choose
// the seeds, e.g.
//   QO_LAUNCHER_SEQUENCE_SEEDS=20 ctest --test-dir build/win -R updater_launcher_sequence_test --output-on-failure
// A failing seed is replayed alone with QO_LAUNCHER_SEQUENCE_FIRST_SEED=<seed> QO_LAUNCHER_SEQUENCE_SEEDS=1.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "client_staging.h"
#include "common/staging/staging_record.h"
#include "common/staging/staging_record_store.h"
#include "common/text/text_convert.h"
#include "file_holders.h"
#include "launcher_harness.h"
#include "launcher_sequence_model.h"
#include "launcher_starts.h"
#include "updater_fixture.h"

namespace qoutest::sequence {
namespace {

const std::string kFirstLabel = "1.0.0.0";
// Starts after every holder let go: the pause resumes within four starts, so this many without an
// updater run mean the launcher has nothing it will resume.
constexpr int kMostFinalStarts = 12;
constexpr int kIdleStartsMeaningDone = 4;

int EnvNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::atoi(text);
}

std::string Shown(const std::optional<std::string>& content) {
  return content ? "\"" + *content + "\"" : "(no file)";
}

bool ConvertsExactly(const std::wstring& text) {
  std::string narrow;
  return qo::NarrowExactly(text, narrow);
}

std::string Joined(const std::vector<std::string>& texts, const char* separator) {
  std::string joined;
  for (const std::string& text : texts)
    joined += (joined.empty() ? "" : separator) + text;
  return joined;
}

// The names a pattern such as L"C:\\Windows\\Temp\\*" matches, "." and ".." left out.
std::vector<std::wstring> Listing(const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  qo::UniqueFindHandle find(FindFirstFileW(pattern.c_str(), &entry));
  if (!find.Valid()) return names;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find.Get(), &entry));
  return names;
}

class LauncherSeed {
 public:
  explicit LauncherSeed(unsigned seed)
      : m_random(seed), m_pool(MakePool(ConvertsExactly)), m_refuseNth(Chance(60) ? 1 + Below(4) : 0) {}

  // The problems found; empty when the seed ended as the model says.
  std::vector<std::string> Run();
  const std::vector<std::string>& Trace() const { return m_trace; }
  int Starts() const { return m_starts; }
  int UpdaterRuns() const { return m_updaterRuns; }

 private:
  bool Chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(m_random) < percent; }
  std::size_t Below(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_random); }
  std::string RandomContent(const std::string& tag) { return tag + " " + std::to_string(m_random() % 100000); }
  SlotName AnySpelling(std::size_t slot) { return {slot, Below(m_pool[slot].spellings.size())}; }
  std::string Name(std::size_t slot) const { return qo::ToUtf8(m_pool[slot].spellings[0]); }
  void Problem(const std::string& text) { m_problems.push_back(text); }

  bool Install();
  Version NewVersion();
  Version PublishedAgain(const Version& old);
  const Version* Latest(const std::string& name) const;
  void ReleaseTempHolders();
  void RunClient(std::vector<Version> versions, std::optional<std::size_t> cutOffAfter);
  void NewUpdate();
  void StageAgain(const std::string& name, bool cutOff);
  void StageSomeKeptVersionAgain(bool cutOff);
  bool Start(bool final);
  void ChangeHolders();
  std::vector<std::wstring> HoldCandidates(int kind) const;
  UpdaterChoice ChooseUpdater(bool final);
  int StepsOfARun() const;
  void NoteRecord();
  void Finish();
  void CheckNothingLost(const std::string& after);
  void CheckEnd();
  void CheckNothingStaged();

  std::mt19937 m_random;
  std::vector<Slot> m_pool;
  std::size_t m_refuseNth;  // the new version staged with an unsigned player; 0: none
  std::string m_unsignedPlayer;
  std::string m_ourPlayer;
  Tree m_initial;
  int m_versionsMade = 0;
  std::vector<Version> m_order;          // as the record orders them: each at its latest staging
  std::vector<Version> m_everStaged;     // every package staged in full
  std::set<std::string> m_owed;          // staged again but cut off: staged in full before the end
  std::optional<std::string> m_refused;  // while the record may still name it
  std::vector<std::string> m_lastRecordOrder;
  std::string m_lastBase;
  std::string m_label = kFirstLabel;
  FileHolders m_holders;
  std::set<std::size_t> m_seenInstalled;
  int m_starts = 0;
  int m_updaterRuns = 0;
  bool m_broken = false;  // a program hung: the seed stops
  std::vector<std::string> m_trace;
  std::vector<std::string> m_problems;
};

bool LauncherSeed::Install() {
  m_unsignedPlayer =
      qotest::ReadWholeFile(qotest::ProgramFolder() + L"\\publisher_fixtures\\MivoPlayer_unsigned.exe").value_or("");
  m_ourPlayer = qotest::ReadWholeFile(qotest::ProgramFolder() + L"\\MivoPlayer.exe").value_or("");
  if (m_unsignedPlayer.empty() || m_ourPlayer.empty() || !InstallLauncherAndPlayer() ||
      !qotest::PutInstalledLabel(qotest::Widen(kFirstLabel))) {
    Problem("the programs or the label could not be installed");
    return false;
  }
  std::string installed = "installed [";
  for (std::size_t slot = 0; slot < m_pool.size(); ++slot) {
    if (!Chance(60)) continue;
    const SlotName name = AnySpelling(slot);
    m_initial[slot] = RandomContent("initial " + Name(slot));
    PutFile(InstalledPath(m_pool, name), m_initial[slot]);
    installed.append(" ").append(qo::ToUtf8(NameOf(m_pool, name))).append("=\"").append(m_initial[slot]).append("\"");
  }
  m_trace.push_back(installed + " ], label " + kFirstLabel);
  CheckNothingLost("installing");
  return true;
}

Version LauncherSeed::NewVersion() {
  Version v;
  v.name = "1.0.0." + std::to_string(++m_versionsMade);
  v.slashes = Chance(50);
  v.refused = static_cast<std::size_t>(m_versionsMade) == m_refuseNth;
  const Tree before = InOrder(m_initial, m_order);
  for (std::size_t slot = 0; slot < m_pool.size(); ++slot) {
    if (!Chance(45)) continue;
    // Now and then the content the path already gets: the copy is then reached before it is placed.
    const auto earlier = before.find(slot);
    const bool same = !v.refused && earlier != before.end() && Chance(20);
    v.staged.push_back({AnySpelling(slot), same ? earlier->second : RandomContent(v.name + " " + Name(slot))});
  }
  if (v.staged.empty()) v.staged.push_back({AnySpelling(0), RandomContent(v.name + " " + Name(0))});
  for (std::size_t slot = 0; slot < m_pool.size(); ++slot) {
    if (m_pool[slot].listable && Chance(30)) v.retired.push_back(AnySpelling(slot));
  }
  std::shuffle(v.retired.begin(), v.retired.end(), m_random);
  return v;
}

// Mostly the very package again; now and then one published anew, which stages every path the
// old one staged (and maybe more) and retires what it retired.
Version LauncherSeed::PublishedAgain(const Version& old) {
  if (Chance(60)) return old;
  Version v = old;
  for (SlotFile& file : v.staged) {
    if (Chance(50)) file.name = AnySpelling(file.name.slot);
    file.content = RandomContent(v.name + " again " + Name(file.name.slot));
  }
  for (std::size_t slot = 0; slot < m_pool.size(); ++slot) {
    const bool staged =
        std::any_of(v.staged.begin(), v.staged.end(), [slot](const SlotFile& f) { return f.name.slot == slot; });
    if (!staged && Chance(20)) v.staged.push_back({AnySpelling(slot), RandomContent(v.name + " again " + Name(slot))});
  }
  return v;
}

const Version* LauncherSeed::Latest(const std::string& name) const {
  for (const Version& v : m_order) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

// The update client writes only into the temp folder; what holds entries there lets go first.
void LauncherSeed::ReleaseTempHolders() {
  const std::vector<std::string> released = m_holders.ReleaseBelow(kTemp);
  if (!released.empty()) m_trace.push_back("released " + Joined(released, ", "));
}

void LauncherSeed::RunClient(std::vector<Version> versions, std::optional<std::size_t> cutOffAfter) {
  ReleaseTempHolders();
  NoteRecord();
  std::string text = "update client stages";
  for (const Version& v : versions)
    text.append("\n      ").append(Describe(v, m_pool));
  if (cutOffAfter) text.append("\n      cut off after " + std::to_string(*cutOffAfter) + " file(s) of the last");
  const ClientRun run{versions, cutOffAfter, "_aside_" + std::to_string(m_random())};
  const ClientOutcome outcome = RunUpdateClient(run, m_pool, m_unsignedPlayer);
  m_trace.push_back(text + (outcome.stopped ? "\n      stopped: the record cannot be read" : ""));
  if (!outcome.problem.empty()) Problem("update client: " + outcome.problem);
  for (const Version& v : versions) {
    if (std::find(outcome.staged.begin(), outcome.staged.end(), v.name) == outcome.staged.end()) continue;
    std::erase_if(m_order, [&v](const Version& o) { return o.name == v.name; });
    m_order.push_back(v);
    m_everStaged.push_back(v);
    m_owed.erase(v.name);
    m_label = v.name;
    if (v.refused) m_refused = v.name;
  }
  if (cutOffAfter && outcome.staged.size() + 1 == versions.size() && !outcome.stopped)
    m_owed.insert(versions.back().name);
  NoteRecord();
}

void LauncherSeed::NewUpdate() {
  std::vector<Version> versions{NewVersion()};
  if (Chance(30)) versions.push_back(NewVersion());
  RunClient(versions, std::nullopt);
}

void LauncherSeed::StageAgain(const std::string& name, bool cutOff) {
  const Version* old = Latest(name);
  if (old == nullptr) return;
  std::vector<Version> versions{PublishedAgain(*old)};
  std::optional<std::size_t> cutOffAfter;
  if (cutOff)
    cutOffAfter = Below(versions[0].staged.size() + 1);
  else if (Chance(30))
    versions.push_back(NewVersion());
  RunClient(versions, cutOffAfter);
}

// A version of the record the server offers again: the client keeps it and stages it anew.
void LauncherSeed::StageSomeKeptVersionAgain(bool cutOff) {
  ReleaseTempHolders();
  const qo::LoadedStagingRecord loaded = qo::LoadStagingRecord();
  std::vector<std::string> kept;
  if (loaded.IsTrusted()) {
    for (const std::string& name : loaded.record.Versions()) {
      if (name != m_refused && Latest(name) != nullptr) kept.push_back(name);
    }
  }
  if (kept.empty()) {
    NewUpdate();
    return;
  }
  StageAgain(kept[Below(kept.size())], cutOff);
}

// Installed files, staged copies, deletion lists, the record, the versions file.
std::vector<std::wstring> LauncherSeed::HoldCandidates(int kind) const {
  std::vector<std::wstring> paths;
  const auto add = [&paths](const std::wstring& path) {
    if (qotest::PathExists(path) && !qotest::IsFolder(path)) paths.push_back(path);
  };
  if (kind == 0) {
    for (std::size_t slot = 0; slot < m_pool.size(); ++slot)
      add(InstalledPath(m_pool, {slot, 0}));
  }
  for (const Version& v : m_order) {
    if (kind == 1) {
      for (const SlotFile& file : v.staged)
        add(StagedPath(v.name, m_pool, file.name));
    }
    if (kind == 2) add(DeletionListPath(v.name));
  }
  if (kind == 3) add(kStagingRecordFile);
  if (kind == 4) add(kVersionsFile);
  return paths;
}

void LauncherSeed::ChangeHolders() {
  if (m_holders.Count() >= 3 || !Chance(45)) return;
  const std::vector<std::wstring> candidates = HoldCandidates(static_cast<int>(Below(5)));
  if (candidates.empty()) return;
  const std::wstring path = candidates[Below(candidates.size())];
  if (m_holders.Holds(path)) return;
  const Sharing sharing = static_cast<Sharing>(Below(3));
  const int lastStart = m_starts + static_cast<int>(Below(4));
  std::string problem;
  if (!m_holders.Hold(path, sharing, lastStart, problem)) {
    Problem(problem);
    return;
  }
  m_trace.push_back("held " + qo::ToUtf8(path) + " (" + SharingText(sharing) + ") through start " +
                    std::to_string(lastStart));
}

// File-system steps a run may take: enough that a kill lands anywhere, the settling of a refused
// version and the removal of the record included.
int LauncherSeed::StepsOfARun() const {
  int files = 0;
  int lists = 0;
  for (const Version& v : m_order) {
    files += FilesBelow(VersionFolder(qotest::Widen(v.name)));
    if (qotest::PathExists(DeletionListPath(v.name))) ++lists;
  }
  return 2 * files + lists + 2 * static_cast<int>(m_order.size()) + 4;
}

UpdaterChoice LauncherSeed::ChooseUpdater(bool final) {
  const int kind = static_cast<int>(Below(100));
  if (final || kind < 55) return {kind % 2 == 1, 0};
  // Often before the first change, so that resumes without progress add up to a pause.
  const int steps = Chance(30) ? 3 : StepsOfARun();
  return {true, 1 + static_cast<int>(Below(static_cast<std::size_t>(steps)))};
}

// Returns whether the updater ran.
bool LauncherSeed::Start(bool final) {
  ++m_starts;
  const std::vector<std::string> released = m_holders.ReleaseBefore(m_starts);
  if (!released.empty()) m_trace.push_back("released " + Joined(released, ", "));
  if (!final) ChangeHolders();
  NoteRecord();
  const UpdaterChoice updater = ChooseUpdater(final);
  const StartResult result = StartInstalledLauncher(updater);
  std::string text = "start " + std::to_string(m_starts) + " (updater: " +
                     (!updater.stepped          ? std::string("the program")
                      : updater.stopAtStep == 0 ? std::string("test build, no stop")
                                                : "test build, ends at step " + std::to_string(updater.stopAtStep)) +
                     "): " + (result.resumeLines.empty() ? "nothing to resume" : Joined(result.resumeLines, " / "));
  text += result.updaterRan ? "; updater ran" : "";
  text += result.updaterRan && !result.relaunched ? " (its log ends: " + result.lastUpdaterLine + ")" : "";
  text += result.relaunched ? "; launcher started again" : "";
  text += result.playerStarted ? "; player started" : "";
  m_trace.push_back(text);
  if (result.updaterRan) ++m_updaterRuns;
  if (!result.problem.empty()) {
    Problem("start " + std::to_string(m_starts) + ": " + result.problem);
    m_broken = true;
    qotest::EndProductProcesses();
    return result.updaterRan;
  }
  if (!result.updaterRan && !result.playerStarted)
    Problem("start " + std::to_string(m_starts) + ": neither did the player start nor the updater run");
  NoteRecord();
  CheckNothingLost("start " + std::to_string(m_starts));
  return result.updaterRan;
}

// Follows the record while it can be read: its order, and when the refused version leaves it,
// the label the updater must set back.
void LauncherSeed::NoteRecord() {
  const qo::LoadedStagingRecord loaded = qo::LoadStagingRecord();
  if (loaded.trust == qo::RecordTrust::Unreadable) return;
  if (m_refused && !(loaded.IsTrusted() && loaded.record.HasVersion(*m_refused))) {
    if (const auto label = LabelAfterRefusal(m_lastRecordOrder, *m_refused, m_lastBase)) m_label = *label;
    m_trace.push_back("  " + *m_refused + " left the record; the label is to be " + m_label);
    m_refused.reset();
  }
  if (loaded.IsTrusted()) {
    m_lastRecordOrder = loaded.record.Versions();
    m_lastBase = loaded.record.BaseVersion();
  }
}

// Whatever had a file and is retired by no version that may be installed keeps one, and every
// installed file holds a whole content it was given by the installer or such a version.
void LauncherSeed::CheckNothingLost(const std::string& after) {
  std::set<std::size_t> retired;
  std::map<std::size_t, std::set<std::string>> given;
  for (const auto& [slot, content] : m_initial)
    given[slot].insert(content);
  for (const Version& v : m_everStaged) {
    if (v.refused) continue;
    for (const SlotName& name : v.retired)
      retired.insert(name.slot);
    for (const SlotFile& file : v.staged)
      given[file.name.slot].insert(file.content);
  }
  for (std::size_t slot = 0; slot < m_pool.size(); ++slot) {
    const std::wstring path = InstalledPath(m_pool, {slot, 0});
    const std::optional<std::string> installed = FileContent(path);
    // Held by a program that shares nothing: read after it lets go.
    if (!installed && qotest::PathExists(path)) continue;
    if (!installed && m_seenInstalled.count(slot) != 0 && retired.count(slot) == 0)
      Problem(Name(slot) + " vanished after " + after + " though no version retires it");
    if (installed && given[slot].count(*installed) == 0)
      Problem(Name(slot) + " holds " + Shown(installed) + " after " + after + ", a content it was never given");
    if (installed) m_seenInstalled.insert(slot);
  }
}

bool SomethingLeft() {
  return qotest::PathExists(kVersionsFile) || qotest::PathExists(kStagingRecordFile) || StagingRecordDigestExists();
}

// Every holder lets go; starts go on until the launcher has nothing left to resume.
void LauncherSeed::Finish() {
  for (const std::string& name : std::vector<std::string>(m_owed.begin(), m_owed.end()))
    StageAgain(name, false);
  const std::vector<std::string> released = m_holders.ReleaseAll();
  m_trace.push_back("every holder lets go" + (released.empty() ? std::string() : ": " + Joined(released, ", ")));
  int idle = 0;
  for (int start = 0; start < kMostFinalStarts && !m_broken && SomethingLeft() && idle < kIdleStartsMeaningDone;
       ++start)
    idle = Start(true) ? 0 : idle + 1;
}

void LauncherSeed::CheckNothingStaged() {
  for (const std::wstring& name : Listing(kTemp + L"\\*")) {
    const std::wstring path = kTemp + L"\\" + name;
    if (qotest::IsFolder(path) && qo::IsVersionName(qotest::Narrow(name)) && FilesBelow(path) > 0)
      Problem(std::to_string(FilesBelow(path)) + " file(s) left staged below " + qotest::Narrow(name));
  }
  for (const std::wstring& name : Listing(kTemp + L"\\mz_*_deletes.txt"))
    Problem("deletion list left: " + qotest::Narrow(name));
  if (qotest::PathExists(kVersionsFile)) Problem("versions file left: " + Shown(FileContent(kVersionsFile)));
  if (qotest::PathExists(kStagingRecordFile)) Problem("record file left");
  if (StagingRecordDigestExists()) Problem("record digest left in the registry");
  if (qotest::ResumeCount()) Problem("resume count left: " + std::to_string(*qotest::ResumeCount()));
}

void LauncherSeed::CheckEnd() {
  const Tree expected = InOrder(m_initial, m_order);
  for (std::size_t slot = 0; slot < m_pool.size(); ++slot) {
    const auto want = expected.find(slot);
    const std::optional<std::string> wanted =
        want == expected.end() ? std::nullopt : std::optional<std::string>(want->second);
    const std::optional<std::string> installed = FileContent(InstalledPath(m_pool, {slot, 0}));
    if (installed != wanted) Problem(Name(slot) + " holds " + Shown(installed) + ", in order it is " + Shown(wanted));
  }
  CheckNothingStaged();
  const std::wstring label = qotest::Widen(m_label);
  if (qotest::InstalledLabel() != label || qotest::UninstallLabel() != label)
    Problem("installed version label " + qotest::Narrow(qotest::InstalledLabel().value_or(L"(none)")) + " / " +
            qotest::Narrow(qotest::UninstallLabel().value_or(L"(none)")) + ", the last version installed in full is " +
            m_label);
  if (FileContent(kX86 + L"\\MivoPlayer.exe") != m_ourPlayer) Problem("the installed player is not ours");
  if (FilesBelow(kX86, L".tmp") + FilesBelow(kData, L".tmp") > 0) Problem("a .tmp file left installed");
}

std::vector<std::string> LauncherSeed::Run() {
  if (!qotest::ResetMachineState()) return {"machine state not reset"};
  if (!qol::test::WaitForFreePlayerPort(qotest::WaitLimit(20000))) return {"127.0.0.1:8124 is held by another program"};
  if (!Install()) return m_problems;
  std::vector<Version> first{NewVersion(), NewVersion()};
  if (Chance(50)) first.push_back(NewVersion());
  RunClient(first, std::nullopt);
  const int steps = 8 + static_cast<int>(Below(6));
  for (int step = 0; step < steps && !m_broken; ++step) {
    const int kind = static_cast<int>(Below(100));
    if (kind < 8)
      NewUpdate();
    else if (kind < 18)
      StageSomeKeptVersionAgain(Chance(50));
    else
      Start(false);
  }
  if (!m_broken) Finish();
  if (!m_broken) CheckEnd();
  m_holders.ReleaseAll();
  qotest::EndProductProcesses();
  return m_problems;
}

class LauncherSequenceTest : public UpdaterMachineTest {};

// Runs each seed to its end; the number of seeds that ended wrong, each failure added.
int RunSeeds(const std::vector<unsigned>& seeds) {
  int wrong = 0;
  for (const unsigned seed : seeds) {
    const ULONGLONG started = GetTickCount64();
    LauncherSeed run(seed);
    const std::vector<std::string> problems = run.Run();
    const double seconds = static_cast<double>(GetTickCount64() - started) / 1000.0;
    std::printf("seed %u: %d starts, %d updater runs, %.1f s, %s\n", seed, run.Starts(), run.UpdaterRuns(), seconds,
                problems.empty() ? "as in order" : "ENDED WRONG");
    std::fflush(stdout);
    if (problems.empty()) continue;
    ++wrong;
    for (const std::string& problem : problems)
      ADD_FAILURE() << "seed " << seed << ": " << problem;
    ADD_FAILURE() << "seed " << seed << " sequence:\n  " << Joined(run.Trace(), "\n  ") << "\nthe seed's updater log:\n"
                  << UpdaterLog() << "\nthe seed's launcher log:\n  "
                  << Joined(qol::test::WithoutWorkerLines(qol::test::LauncherLog()), "\n  ");
  }
  return wrong;
}

TEST_F(LauncherSequenceTest, AnyRunOfStartsEndsAsTheVersionsInRecordOrder) {
  const int seeds = EnvNumber("QO_LAUNCHER_SEQUENCE_SEEDS", 2);
  const int firstSeed = EnvNumber("QO_LAUNCHER_SEQUENCE_FIRST_SEED", 1);
  ASSERT_GT(seeds, 0);
  std::vector<unsigned> chosen;
  for (int i = 0; i < seeds; ++i)
    chosen.push_back(static_cast<unsigned>(firstSeed + i));
  const int wrong = RunSeeds(chosen);
  std::printf("launcher sequence seeds: %d run, %d ended wrong\n", seeds, wrong);
  EXPECT_EQ(wrong, 0) << "replay one with QO_LAUNCHER_SEQUENCE_FIRST_SEED=<seed> QO_LAUNCHER_SEQUENCE_SEEDS=1";
}

// Seeds that once ended wrong: a held versions file, list or record at the settling (11), an entry
// skipped for a version then refused (38), kills inside the settling and after the record's
// removal (68), and inside the settling of a refused last version (78).
TEST_F(LauncherSequenceTest, SeedsThatOnceEndedWrongEndInOrder) {
  EXPECT_EQ(RunSeeds({11, 38, 68, 78}), 0);
}

}  // namespace
}  // namespace qoutest::sequence
