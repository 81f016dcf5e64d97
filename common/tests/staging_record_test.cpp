/*
 * Tests for the staging record. They cover the name rules that decide which version names and
 * relative paths may be recorded. They also cover building a record from versions, file digests,
 * deletion lists, retired entries, an updater digest and progress marks, and writing it as CRLF
 * text. The parser must read that text back to the same bytes, and a check pairs the text with a
 * registry value holding its SHA-256 hex. Lookups run on both a record built by calls and one
 * parsed from TwoVersionsText, so the two must agree. Fixture digests are hashes of one-letter
 * strings, used only as distinct values.
 */
#include "common/staging/staging_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using qo::StagingRecord;

// Three distinct digests and their hex spellings. The hex forms are spliced into expected text, so
// Text must write a digest exactly as DigestHex spells it.
const qo::Sha256Digest kA = qo::Sha256Of("a");
const qo::Sha256Digest kB = qo::Sha256Of("b");
const qo::Sha256Digest kC = qo::Sha256Of("c");
const std::string kHexA = qo::DigestHex(kA);
const std::string kHexB = qo::DigestHex(kB);
const std::string kHexC = qo::DigestHex(kC);

// A version name is exactly four runs of digits joined by three dots, and a run may hold several
// digits or a zero. The bad list covers these: too few or too many runs, empty runs at the start,
// inside or at the end, trailing letters or blanks, separators, drive prefixes, and a run holding
// non-ASCII bytes.
TEST(StagingRecordNames, VersionNamesAreFourDottedDigitRuns) {
  for (const char* good : {"1.1.3.3", "10.0.200.4000", "0.0.0.0"})
    EXPECT_TRUE(qo::IsVersionName(good)) << good;
  for (const char* bad : {"", "1.1.3", "1.1.3.3.3", "1.1.3.3a", "..\\..\\x", "1..3.3", ".1.1.3", "1.1.3.",
                          "C:\\1.1.3.3", "1.1.3/3", "1.1.3.3 ", "1.1.\xd9\xa3.3"}) {
    EXPECT_FALSE(qo::IsVersionName(bad)) << bad;
  }
}

// StagedRelativePath returns the backslash form of a path lying strictly inside one of the two
// Quelto Player trees, or nullopt. Slashes become backslashes and letter case is kept as given, as
// the programdata case shows. It refuses the tree folder itself, a trailing separator, empty, '.'
// or '..' components, a leading separator, a drive letter, a colon and a tab.
TEST(StagingRecordNames, StagedRelativePaths) {
  struct Case {
    const char* path;
    std::optional<std::string> expected;
  } const cases[] = {
      {"Program Files\\Quelto Player\\a.dll", "Program Files\\Quelto Player\\a.dll"},
      {"Program Files/Quelto Player/bin/a.dll", "Program Files\\Quelto Player\\bin\\a.dll"},
      {"programdata\\QUELTO PLAYER\\music\\a b.bin", "programdata\\QUELTO PLAYER\\music\\a b.bin"},
      {"Program Files\\Quelto Player", std::nullopt},  // the tree itself is no file
      {"Program Files\\Quelto Player\\", std::nullopt},
      {"Program Files\\Other\\a.dll", std::nullopt},
      {"readme.txt", std::nullopt},
      {"\\Program Files\\Quelto Player\\a.dll", std::nullopt},
      {"Program Files\\Quelto Player\\..\\..\\x.dll", std::nullopt},
      {"Program Files\\Quelto Player\\.\\a.dll", std::nullopt},
      {"Program Files\\Quelto Player\\\\a.dll", std::nullopt},
      {"Program Files\\Quelto Player\\a.dll:stream", std::nullopt},
      {"Program Files\\Quelto Player\\a\tb.dll", std::nullopt},
      {"C:\\Program Files\\Quelto Player\\a.dll", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qo::StagedRelativePath(c.path), c.expected) << c.path;
}

// StagedPathOfMember maps a package member name to a staged path only when its first real
// component is the given version folder. Leading '/' and './', doubled separators and '.' are
// dropped, and 'sub/..' collapses, giving b.dll. A '..' climbing out of the tree or above the
// member root gives nullopt. So do another version folder, no version folder, or a path outside
// the two trees.
TEST(StagingRecordNames, WherePackageMembersLand) {
  struct Case {
    const char* member;
    std::optional<std::string> expected;
  } const cases[] = {
      {"1.1.3.3/Program Files/Quelto Player/a.dll", "Program Files\\Quelto Player\\a.dll"},
      {"/1.1.3.3/ProgramData/Quelto Player/m/x.bin", "ProgramData\\Quelto Player\\m\\x.bin"},
      {"./1.1.3.3//Program Files/./Quelto Player/a.dll", "Program Files\\Quelto Player\\a.dll"},
      {"1.1.3.3/Program Files/Quelto Player/sub/../b.dll", "Program Files\\Quelto Player\\b.dll"},
      {"1.1.3.3\\Program Files\\Quelto Player\\c.dll", "Program Files\\Quelto Player\\c.dll"},
      {"1.1.3.4/Program Files/Quelto Player/a.dll", std::nullopt},  // another version's folder
      {"Program Files/Quelto Player/a.dll", std::nullopt},          // no version folder
      {"1.1.3.3/readme.txt", std::nullopt},                         // outside the two trees
      {"1.1.3.3/Program Files/Quelto Player/../../escape.dll", std::nullopt},
      {"../1.1.3.3/Program Files/Quelto Player/a.dll", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qo::StagedPathOfMember("1.1.3.3", c.member), c.expected) << c.member;
}

TEST(StagingRecordNames, PathsBelowAVersionFolder) {
  struct Case {
    const char* path;
    std::optional<std::string> expected;
  } const cases[] = {
      {"C:\\Windows\\Temp\\1.1.3.3\\Program Files\\Quelto Player\\a.dll", "Program Files\\Quelto Player\\a.dll"},
      {"c:\\windows\\temp\\1.1.3.3\\ProgramData\\Quelto Player\\x\\y", "ProgramData\\Quelto Player\\x\\y"},
      {"C:/Windows/Temp/1.1.3.3/Program Files/Quelto Player/a.dll", "Program Files\\Quelto Player\\a.dll"},
      {"C:\\Windows\\Temp\\1.1.3.34\\Program Files\\Quelto Player\\a.dll", std::nullopt},
      {"C:\\Windows\\Temp\\1.1.3.3", std::nullopt},
      {"D:\\Windows\\Temp\\1.1.3.3\\Program Files\\Quelto Player\\a.dll", std::nullopt},
      {"C:\\Windows\\Temp\\1.1.3.3\\other\\a.dll", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qo::PathBelowVersionFolder("1.1.3.3", c.path), c.expected) << c.path;
}

// Two versions, the second without a deletion list, and the updater copy.
StagingRecord TwoVersions() {
  // Each builder call must return true, and a failure shows up in whichever test called
  // TwoVersions. The first file is given with slashes and stored in backslash form, as
  // TwoVersionsText shows.
  StagingRecord record;
  EXPECT_TRUE(record.AddVersion("1.1.3.3"));
  EXPECT_TRUE(record.AddFile("1.1.3.3", "Program Files/Quelto Player/Patchrun.exe", kA));
  EXPECT_TRUE(record.AddFile("1.1.3.3", "ProgramData\\Quelto Player\\music\\a b.bin", kB));
  EXPECT_TRUE(record.SetDeletionList("1.1.3.3", kC));
  EXPECT_TRUE(record.AddVersion("1.1.4.0"));
  EXPECT_TRUE(record.AddFile("1.1.4.0", "Program Files\\Quelto Player\\bin\\x.dll", kC));
  // SetUpdater returns nothing. Its digest belongs to no version and is written as the last line.
  record.SetUpdater(kA);
  return record;
}

// This is the exact text of TwoVersions: a header line, then one CRLF-ended line per entry in the
// order added, with each version's file and deletes lines after its version line and the updater
// line last. Fields are split by single blanks and the path comes last, so a path may hold blanks,
// as in 'a b.bin'.
std::string TwoVersionsText() {
  return std::string("Quelto Player staging record 1\r\n") +
         "version 1.1.3.3\r\n"
         "file 1.1.3.3 " +
         kHexA +
         " Program Files\\Quelto Player\\Patchrun.exe\r\n"
         "file 1.1.3.3 " +
         kHexB +
         " ProgramData\\Quelto Player\\music\\a b.bin\r\n"
         "deletes 1.1.3.3 " +
         kHexC +
         "\r\n"
         "version 1.1.4.0\r\n"
         "file 1.1.4.0 " +
         kHexC +
         " Program Files\\Quelto Player\\bin\\x.dll\r\n"
         "updater " +
         kHexA + "\r\n";
}

TEST(StagingRecord, TextIsOneReadableLinePerEntry) {
  EXPECT_EQ(TwoVersions().Text(), TwoVersionsText());
  // An empty record's text is the header line alone, still ending in CRLF.
  EXPECT_EQ(StagingRecord().Text(), "Quelto Player staging record 1\r\n");
}

TEST(StagingRecord, LookupsOfABuiltAndOfAParsedRecord) {
  // Running the same checks on the built and the parsed record shows that parsing rebuilds the
  // same lookups. The final Text check shows that parsing and then writing reproduces the input
  // byte for byte.
  const auto parsed = qo::ParseStagingRecord(TwoVersionsText());
  ASSERT_TRUE(parsed.has_value());
  for (const StagingRecord& record : {TwoVersions(), *parsed}) {
    EXPECT_EQ(record.Versions(), (std::vector<std::string>{"1.1.3.3", "1.1.4.0"}));
    EXPECT_TRUE(record.HasVersion("1.1.4.0"));
    EXPECT_FALSE(record.HasVersion("1.1.3.4"));
    // Letter case and separators as Windows ignores them.
    EXPECT_EQ(record.FileDigest("1.1.3.3", "program files/quelto player/PATCHRUN.EXE"), kA);
    EXPECT_EQ(record.FileDigest("1.1.3.3", "ProgramData\\Quelto Player\\music\\a b.bin"), kB);
    EXPECT_EQ(record.FileDigest("1.1.4.0", "Program Files\\Quelto Player\\bin\\x.dll"), kC);
    // Each version has only its own files.
    EXPECT_FALSE(record.FileDigest("1.1.4.0", "Program Files\\Quelto Player\\Patchrun.exe"));
    EXPECT_FALSE(record.FileDigest("1.1.3.3", "Program Files\\Quelto Player\\planted.dll"));
    // A '..' in the query is not resolved against the stored path; the lookup simply finds
    // nothing.
    EXPECT_FALSE(record.FileDigest("1.1.3.3", "Program Files\\Quelto Player\\..\\Quelto Player\\Patchrun.exe"));
    EXPECT_EQ(record.DeletionListDigest("1.1.3.3"), kC);
    // A version without a deletes line and an unknown version both give nullopt here.
    EXPECT_FALSE(record.DeletionListDigest("1.1.4.0"));
    EXPECT_FALSE(record.DeletionListDigest("9.9.9.9"));
    EXPECT_EQ(record.UpdaterDigest(), kA);
    // FilePaths returns paths in their stored backslash spelling. An unknown version gives an
    // empty list rather than a failure.
    EXPECT_EQ(record.FileCount("1.1.3.3"), 2u);
    EXPECT_EQ(record.FilePaths("1.1.4.0"), std::vector<std::string>{"Program Files\\Quelto Player\\bin\\x.dll"});
    EXPECT_TRUE(record.FilePaths("9.9.9.9").empty());
    EXPECT_EQ(record.Text(), TwoVersionsText());
  }
}

// Builder calls return false and record nothing in these cases: a file or deletion list for a
// version not yet added, a name that is not four digit runs, a second AddVersion of the same name,
// and a path outside the trees. A second AddFile whose path equals an earlier one without regard
// to case replaces it. The count stays 1, the digest becomes kB and the text keeps the newer
// spelling.
TEST(StagingRecord, BuildingRefusesWhatCannotBeRecordedAndKeepsTheLastDigestOfAPath) {
  StagingRecord record;
  EXPECT_FALSE(record.AddFile("1.1.3.3", "Program Files\\Quelto Player\\a.dll", kA)) << "version not recorded";
  EXPECT_FALSE(record.SetDeletionList("1.1.3.3", kA));
  EXPECT_FALSE(record.AddVersion("..\\1.1.3.3"));
  ASSERT_TRUE(record.AddVersion("1.1.3.3"));
  EXPECT_FALSE(record.AddVersion("1.1.3.3"));
  EXPECT_FALSE(record.AddFile("1.1.3.3", "readme.txt", kA));
  ASSERT_TRUE(record.AddFile("1.1.3.3", "Program Files\\Quelto Player\\a.dll", kA));
  ASSERT_TRUE(record.AddFile("1.1.3.3", "PROGRAM FILES\\Quelto Player\\A.DLL", kB));  // the same file on Windows
  EXPECT_EQ(record.FileCount("1.1.3.3"), 1u);
  EXPECT_EQ(record.FileDigest("1.1.3.3", "Program Files\\Quelto Player\\a.dll"), kB);
  // ClearUpdater after SetUpdater leaves no updater line in the text below.
  record.SetUpdater(kC);
  record.ClearUpdater();
  EXPECT_FALSE(record.UpdaterDigest());
  EXPECT_EQ(record.Text(), "Quelto Player staging record 1\r\nversion 1.1.3.3\r\nfile 1.1.3.3 " + kHexB +
                               " PROGRAM FILES\\Quelto Player\\A.DLL\r\n");
}

TEST(StagingRecord, SpellingsOfOneFileOnWindowsAreOnePath) {
  StagingRecord record;
  ASSERT_TRUE(record.AddVersion("1.1.3.3"));
  ASSERT_TRUE(record.AddFile("1.1.3.3", "Program Files\\Quelto Player\\\u00c4rger.bin", kA));
  ASSERT_TRUE(record.AddFile("1.1.3.3", "Program Files\\Quelto Player\\\u00e4rger.bin", kB));
  ASSERT_TRUE(record.AddFile("1.1.3.3", "ProgramData\\Quelto Player\\Stra\u00dfe.bin", kC));
  EXPECT_EQ(record.FilePaths("1.1.3.3"), (std::vector<std::string>{"Program Files\\Quelto Player\\\u00e4rger.bin",
                                                                   "ProgramData\\Quelto Player\\Stra\u00dfe.bin"}));
  struct Case {
    const char* path;
    std::optional<qo::Sha256Digest> expected;
  } const cases[] = {
      {"Program Files\\Quelto Player\\\u00c4rger.bin", kB},
      {"program files/quelto player/\u00e4RGER.BIN", kB},
      {"Program F\u0131les\\Quelto Player\\\u00e4rger.bin", kB},            // dotless i: the same root
      {"Program F\u0130les\\Quelto Player\\\u00e4rger.bin", std::nullopt},  // I with dot above: another
      {"ProgramData\\Quelto Player\\STRA\u00dfE.BIN", kC},
      {"ProgramData\\Quelto Player\\Strasse.bin", std::nullopt},  // sharp s has no one-letter upper case
  };
  for (const Case& c : cases)
    EXPECT_EQ(record.FileDigest("1.1.3.3", c.path), c.expected) << c.path;
  // A record naming one file twice is no record its writer makes.
  const std::string twice = std::string(qo::kStagingRecordHeader) + "\r\nversion 1.1.3.3\r\nfile 1.1.3.3 " + kHexA +
                            " Program Files\\Quelto Player\\\u00c4rger.bin\r\nfile 1.1.3.3 " + kHexB +
                            " Program Files\\Quelto Player\\\u00e4rger.bin\r\n";
  // The parser applies the same folding when looking for duplicates, so text naming one file in
  // two spellings is refused whole.
  EXPECT_FALSE(qo::ParseStagingRecord(twice));
}

TEST(StagingRecord, ARemovedVersionIsForgottenWholeAndRecordedAgainAtTheEnd) {
  StagingRecord record = TwoVersions();
  EXPECT_FALSE(record.RemoveVersion("9.9.9.9"));
  ASSERT_TRUE(record.RemoveVersion("1.1.3.3"));
  EXPECT_FALSE(record.RemoveVersion("1.1.3.3"));
  EXPECT_FALSE(record.HasVersion("1.1.3.3"));
  EXPECT_FALSE(record.FileDigest("1.1.3.3", "Program Files\\Quelto Player\\Patchrun.exe"));
  EXPECT_FALSE(record.DeletionListDigest("1.1.3.3"));
  EXPECT_EQ(record.UpdaterDigest(), kA) << "the updater copy is not the version's";
  // Staged again: only the new entries, after the versions that stayed.
  ASSERT_TRUE(record.AddVersion("1.1.3.3"));
  ASSERT_TRUE(record.AddFile("1.1.3.3", "ProgramData\\Quelto Player\\new.bin", kB));
  EXPECT_EQ(record.Versions(), (std::vector<std::string>{"1.1.4.0", "1.1.3.3"}));
  EXPECT_EQ(record.FilePaths("1.1.3.3"), std::vector<std::string>{"ProgramData\\Quelto Player\\new.bin"});
  EXPECT_FALSE(record.DeletionListDigest("1.1.3.3"));
  // Reparsing shows that the text with the re-added version after the kept one is still in a form
  // the parser accepts.
  const auto reparsed = qo::ParseStagingRecord(record.Text());
  ASSERT_TRUE(reparsed.has_value());
  EXPECT_EQ(reparsed->Text(), record.Text());
}

// ParseStagingRecord is all or nothing: one bad line gives nullopt. The cases fix the format: the
// header with record number 1, CRLF after every line including the last, and no bare CR or empty
// line. Kinds are lower case, fields take single blanks with no trailing blank, and digests are 64
// lower-case hex digits. Paths use backslashes only and stay inside the trees. Entries come after
// their version line, and there is at most one deletes line per version and one updater line. A
// retire entry must be non-empty, hold no control character and appear once.
TEST(StagingRecord, AnyMalformedLineRejectsTheWholeRecord) {
  const std::string good = TwoVersionsText();
  // This is a file line prefix completed per case. Completed with Patchrun.exe, it names a file
  // already in good.
  const std::string file = "file 1.1.3.3 " + kHexA + " Program Files\\Quelto Player\\";
  struct Case {
    const char* name;
    std::string text;
  } const cases[] = {
      {"empty", ""},
      {"no header", good.substr(good.find("\r\n") + 2)},
      {"other header", "Quelto Player staging record 2\r\n"},
      {"LF line ends", "Quelto Player staging record 1\nversion 1.1.3.3\n"},
      {"last line without its end", good.substr(0, good.size() - 2)},
      {"CR inside a line", good + "version 2.0.0.0\rx\r\n"},
      {"empty line", good + "\r\n"},
      {"unknown kind", good + "folder 1.1.3.3\r\n"},
      {"kind in upper case", good + "VERSION 2.0.0.0\r\n"},
      {"no version name", good + "version 2.0.0\r\n"},
      {"version twice", good + "version 1.1.3.3\r\n"},
      {"file before its version", good + "file 2.0.0.0 " + kHexA + " Program Files\\Quelto Player\\a\r\n"},
      {"file twice", good + file + "Patchrun.exe\r\n"},
      {"file twice in other letter case", good + file + "PATCHRUN.exe\r\n"},
      {"file with slashes", good + "file 1.1.3.3 " + kHexA + " Program Files/Quelto Player/n.dll\r\n"},
      {"file outside the trees", good + "file 1.1.3.3 " + kHexA + " other\\n.dll\r\n"},
      {"file stepping out", good + file + "..\\..\\..\\n.dll\r\n"},
      {"file without a path", good + "file 1.1.3.3 " + kHexA + "\r\n"},
      {"upper-case digest", good + "file 1.1.3.3 " + std::string(64, 'A') + " Program Files\\Quelto Player\\n\r\n"},
      {"short digest", good + "file 1.1.3.3 " + kHexA.substr(1) + " Program Files\\Quelto Player\\n\r\n"},
      {"two blanks", good + "file 1.1.3.3  " + kHexA + " Program Files\\Quelto Player\\n\r\n"},
      {"second deletion list", good + "deletes 1.1.3.3 " + kHexA + "\r\n"},
      {"deletion list with a path", good + "deletes 1.1.4.0 " + kHexA + " x\r\n"},
      {"second updater", good + "updater " + kHexB + "\r\n"},
      {"trailing blank", good + "version 2.0.0.0 \r\n"},
      {"retired entry before its version", good + "retire 2.0.0.0 Program Files/Quelto Player/a\r\n"},
      {"retired entry twice", good + "retire 1.1.4.0 a\r\nretire 1.1.4.0 a\r\n"},
      {"empty retired entry", good + "retire 1.1.4.0 \r\n"},
      {"retired entry with a control character", good + "retire 1.1.4.0 a\tb\r\n"},
  };
  // Each case is good text plus one bad line, or good cut short. A refusal therefore comes from
  // that change alone.
  for (const Case& c : cases)
    EXPECT_FALSE(qo::ParseStagingRecord(c.text).has_value()) << c.name;
  // The same additions in a correct form parse.
  EXPECT_TRUE(qo::ParseStagingRecord(good + "version 2.0.0.0\r\ndeletes 2.0.0.0 " + kHexA + "\r\n" + "file 2.0.0.0 " +
                                     kHexA + " ProgramData\\Quelto Player\\n\r\n"));
}

// Retired entries are kept byte for byte as added, slashes and all, in the order added. Each needs
// a recorded version and must be non-empty and not repeated. A version with no retired entries
// gives nullopt rather than an empty list, also after parsing.
TEST(StagingRecord, RetiredEntriesAreKeptAsTheListHoldsThem) {
  StagingRecord record = TwoVersions();
  EXPECT_FALSE(record.RetiredEntries("1.1.3.3")) << "an older record names only the list's digest";
  EXPECT_FALSE(record.AddRetiredEntry("9.9.9.9", "Program Files/Quelto Player/a.dll"));
  ASSERT_TRUE(record.AddRetiredEntry("1.1.3.3", "Program Files/Quelto Player/old dir/a.dll"));
  ASSERT_TRUE(record.AddRetiredEntry("1.1.3.3", "ProgramData\\Quelto Player\\m\xc3\xbcsic\\b.bin"));
  EXPECT_FALSE(record.AddRetiredEntry("1.1.3.3", "Program Files/Quelto Player/old dir/a.dll")) << "once";
  EXPECT_FALSE(record.AddRetiredEntry("1.1.3.3", ""));
  const std::vector<std::string> entries{"Program Files/Quelto Player/old dir/a.dll",
                                         "ProgramData\\Quelto Player\\m\xc3\xbcsic\\b.bin"};
  EXPECT_EQ(record.RetiredEntries("1.1.3.3"), entries);
  const std::string text = record.Text();
  // The retire lines follow their version's deletes line in the text.
  EXPECT_NE(text.find("deletes 1.1.3.3 " + kHexC + "\r\nretire 1.1.3.3 Program Files/Quelto Player/old dir/a.dll\r\n"),
            std::string::npos);
  const auto parsed = qo::ParseStagingRecord(text);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->RetiredEntries("1.1.3.3"), entries);
  EXPECT_FALSE(parsed->RetiredEntries("1.1.4.0"));
  EXPECT_EQ(parsed->Text(), text);
}

// The progress marks are a base version, per-file placed marks, and per-version retired, done and
// dropped marks. Each mark needs its target already recorded, and all of them survive Text and
// parsing. Giving a file new content clears its placed mark. Removing and re-adding a version
// clears its done and dropped marks.
TEST(StagingRecord, ProgressMarksSurviveTheTextAndGoWithTheirEntries) {
  StagingRecord record = TwoVersions();
  EXPECT_FALSE(record.MarkPlaced("1.1.3.3", "Program Files\\Quelto Player\\planted.dll")) << "not recorded";
  EXPECT_FALSE(record.MarkDone("9.9.9.9"));
  EXPECT_FALSE(record.SetBaseVersion("1.1"));
  ASSERT_TRUE(record.SetBaseVersion("1.1.3.2"));
  // MarkPlaced matches the path as FileDigest does. The mark then holds for the stored file, so
  // IsPlaced finds it under the backslash spelling below.
  ASSERT_TRUE(record.MarkPlaced("1.1.3.3", "program files/quelto player/PATCHRUN.EXE"));
  ASSERT_TRUE(record.MarkRetired("1.1.3.3"));
  ASSERT_TRUE(record.MarkDone("1.1.4.0"));
  ASSERT_TRUE(record.MarkDropped("1.1.4.0"));
  const auto parsed = qo::ParseStagingRecord(record.Text());
  ASSERT_TRUE(parsed.has_value());
  for (const StagingRecord& r : {record, *parsed}) {
    EXPECT_EQ(r.BaseVersion(), "1.1.3.2");
    EXPECT_TRUE(r.IsPlaced("1.1.3.3", "Program Files\\Quelto Player\\Patchrun.exe"));
    EXPECT_FALSE(r.IsPlaced("1.1.3.3", "ProgramData\\Quelto Player\\music\\a b.bin"));
    EXPECT_FALSE(r.IsPlaced("1.1.4.0", "Program Files\\Quelto Player\\Patchrun.exe"));
    EXPECT_TRUE(r.IsRetired("1.1.3.3"));
    EXPECT_FALSE(r.IsRetired("1.1.4.0"));
    EXPECT_TRUE(r.IsDone("1.1.4.0"));
    EXPECT_FALSE(r.IsDone("1.1.3.3"));
    EXPECT_TRUE(r.IsDropped("1.1.4.0"));
    EXPECT_FALSE(r.IsDropped("1.1.3.3"));
  }
  EXPECT_EQ(parsed->Text(), record.Text());
  // New content at the path is not in place yet; a version staged again starts with no marks.
  ASSERT_TRUE(record.AddFile("1.1.3.3", "Program Files\\Quelto Player\\Patchrun.exe", kB));
  EXPECT_FALSE(record.IsPlaced("1.1.3.3", "Program Files\\Quelto Player\\Patchrun.exe"));
  ASSERT_TRUE(record.RemoveVersion("1.1.4.0"));
  ASSERT_TRUE(record.AddVersion("1.1.4.0"));
  EXPECT_FALSE(record.IsDone("1.1.4.0"));
  EXPECT_FALSE(record.IsDropped("1.1.4.0"));
}

// Progress lines follow the same all-or-nothing rule. A placed line must name a recorded file of a
// known version in the exact stored spelling; the slash spelling is refused though it is the same
// file. Each mark may appear once, done takes nothing after the version, and base must be a
// version name and appear once.
TEST(StagingRecord, AMalformedProgressLineRejectsTheWholeRecord) {
  const std::string good = TwoVersionsText();
  const std::string placed = "placed 1.1.3.3 Program Files\\Quelto Player\\Patchrun.exe\r\n";
  struct Case {
    const char* name;
    std::string text;
  } const cases[] = {
      {"placed file not recorded", good + "placed 1.1.3.3 Program Files\\Quelto Player\\other.dll\r\n"},
      {"placed in another spelling", good + "placed 1.1.3.3 Program Files/Quelto Player/Patchrun.exe\r\n"},
      {"placed twice", good + placed + placed},
      {"placed of an unknown version", good + "placed 2.0.0.0 Program Files\\Quelto Player\\Patchrun.exe\r\n"},
      {"retired twice", good + "retired 1.1.3.3\r\nretired 1.1.3.3\r\n"},
      {"done of an unknown version", good + "done 2.0.0.0\r\n"},
      {"done with more", good + "done 1.1.3.3 x\r\n"},
      {"dropped twice", good + "dropped 1.1.3.3\r\ndropped 1.1.3.3\r\n"},
      {"dropped of an unknown version", good + "dropped 2.0.0.0\r\n"},
      {"base twice", good + "base 1.1.3.2\r\nbase 1.1.3.1\r\n"},
      {"base no version", good + "base 1.1\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(qo::ParseStagingRecord(c.text).has_value()) << c.name;
  EXPECT_TRUE(qo::ParseStagingRecord(good + placed + "retired 1.1.3.3\r\ndone 1.1.3.3\r\nbase 1.1.3.2\r\n"));
}

// TrustStagingRecord takes the file text and the registry value, either possibly absent, and
// returns a result with the record. The value must be the lower-case SHA-256 hex of the exact
// text, or two such digests joined by one blank, either of which may match. A matching digest over
// text that does not parse gives Malformed.
TEST(StagingRecord, TrustedOnlyWithTheMatchingRegistryValue) {
  const std::string text = TwoVersionsText();
  const std::string value = qo::DigestHex(qo::Sha256Of(text));
  std::string altered = text;
  altered[altered.find("1.1.4.0")] = '2';
  std::string upperValue = value;
  for (char& c : upperValue)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // 'junk' is no known kind, so this text fails to parse even though its own digest is stored.
  const std::string malformed = text + "junk\r\n";
  const std::string malformedValue = qo::DigestHex(qo::Sha256Of(malformed));
  // In a two-digest value, the digest of text may come first or second. Joined by two blanks, the
  // pair is refused.
  const std::string newOfTwo = value + " " + malformedValue;
  const std::string oldOfTwo = malformedValue + " " + value;
  const std::string twoBlanks = malformedValue + "  " + value;
  struct Case {
    const char* name;
    std::optional<std::string_view> file;
    std::optional<std::string_view> registry;
    qo::RecordTrust expected;
  } const cases[] = {
      {"matching", text, value, qo::RecordTrust::Trusted},
      {"no file", std::nullopt, value, qo::RecordTrust::NoRecordFile},
      {"no value", text, std::nullopt, qo::RecordTrust::NoRegistryValue},
      {"file altered", altered, value, qo::RecordTrust::DigestMismatch},
      {"value in upper case", text, upperValue, qo::RecordTrust::DigestMismatch},
      {"empty value", text, "", qo::RecordTrust::DigestMismatch},
      {"malformed though stored", malformed, malformedValue, qo::RecordTrust::Malformed},
      // While a writer swaps the file, the value names the new record and the old one.
      {"new of two", text, newOfTwo, qo::RecordTrust::Trusted},
      {"old of two", text, oldOfTwo, qo::RecordTrust::Trusted},
      {"neither of two", altered, oldOfTwo, qo::RecordTrust::DigestMismatch},
      {"two blanks", text, twoBlanks, qo::RecordTrust::DigestMismatch},
  };
  for (const Case& c : cases) {
    const qo::LoadedStagingRecord loaded = qo::TrustStagingRecord(c.file, c.registry);
    EXPECT_EQ(loaded.trust, c.expected) << c.name;
    EXPECT_EQ(loaded.IsTrusted(), c.expected == qo::RecordTrust::Trusted) << c.name;
    // Nothing of an untrusted record can be looked up.
    EXPECT_EQ(loaded.record.HasVersion("1.1.3.3"), c.expected == qo::RecordTrust::Trusted) << c.name;
    EXPECT_EQ(loaded.record.UpdaterDigest().has_value(), c.expected == qo::RecordTrust::Trusted) << c.name;
  }
  // RecordTrustText turns a result into words; only the wording of DigestMismatch is fixed here.
  EXPECT_STREQ(qo::RecordTrustText(qo::RecordTrust::DigestMismatch), "digest mismatch");
}

}  // namespace
