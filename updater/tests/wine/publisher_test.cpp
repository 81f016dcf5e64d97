// Staged programs that our publisher did not sign are never installed: their whole version is
// settled without being installed (moved aside, out of the record, said in the log) and the
// installed version's label goes back. The updater and the programs here are signed as the build
// signs.
#include "updater_fixture.h"

namespace qoutest {
namespace {

using PublisherTest = UpdaterMachineTest;

const std::wstring kProgramTree = L"Program Files\\Quelto Player\\";

std::string BinFile(const std::wstring& name) {
  const std::optional<std::string> bytes = qotest::ReadWholeFile(qotest::ProgramFolder() + L"\\" + name);
  EXPECT_TRUE(bytes.has_value()) << qotest::Narrow(name);
  return bytes.value_or("");
}

struct StagedPlayer {
  const char* name;
  std::wstring program;   // in the build's bin folder
  bool oneByteChanged;    // a byte inside the signed image changed after signing
  const char* refusedAs;  // nullptr: installed
};

void PrintTo(const StagedPlayer& c, std::ostream* os) {
  *os << c.name;
}

class StagedPlayerPublisher : public PublisherTest, public ::testing::WithParamInterface<StagedPlayer> {};

TEST_P(StagedPlayerPublisher, OnlyOursIsInstalledAndAnotherSettlesItsVersionUninstalled) {
  const StagedPlayer& c = GetParam();
  std::string player = BinFile(c.program);
  ASSERT_GT(player.size(), 4096u);
  if (c.oneByteChanged) player[player.size() / 2] ^= 0x01;
  PutFile(kX86 + L"\\MivoPlayer.exe", "old player");
  PutFile(kX86 + L"\\bin\\a.dll", "old a");
  InstallLauncherStandIn(kX86);
  const std::wstring stagedPlayer = StageFile(L"1.1.3.3", kProgramTree + L"MivoPlayer.exe", player);
  const std::wstring stagedDll = StageFile(L"1.1.3.3", kProgramTree + L"bin\\a.dll", "new a");
  // Installed before the staging, then the label the update client wrote when it staged.
  ASSERT_TRUE(qotest::PutInstalledLabel(L"1.1.3.2"));
  WriteVersionsFile("1.1.3.3\r\n");
  ASSERT_TRUE(qotest::PutInstalledLabel(L"1.1.3.3"));

  const UpdaterRun run = RunUpdater();
  EXPECT_EQ(run.exitCode, 0u) << run.log;

  if (!c.refusedAs) {
    EXPECT_EQ(FileContent(kX86 + L"\\MivoPlayer.exe"), player);
    EXPECT_EQ(FileContent(kX86 + L"\\bin\\a.dll"), "new a");
    EXPECT_FALSE(qotest::PathExists(kVersionsFile));
    EXPECT_EQ(run.log.find("not our publisher's program"), std::string::npos) << run.log;
    return;
  }
  // Nothing of the version: not the program, not the files that came with it; nor is it left
  // staged, recorded or listed to be refused again at every run.
  EXPECT_EQ(FileContent(kX86 + L"\\MivoPlayer.exe"), "old player");
  EXPECT_EQ(FileContent(kX86 + L"\\bin\\a.dll"), "old a");
  EXPECT_FALSE(qotest::PathExists(stagedPlayer));
  EXPECT_FALSE(qotest::PathExists(stagedDll));
  EXPECT_FALSE(qotest::PathExists(VersionFolder(L"1.1.3.3")));
  EXPECT_FALSE(qotest::PathExists(kVersionsFile));
  EXPECT_FALSE(StagingRecordDigestExists());
  EXPECT_FALSE(qotest::PathExists(kStagingRecordFile));
  // The update server offers the version again.
  EXPECT_EQ(qotest::InstalledLabel(), L"1.1.3.2");
  EXPECT_EQ(qotest::UninstallLabel(), L"1.1.3.2");
  EXPECT_NE(run.log.find("[Updater] version(1.1.3.3) settled, never to be installed: not our publisher's program"),
            std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find("[Updater] installed version label set back to 1.1.3.2"), std::string::npos) << run.log;
  const std::string why =
      std::string("[Updater] version(1.1.3.3) not applied, not our publisher's program (") + c.refusedAs + ", code 0x";
  EXPECT_NE(run.log.find(why), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("): C:\\Windows\\Temp\\1.1.3.3\\Program Files\\Quelto Player\\MivoPlayer.exe"),
            std::string::npos)
      << run.log;
}

const StagedPlayer kStagedPlayers[] = {
    {"ours", L"MivoPlayer.exe", false, nullptr},
    {"other_publisher", L"publisher_fixtures\\MivoPlayer_other.exe", false, "other signer"},
    {"unsigned", L"publisher_fixtures\\MivoPlayer_unsigned.exe", false, "not signed"},
    {"one_byte_changed", L"MivoPlayer.exe", true, "signature broken"},
};

INSTANTIATE_TEST_SUITE_P(Players, StagedPlayerPublisher, ::testing::ValuesIn(kStagedPlayers),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// With the build's test root trusted, as a public CA's root is on every machine: the publisher is
// its name under that root, so the next certificate's player goes in; the same name from another
// root, another name, and a certificate that expired without a timestamp stay out.
struct IdentityCase {
  const char* name;
  const wchar_t* program;  // in bin\publisher_fixtures
  const char* refusedAs;   // nullptr: installed
};

void PrintTo(const IdentityCase& c, std::ostream* os) {
  *os << c.name;
}

class StagedPlayerIdentity : public PublisherTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(StagedPlayerIdentity, OurNameUnderTheTrustedRootIsInstalled) {
  const IdentityCase& c = GetParam();
  const std::wstring fixture = std::wstring(L"publisher_fixtures\\") + c.program;
  const qotest::TrustedRoot root(qotest::TestRootPath());
  ASSERT_TRUE(root.Trusted());
  const std::string player = BinFile(fixture);
  PutFile(kX86 + L"\\MivoPlayer.exe", "old player");
  InstallLauncherStandIn(kX86);
  StageFile(L"1.1.3.3", kProgramTree + L"MivoPlayer.exe", player);
  WriteVersionsFile("1.1.3.3\r\n");

  const UpdaterRun run = RunUpdater();
  EXPECT_EQ(run.exitCode, 0u) << run.log;
  if (!c.refusedAs) {
    EXPECT_TRUE(FileContent(kX86 + L"\\MivoPlayer.exe") == player) << "the staged player is not installed";
    EXPECT_EQ(run.log.find("not our publisher's program"), std::string::npos) << run.log;
    return;
  }
  EXPECT_EQ(FileContent(kX86 + L"\\MivoPlayer.exe"), "old player");
  const std::string why =
      std::string("[Updater] version(1.1.3.3) not applied, not our publisher's program (") + c.refusedAs;
  EXPECT_NE(run.log.find(why), std::string::npos) << run.log;
}

const IdentityCase kIdentityCases[] = {
    {"renewed", L"MivoPlayer_renewed.exe", nullptr},
    {"same_name_untrusted_root", L"MivoPlayer_lookalike.exe", "chain not trusted, code 0x800B0109"},
    {"other_subject_trusted_root", L"MivoPlayer_other_subject.exe", "other signer, code 0x"},
    {"expired_without_timestamp", L"MivoPlayer_expired.exe", "chain not trusted, code 0x800B0101"},
    // MivoPlayer_expired_timestamped.exe is left out: Wine 8 builds the chain as of a timestamp only
    // from the older countersignature, not from an RFC 3161 one (the only kind osslsigncode makes
    // itself), so it judges that copy as of now. Windows judges it as of its timestamp.
};

INSTANTIATE_TEST_SUITE_P(Identities, StagedPlayerIdentity, ::testing::ValuesIn(kIdentityCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A pinned program that cannot be judged keeps the whole version out: none of its other files go
// in beside the old player. Altered against its record, it never can be; held at the check, the
// version waits staged and goes in whole once the holder lets go, checked then.
TEST_F(PublisherTest, APinnedProgramAlteredOrHeldAtTheCheckKeepsItsWholeVersionOut) {
  const std::string player = BinFile(L"MivoPlayer.exe");
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "altered");
    ASSERT_TRUE(qotest::EndProductProcesses());
    ASSERT_TRUE(qotest::ResetStagingArea());
    ASSERT_TRUE(qotest::ResetProductFolders());
    PutFile(kX86 + L"\\MivoPlayer.exe", "old player");
    PutFile(kX86 + L"\\bin\\a.dll", "old a");
    InstallLauncherStandIn(kX86);
    const std::wstring stagedPlayer = StageFile(L"1.1.3.3", kProgramTree + L"MivoPlayer.exe", player);
    const std::wstring stagedDll = StageFile(L"1.1.3.3", kProgramTree + L"bin\\a.dll", "new a");
    WriteVersionsFile("1.1.3.3\r\n");
    if (!held) {
      std::string altered = player;
      altered[altered.size() / 2] ^= 0x01;
      PutFile(stagedPlayer, altered);
    }

    const UpdaterRun run = held ? RunUpdaterWhileHeld(stagedPlayer) : RunUpdater();
    EXPECT_EQ(run.exitCode, 0u) << run.log;
    EXPECT_EQ(FileContent(kX86 + L"\\MivoPlayer.exe"), "old player");
    EXPECT_EQ(FileContent(kX86 + L"\\bin\\a.dll"), "old a");
    const std::string line =
        held ? "[Updater] version(1.1.3.3) kept staged, its program cannot be checked now (unreadable): "
             : "[Updater] version(1.1.3.3) not applied, its program cannot be checked (altered): ";
    EXPECT_NE(run.log.find(line + "C:\\Windows\\Temp\\1.1.3.3\\Program Files\\Quelto Player\\MivoPlayer.exe"),
              std::string::npos)
        << run.log;
    if (!held) continue;
    EXPECT_TRUE(qotest::PathExists(stagedPlayer));
    EXPECT_TRUE(qotest::PathExists(stagedDll));
    EXPECT_TRUE(StagingRecordDigestExists());

    const UpdaterRun released = RunUpdater();
    EXPECT_EQ(released.exitCode, 0u) << released.log;
    EXPECT_TRUE(FileContent(kX86 + L"\\MivoPlayer.exe") == player) << "the staged player is not installed";
    EXPECT_EQ(FileContent(kX86 + L"\\bin\\a.dll"), "new a");
  }
}

// A staged launcher or updater counts the same, whatever its folder or letter case; files that
// only look like them do not.
TEST_F(PublisherTest, EveryElevatedProgramNameIsChecked) {
  const std::string other = BinFile(L"publisher_fixtures\\qo_recorder_other.exe");
  for (const wchar_t* name : {L"QOLAUNCHER.EXE", L"tools\\Patchrun.exe"}) {
    // The launcher stand-in that the last run started goes first: it holds its folder.
    ASSERT_TRUE(qotest::EndProductProcesses());
    ASSERT_TRUE(qotest::ResetStagingArea());
    ASSERT_TRUE(qotest::ResetProductFolders());
    InstallLauncherStandIn(kX86);
    StageFile(L"1.1.3.3", kProgramTree + name, other);
    StageFile(L"1.1.3.3", kProgramTree + L"Patchrun.exe.config", "not a program");
    WriteVersionsFile("1.1.3.3\r\n");
    const UpdaterRun run = RunUpdater();
    EXPECT_NE(run.log.find("[Updater] version(1.1.3.3) not applied, not our publisher's program (other signer"),
              std::string::npos)
        << qotest::Narrow(name) << run.log;
    EXPECT_FALSE(qotest::PathExists(kX86 + L"\\Patchrun.exe.config")) << qotest::Narrow(name);
  }
  ASSERT_TRUE(qotest::EndProductProcesses());
  ASSERT_TRUE(qotest::ResetStagingArea());
  ASSERT_TRUE(qotest::ResetProductFolders());
  InstallLauncherStandIn(kX86);
  StageFile(L"1.1.3.3", kProgramTree + L"Patchrun.exe.config", "not a program");
  WriteVersionsFile("1.1.3.3\r\n");
  RunUpdater();
  EXPECT_EQ(FileContent(kX86 + L"\\Patchrun.exe.config"), "not a program");
}

// The earlier version retires old.dll, which the refused later one stages again: once that one is
// settled, the entry skipped for it is carried out after all. The refused one's own list is never
// carried out.
void StageRefusedAfterOne(const std::string& player) {
  ASSERT_TRUE(qotest::EndProductProcesses());
  ASSERT_TRUE(qotest::ResetMachineState());
  PutFile(kX86 + L"\\MivoPlayer.exe", "old player");
  PutFile(kX86 + L"\\bin\\old.dll", "old dll");
  StageFile(L"1.1.3.3", kProgramTree + L"bin\\a.dll", "new a");
  WriteDeletionList("1.1.3.3", {"Program Files/Quelto Player/bin/old.dll"});
  StageFile(L"1.1.3.4", kProgramTree + L"MivoPlayer.exe", player);
  StageFile(L"1.1.3.4", kProgramTree + L"bin\\old.dll", "old dll again");
  WriteDeletionList("1.1.3.4", {"Program Files/Quelto Player/bin/a.dll"});
  ASSERT_TRUE(qotest::PutInstalledLabel(L"1.1.3.2"));
  WriteVersionsFile("1.1.3.3\r\n1.1.3.4\r\n");
  ASSERT_TRUE(qotest::PutInstalledLabel(L"1.1.3.4"));
  ASSERT_TRUE(qotest::PutResumeCount(2));
}

void ExpectRefusedOneSettled(const std::string& log) {
  EXPECT_EQ(FileContent(kX86 + L"\\bin\\a.dll"), "new a") << log;
  EXPECT_FALSE(qotest::PathExists(kX86 + L"\\bin\\old.dll")) << log;
  EXPECT_EQ(FileContent(kX86 + L"\\MivoPlayer.exe"), "old player");
  EXPECT_EQ(FilesBelow(VersionFolder(L"1.1.3.3")), 0);
  EXPECT_FALSE(qotest::PathExists(VersionFolder(L"1.1.3.4"))) << "moved aside";
  EXPECT_EQ(FilesBelow(kTemp, L"_deletes.txt"), 0) << log;
  EXPECT_FALSE(qotest::PathExists(kVersionsFile)) << log;
  EXPECT_FALSE(qotest::PathExists(kStagingRecordFile)) << log;
  EXPECT_FALSE(StagingRecordDigestExists());
  EXPECT_FALSE(qotest::ResumeCount().has_value());
  EXPECT_EQ(qotest::InstalledLabel(), L"1.1.3.3");
  EXPECT_EQ(qotest::UninstallLabel(), L"1.1.3.3");
}

// Killed anywhere in settling a refused version, the next run finishes it from the record.
TEST_F(PublisherTest, ARefusedVersionKilledAtAnyStepIsSettledByTheNextRun) {
  const std::string player = BinFile(L"publisher_fixtures\\MivoPlayer_unsigned.exe");
  int step = 1;
  for (;; ++step) {
    SCOPED_TRACE("stopped at step " + std::to_string(step));
    StageRefusedAfterOne(player);
    const UpdaterRun stopped = RunSteppedUpdater(step);
    ASSERT_TRUE(stopped.exitCode.has_value());
    if (*stopped.exitCode == 0) {
      ExpectRefusedOneSettled(stopped.log);
      break;
    }
    ASSERT_EQ(*stopped.exitCode, kSteppedUpdaterStopped);
    EXPECT_EQ(FileContent(kX86 + L"\\MivoPlayer.exe"), "old player");
    const UpdaterRun again = RunSteppedUpdater(0);
    ASSERT_EQ(again.exitCode, 0u);
    ExpectRefusedOneSettled(again.log);
    if (HasFailure()) break;
  }
  EXPECT_GT(step, 6);
}

// A program holding the refused version's list keeps it, and the version in the record, until
// it lets go: the next run removes both.
TEST_F(PublisherTest, ARefusedVersionsHeldListGoesOnceReleased) {
  StageRefusedAfterOne(BinFile(L"publisher_fixtures\\MivoPlayer_unsigned.exe"));
  const UpdaterRun held = RunUpdaterWhileHeld(kTemp + L"\\mz_1.1.3.4_deletes.txt");
  EXPECT_EQ(held.exitCode, 0u);
  EXPECT_TRUE(qotest::PathExists(kTemp + L"\\mz_1.1.3.4_deletes.txt"));
  EXPECT_NE(FileContent(kStagingRecordFile).value_or("").find("dropped 1.1.3.4\r\n"), std::string::npos) << held.log;
  EXPECT_EQ(FileContent(kVersionsFile), "1.1.3.4\r\n") << held.log;
  EXPECT_EQ(qotest::InstalledLabel(), L"1.1.3.3");

  const UpdaterRun released = RunUpdater();
  EXPECT_EQ(released.exitCode, 0u);
  ExpectRefusedOneSettled(released.log);
}

}  // namespace
}  // namespace qoutest
