// Which WinVerifyTrust answers let a program through, and how the signer pin decides.
#include "common/process/publisher_rule.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qo {
namespace {

TEST(PublisherRule, TrustAnswersToSignatureStates) {
  const struct {
    std::uint32_t code;
    bool timestamped;
    SignatureState expected;
  } cases[] = {
      {0, false, SignatureState::Intact},
      // Only the chain's trust is forgiven: the signer is compared afterwards.
      {kCertUntrustedRoot, false, SignatureState::Intact},
      {kCertChaining, false, SignatureState::Intact},
      {kCertExpired, true, SignatureState::Intact},
      // Expired and nothing proves it signed while valid.
      {kCertExpired, false, SignatureState::Refused},
      {kTrustNoSignature, false, SignatureState::NoSignature},
      {kTrustNoSignature, true, SignatureState::NoSignature},
      {kTrustSubjectFormUnknown, false, SignatureState::NoSignature},
      {kTrustBadDigest, false, SignatureState::Broken},
      {kTrustBadDigest, true, SignatureState::Broken},
      {0x800B010C, true, SignatureState::Refused},   // CERT_E_REVOKED
      {0x800B0111, true, SignatureState::Refused},   // TRUST_E_EXPLICIT_DISTRUST
      {0x800B0004, false, SignatureState::Refused},  // TRUST_E_SUBJECT_NOT_TRUSTED
      {0x80092003, false, SignatureState::Refused},  // CRYPT_E_FILE_ERROR
      {0x00000001, false, SignatureState::Refused},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SignatureStateOf(c.code, c.timestamped), c.expected) << std::hex << c.code << " " << c.timestamped;
}

TEST(PublisherRule, PinToTheCheckingProgramsSigner) {
  using S = SignatureState;
  using V = PublisherVerdict;
  const struct {
    S own;
    S candidate;
    bool sameSigner;
    V expected;
  } cases[] = {
      {S::Intact, S::Intact, true, V::Ours},
      {S::Intact, S::Intact, false, V::OtherSigner},
      {S::Intact, S::NoSignature, false, V::NotSigned},
      {S::Intact, S::Broken, true, V::Broken},
      {S::Intact, S::Refused, true, V::Refused},
      // An unsigned checker (a developer build) has nothing to pin: whatever the candidate is.
      {S::NoSignature, S::NoSignature, false, V::CheckOff},
      {S::NoSignature, S::Broken, false, V::CheckOff},
      {S::NoSignature, S::Intact, false, V::CheckOff},
      // A checker whose own signature cannot be trusted lets nothing through, not even a match.
      {S::Broken, S::Intact, true, V::OwnUnusable},
      {S::Refused, S::Intact, true, V::OwnUnusable},
      {S::Refused, S::NoSignature, false, V::OwnUnusable},
  };
  for (const auto& c : cases) {
    const V verdict = JudgePublisher(c.own, c.candidate, c.sameSigner);
    EXPECT_EQ(verdict, c.expected) << static_cast<int>(c.own) << " " << static_cast<int>(c.candidate) << " "
                                   << c.sameSigner;
    EXPECT_EQ(Passes(verdict), c.expected == V::Ours || c.expected == V::CheckOff) << PublisherVerdictText(verdict);
  }
}

TEST(PublisherRule, PinnedProgramsAmongStagedFiles) {
  const struct {
    const char* path;
    bool pinned;
  } cases[] = {
      {"Program Files\\Quelto Player\\qolauncher.exe", true},
      {"Program Files\\Quelto Player\\PATCHRUN.EXE", true},
      {"Program Files/Quelto Player/bin/MivoPlayer.exe", true},
      {"ProgramData\\Quelto Player\\lib\\mivoplayer.exe", true},
      {"MivoPlayer.exe", true},
      {"Program Files\\Quelto Player\\M\u0131voPlayer.exe", true},   // dotless i: the same file on Windows
      {"Program Files\\Quelto Player\\M\u0130voPlayer.exe", false},  // I with dot above: another file
      {"Program Files\\Quelto Player\\MivoPlayer.exe.config", false},
      {"Program Files\\Quelto Player\\xMivoPlayer.exe", false},
      {"Program Files\\Quelto Player\\qolauncher.exe\\a.dll", false},
      {"Program Files\\Quelto Player\\player.dll", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsPinnedProgram(c.path), c.pinned) << c.path;
}

}  // namespace
}  // namespace qo
