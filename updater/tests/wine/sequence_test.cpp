// Seeded random interleavings of updater runs, killed runs, held files and new update runs on
// top of an unfinished one. Once everything is released and the updater has run out of work, the
// installed tree must be what applying every recorded version in order to the first tree gives,
// and nothing may be left staged.
//
// QO_SEQUENCE_SEEDS (default 3) and QO_SEQUENCE_FIRST_SEED (default 1) choose the seeds, e.g.
//   QO_SEQUENCE_SEEDS=50 ctest --test-dir build/win -R Sequence --output-on-failure
// A failing seed is replayed alone with QO_SEQUENCE_FIRST_SEED=<seed> QO_SEQUENCE_SEEDS=1.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/files/sha256.h"
#include "common/staging/staging_record.h"
#include "common/staging/staging_record_store.h"
#include "common/text/text_convert.h"
#include "updater_fixture.h"

namespace qoutest {
namespace {

// --- The model: plain data, no Windows calls ---

// A path below one of the two product folders.
struct PoolPath {
  bool program;       // program folder, else data folder
  std::wstring name;  // below the product folder
};

// Pool index -> content; an index not in the map: no file.
using Tree = std::map<std::size_t, std::string>;

struct ModelVersion {
  std::string name;
  std::vector<std::size_t> retired;  // in list order
  std::vector<std::pair<std::size_t, std::string>> staged;
  bool slashes = false;  // list entries written with '/' rather than '\'
};

// For each version in order: delete what its list names, then put each staged file in place.
Tree InOrder(Tree tree, const std::vector<ModelVersion>& versions) {
  for (const ModelVersion& v : versions) {
    for (std::size_t at : v.retired)
      tree.erase(at);
    for (const auto& [at, content] : v.staged)
      tree[at] = content;
  }
  return tree;
}

// --- The pool on this machine ---

bool ConvertsExactly(const std::wstring& text) {
  std::string narrow;
  return qo::NarrowExactly(text, narrow);
}

std::vector<PoolPath> Pool() {
  // The non-ASCII name only where the active code page holds it: the updater's paths are narrow.
  const std::wstring accented = L"m\u00fcsic.dat";
  return {{true, L"a.dll"},    {true, L"bin\\b.dll"}, {true, ConvertsExactly(accented) ? accented : L"music.dat"},
          {true, L"tool.exe"}, {false, L"c.bin"},     {false, L"music\\d.bin"}};
}

std::wstring InstalledPath(const PoolPath& p) {
  return (p.program ? kX86 : kData) + L"\\" + p.name;
}

std::wstring StagedBelow(const PoolPath& p) {
  return (p.program ? L"Program Files\\Quelto Player\\" : L"ProgramData\\Quelto Player\\") + p.name;
}

std::wstring StagedPath(const std::string& version, const PoolPath& p) {
  return VersionFolder(qotest::Widen(version)) + L"\\" + StagedBelow(p);
}

std::wstring ListEntry(const PoolPath& p, bool slashes) {
  std::wstring entry = StagedBelow(p);
  if (slashes) std::replace(entry.begin(), entry.end(), L'\\', L'/');
  return entry;
}

std::wstring DeletionListPath(const std::string& version) {
  return kTemp + L"\\mz_" + qotest::Widen(version) + L"_deletes.txt";
}

// --- Staging and recording, as the update client does ---

// The version's files and list, then the trusted record (the old one kept whole, in order) with
// the version appended, then the versions file naming every recorded version in record order.
bool StageOnTop(const ModelVersion& v, const std::vector<PoolPath>& pool, std::string& problem) {
  std::vector<std::string> lines;
  std::string listBytes;
  for (std::size_t at : v.retired) {
    lines.push_back(qo::ToActiveCodePage(ListEntry(pool[at], v.slashes)));
    listBytes += lines.back() + "\r\n";
  }
  for (const auto& [at, content] : v.staged)
    StageFile(qotest::Widen(v.name), StagedBelow(pool[at]), content);
  if (!lines.empty()) WriteDeletionList(v.name, lines);

  const qo::LoadedStagingRecord loaded = qo::LoadStagingRecord();
  qo::StagingRecord record = loaded.IsTrusted() ? loaded.record : qo::StagingRecord();
  bool recorded = record.AddVersion(v.name);
  for (const auto& [at, content] : v.staged)
    recorded = record.AddFile(v.name, qo::ToUtf8(StagedBelow(pool[at])), qo::Sha256Of(content)) && recorded;
  if (!lines.empty()) {
    recorded = record.SetDeletionList(v.name, qo::Sha256Of(listBytes)) && recorded;
    for (std::size_t at : v.retired)
      recorded = record.AddRetiredEntry(v.name, qo::ToUtf8(ListEntry(pool[at], v.slashes))) && recorded;
  }
  if (!recorded) {
    problem = "version " + v.name + " not recordable";
    return false;
  }
  DWORD error = 0;
  if (!qo::StoreStagingRecord(record, error)) {
    problem = "record not stored, error " + std::to_string(error);
    return false;
  }
  std::string versions;
  for (const std::string& name : record.Versions())
    versions += name + "\r\n";
  PutFile(kVersionsFile, versions);
  return true;
}

// --- One seed ---

int EnvNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::atoi(text);
}

std::string Shown(const std::optional<std::string>& content) {
  return content ? "\"" + *content + "\"" : "(no file)";
}

class SeedRun {
 public:
  explicit SeedRun(unsigned seed) : m_random(seed), m_pool(Pool()) {}

  // The problems found; empty when the seed ended as the model says.
  std::vector<std::string> Run();
  const std::vector<std::string>& Trace() const { return m_trace; }
  int UpdaterRuns() const { return m_updaterRuns; }

 private:
  bool Chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(m_random) < percent; }
  std::size_t Below(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_random); }
  std::string RandomContent(const std::string& tag) { return tag + " " + std::to_string(m_random() % 100000); }

  ModelVersion NextVersion();
  bool StageNext();
  std::string LeftAfterRun() const;
  void FullRun();
  void KilledRun();
  void HeldRun();
  void Drain();
  void CheckNothingLost(const std::string& after);
  void CheckEnd();
  void Problem(const std::string& text) { m_problems.push_back(text); }
  std::string Describe(const ModelVersion& v) const;
  // UTF-8 for the messages, whatever the code page.
  std::string Name(std::size_t at) const { return qo::ToUtf8(m_pool[at].name); }

  std::mt19937 m_random;
  std::vector<PoolPath> m_pool;
  Tree m_initial;
  std::vector<ModelVersion> m_versions;
  std::set<std::size_t> m_seenInstalled;  // paths that had a file after some step
  std::vector<std::string> m_trace;
  std::vector<std::string> m_problems;
  int m_updaterRuns = 0;
};

ModelVersion SeedRun::NextVersion() {
  ModelVersion v;
  v.name = "1.0.0." + std::to_string(m_versions.size() + 1);
  v.slashes = Chance(50);
  const Tree before = InOrder(m_initial, m_versions);
  for (std::size_t at = 0; at < m_pool.size(); ++at) {
    if (!Chance(45)) continue;
    // Now and then the content the path already gets: the copy is then reached before it is placed.
    const auto earlier = before.find(at);
    v.staged.emplace_back(
        at, earlier != before.end() && Chance(20) ? earlier->second : RandomContent(v.name + " " + Name(at)));
  }
  if (v.staged.empty()) {
    const std::size_t at = Below(m_pool.size());
    v.staged.emplace_back(at, RandomContent(v.name + " " + Name(at)));
  }
  for (std::size_t at = 0; at < m_pool.size(); ++at) {
    if (Chance(30)) v.retired.push_back(at);
  }
  std::shuffle(v.retired.begin(), v.retired.end(), m_random);
  return v;
}

std::string SeedRun::Describe(const ModelVersion& v) const {
  std::string text = v.name;
  text.append(" retires [");
  for (std::size_t at : v.retired)
    text.append(" ").append(Name(at));
  text.append(" ] stages [");
  for (const auto& [at, content] : v.staged)
    text.append(" ").append(Name(at)).append("=\"").append(content).append("\"");
  return text.append(" ]").append(v.slashes ? " (list with /)" : "");
}

bool SeedRun::StageNext() {
  ModelVersion v = NextVersion();
  m_trace.push_back("stage " + Describe(v));
  std::string problem;
  if (!StageOnTop(v, m_pool, problem)) {
    Problem("staging failed: " + problem);
    return false;
  }
  m_versions.push_back(std::move(v));
  return true;
}

// What a run left for the next one, for the trace.
std::string SeedRun::LeftAfterRun() const {
  std::string left;
  if (qotest::PathExists(kVersionsFile)) left.append(" versions file");
  if (StagingRecordDigestExists()) left.append(" record");
  int staged = 0;
  for (const ModelVersion& v : m_versions) {
    staged += FilesBelow(VersionFolder(qotest::Widen(v.name)));
    if (qotest::PathExists(DeletionListPath(v.name))) left.append(" list-").append(v.name);
  }
  if (staged > 0) left.append(" ").append(std::to_string(staged)).append(" staged");
  return "; left:" + (left.empty() ? std::string(" nothing") : left);
}

void SeedRun::FullRun() {
  const UpdaterRun run = RunUpdater(60000);
  ++m_updaterRuns;
  m_trace.push_back("full run, exit " + (run.exitCode ? std::to_string(*run.exitCode) : "none (killed)") +
                    LeftAfterRun());
  if (run.exitCode != 0u) Problem("a full run did not end with 0");
}

void SeedRun::KilledRun() {
  const int stopAt = 1 + static_cast<int>(Below(30));
  const UpdaterRun run = RunSteppedUpdater(stopAt, 60000);
  ++m_updaterRuns;
  m_trace.push_back("run killed at step " + std::to_string(stopAt) + ", exit " +
                    (run.exitCode ? std::to_string(*run.exitCode) : "none") + LeftAfterRun());
  if (run.exitCode != 0u && run.exitCode != kSteppedUpdaterStopped) Problem("a killed run ended otherwise");
}

void SeedRun::HeldRun() {
  // What another program may hold: an installed file, a staged copy, a deletion list.
  std::vector<std::wstring> candidates;
  for (const PoolPath& p : m_pool) {
    if (qotest::PathExists(InstalledPath(p))) candidates.push_back(InstalledPath(p));
  }
  for (const ModelVersion& v : m_versions) {
    for (const auto& [at, content] : v.staged) {
      if (qotest::PathExists(StagedPath(v.name, m_pool[at]))) candidates.push_back(StagedPath(v.name, m_pool[at]));
    }
    if (qotest::PathExists(DeletionListPath(v.name))) candidates.push_back(DeletionListPath(v.name));
  }
  if (candidates.empty()) {
    FullRun();
    return;
  }
  const std::wstring path = candidates[Below(candidates.size())];
  // A running program shares nothing; a scanner may let others read.
  const bool shareRead = Chance(50);
  qotest::UniqueHandle holder(
      CreateFileW(path.c_str(), GENERIC_READ, shareRead ? FILE_SHARE_READ : 0, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!holder.Valid()) {
    const DWORD error = GetLastError();
    Problem("cannot hold " + qo::ToUtf8(path) + ", error " + std::to_string(error));
  }
  const std::string held =
      "held " + qo::ToUtf8(path) + (shareRead ? " (others may read)" : " (no sharing)") + " during a ";
  if (Chance(50)) {
    m_trace.push_back(held + "full run");
    FullRun();
  } else {
    m_trace.push_back(held + "killed run");
    KilledRun();
  }
  holder.Reset();
  m_trace.push_back("released");
}

// Wherever a run stopped: whatever had a file and is retired by no recorded version keeps one,
// and every installed file holds a whole content it was given, never a torn or foreign one.
void SeedRun::CheckNothingLost(const std::string& after) {
  std::set<std::size_t> retired;
  std::map<std::size_t, std::set<std::string>> given;
  for (const auto& [at, content] : m_initial)
    given[at].insert(content);
  for (const ModelVersion& v : m_versions) {
    retired.insert(v.retired.begin(), v.retired.end());
    for (const auto& [at, content] : v.staged)
      given[at].insert(content);
  }
  for (std::size_t at = 0; at < m_pool.size(); ++at) {
    const std::optional<std::string> installed = FileContent(InstalledPath(m_pool[at]));
    if (!installed && m_seenInstalled.count(at) != 0 && retired.count(at) == 0)
      Problem(Name(at) + " vanished after " + after + " though no version retires it");
    if (installed && given[at].count(*installed) == 0)
      Problem(Name(at) + " holds " + Shown(installed) + " after " + after + ", a content it was never given");
    if (installed) m_seenInstalled.insert(at);
  }
}

bool SomethingLeft(const std::vector<ModelVersion>& versions) {
  if (qotest::PathExists(kVersionsFile) || StagingRecordDigestExists()) return true;
  return std::any_of(versions.begin(), versions.end(), [](const ModelVersion& v) {
    return FilesBelow(VersionFolder(qotest::Widen(v.name))) > 0 || qotest::PathExists(DeletionListPath(v.name));
  });
}

// Runs until nothing is left; a bounded number of runs.
void SeedRun::Drain() {
  constexpr int kMostRuns = 4;
  for (int runs = 0; runs < kMostRuns && SomethingLeft(m_versions); ++runs) {
    m_trace.push_back("drain:");
    FullRun();
    CheckNothingLost("a drain run");
  }
}

void SeedRun::CheckEnd() {
  const Tree expected = InOrder(m_initial, m_versions);
  for (std::size_t at = 0; at < m_pool.size(); ++at) {
    const auto want = expected.find(at);
    const std::optional<std::string> wanted =
        want == expected.end() ? std::nullopt : std::optional<std::string>(want->second);
    const std::optional<std::string> installed = FileContent(InstalledPath(m_pool[at]));
    if (installed != wanted) Problem(Name(at) + " holds " + Shown(installed) + ", in order it is " + Shown(wanted));
  }
  for (const ModelVersion& v : m_versions) {
    if (const int left = FilesBelow(VersionFolder(qotest::Widen(v.name))); left > 0)
      Problem(std::to_string(left) + " file(s) left staged below " + v.name);
    if (qotest::PathExists(DeletionListPath(v.name))) Problem("the deletion list of " + v.name + " is left");
  }
  if (qotest::PathExists(kVersionsFile)) Problem("versions file left: " + Shown(FileContent(kVersionsFile)));
  if (StagingRecordDigestExists()) Problem("staging record digest left in the registry");
  if (FilesBelow(kX86, L".tmp") + FilesBelow(kData, L".tmp") > 0) Problem("a .tmp file left installed");
}

std::vector<std::string> SeedRun::Run() {
  if (!qotest::ResetMachineState()) return {"machine state not reset"};
  InstallLauncherStandIn(kX86);
  for (std::size_t at = 0; at < m_pool.size(); ++at) {
    if (!Chance(60)) continue;
    m_initial[at] = RandomContent("initial " + Name(at));
    PutFile(InstalledPath(m_pool[at]), m_initial[at]);
  }
  std::string first = "installed [";
  for (const auto& [at, content] : m_initial)
    first.append(" ").append(Name(at)).append("=\"").append(content).append("\"");
  m_trace.push_back(first + " ]");
  CheckNothingLost("installing");

  const int initialVersions = 2 + static_cast<int>(Below(2));
  for (int i = 0; i < initialVersions; ++i) {
    if (!StageNext()) return m_problems;
  }
  const int steps = 4 + static_cast<int>(Below(5));
  const std::size_t newUpdateStep = Below(static_cast<std::size_t>(steps));
  for (int step = 0; step < steps; ++step) {
    const int kind = static_cast<int>(Below(100));
    if (step == static_cast<int>(newUpdateStep) || kind < 10) {
      if (!StageNext()) return m_problems;
    } else if (kind < 35) {
      FullRun();
    } else if (kind < 70) {
      KilledRun();
    } else {
      HeldRun();
    }
    CheckNothingLost("step " + std::to_string(step + 1));
  }
  Drain();
  CheckEnd();
  return m_problems;
}

class SequenceTest : public UpdaterMachineTest {};

TEST_F(SequenceTest, AnyInterleavingEndsAsTheVersionsInRecordOrder) {
  const int seeds = EnvNumber("QO_SEQUENCE_SEEDS", 3);
  const int firstSeed = EnvNumber("QO_SEQUENCE_FIRST_SEED", 1);
  ASSERT_GT(seeds, 0);
  int wrong = 0;
  for (int i = 0; i < seeds; ++i) {
    const unsigned seed = static_cast<unsigned>(firstSeed + i);
    const ULONGLONG started = GetTickCount64();
    SeedRun run(seed);
    const std::vector<std::string> problems = run.Run();
    const double seconds = static_cast<double>(GetTickCount64() - started) / 1000.0;
    std::printf("seed %u: %d updater runs, %.1f s, %s\n", seed, run.UpdaterRuns(), seconds,
                problems.empty() ? "as in order" : "ENDED WRONG");
    std::string text;
    for (const std::string& line : run.Trace())
      text += "\n  " + line;
    if (problems.empty()) continue;
    ++wrong;
    for (const std::string& problem : problems)
      ADD_FAILURE() << "seed " << seed << ": " << problem;
    ADD_FAILURE() << "seed " << seed << " sequence:" << text << "\nthe seed's updater log:\n" << UpdaterLog();
    std::fflush(stdout);
  }
  std::printf("sequence seeds: %d run, %d ended wrong\n", seeds, wrong);
  EXPECT_EQ(wrong, 0) << "replay one with QO_SEQUENCE_FIRST_SEED=<seed> QO_SEQUENCE_SEEDS=1";
}

}  // namespace
}  // namespace qoutest
