// Which WinVerifyTrust answers let a program through, and how the signer pin decides.
#include "common/process/publisher_rule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

// Signers of the tables below: our publisher's certificate, its renewal (same names, another
// certificate), a look-alike (same names from a root the machine does not trust), and others.
const std::vector<unsigned char> kOurCertificate = {0x30, 0x01};
const std::vector<unsigned char> kRenewedCertificate = {0x30, 0x02};
const std::vector<unsigned char> kOtherCertificate = {0x30, 0x03};
const PublisherIdentity kStudio = {L"Quelto Studio Ltd", L"Quelto Studio Ltd"};
const PublisherIdentity kNewLegalName = {L"Quelto Games GmbH", L"Quelto Games GmbH"};
const PublisherIdentity kOtherStudio = {L"Other Studio Ltd", L"Other Studio Ltd"};

SignatureFacts Signed(SignatureState state, bool chainTrusted, PublisherIdentity signer,
                      std::vector<unsigned char> certificate) {
  return {state, chainTrusted, std::move(signer), std::move(certificate)};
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
  // Self-made certificates (no trusted chain) with other names: only the certificate decides.
  for (const auto& c : cases) {
    const SignatureFacts own = Signed(c.own, false, kStudio, kOurCertificate);
    const SignatureFacts candidate =
        Signed(c.candidate, false, kOtherStudio, c.sameSigner ? kOurCertificate : kOtherCertificate);
    const V verdict = JudgePublisher(own, candidate, {});
    EXPECT_EQ(verdict, c.expected) << static_cast<int>(c.own) << " " << static_cast<int>(c.candidate) << " "
                                   << c.sameSigner;
    EXPECT_EQ(Passes(verdict), c.expected == V::Ours || c.expected == V::CheckOff) << PublisherVerdictText(verdict);
  }
}

// The publisher is the name a trusted root vouches for, or the very certificate.
TEST(PublisherRule, OurPublishersNameUnderATrustedRootOrTheVeryCertificate) {
  using S = SignatureState;
  using V = PublisherVerdict;
  const SignatureFacts trustedOwn = Signed(S::Intact, true, kStudio, kOurCertificate);
  const SignatureFacts selfMadeOwn = Signed(S::Intact, false, kStudio, kOurCertificate);
  const PublisherIdentity extras[] = {kNewLegalName};
  const struct {
    const char* name;
    const SignatureFacts& own;
    SignatureFacts candidate;
    bool withExtras;
    V expected;
  } cases[] = {
      {"renewal under a trusted root", trustedOwn, Signed(S::Intact, true, kStudio, kRenewedCertificate), false,
       V::Ours},
      {"the very certificate, root untrusted", trustedOwn, Signed(S::Intact, false, kStudio, kOurCertificate), false,
       V::Ours},
      {"our name from an untrusted root", trustedOwn, Signed(S::Intact, false, kStudio, kRenewedCertificate), false,
       V::UntrustedChain},
      {"another subject under a trusted root", trustedOwn, Signed(S::Intact, true, kOtherStudio, kOtherCertificate),
       false, V::OtherSigner},
      {"our organisation, another common name", trustedOwn,
       Signed(S::Intact, true, {kStudio.organisation, L"Quelto Studio Build Bot"}, kOtherCertificate), false,
       V::OtherSigner},
      {"our common name, another organisation", trustedOwn,
       Signed(S::Intact, true, {L"Quelto Studio", kStudio.commonName}, kOtherCertificate), false, V::OtherSigner},
      {"names differing in letter case", trustedOwn,
       Signed(S::Intact, true, {L"QUELTO STUDIO LTD", L"QUELTO STUDIO LTD"}, kOtherCertificate), false, V::OtherSigner},
      // Expired: WinVerifyTrust's answer, with or without a timestamp, sets the state; the chain
      // policy judges the time the timestamp proves.
      {"expired renewal with a timestamp", trustedOwn,
       Signed(SignatureStateOf(kCertExpired, true), true, kStudio, kRenewedCertificate), false, V::Ours},
      {"expired renewal without a timestamp", trustedOwn,
       Signed(SignatureStateOf(kCertExpired, false), true, kStudio, kRenewedCertificate), false, V::Refused},
      {"expired, chain judged out of time", trustedOwn, Signed(S::Intact, false, kStudio, kRenewedCertificate), false,
       V::UntrustedChain},
      {"broken digest, our certificate", trustedOwn, Signed(S::Broken, true, kStudio, kOurCertificate), false,
       V::Broken},
      {"no signature", trustedOwn, Signed(S::NoSignature, false, {}, {}), false, V::NotSigned},
      {"check off: the checker is not signed", Signed(S::NoSignature, false, {}, {}),
       Signed(S::Intact, true, kOtherStudio, kOtherCertificate), false, V::CheckOff},
      // A self-made pin names whatever its maker typed: its name alone lets nothing in.
      {"self-made pin, its name under a trusted root", selfMadeOwn,
       Signed(S::Intact, true, kStudio, kRenewedCertificate), false, V::OtherSigner},
      {"self-made pin, the very certificate", selfMadeOwn, Signed(S::Intact, false, kStudio, kOurCertificate), false,
       V::Ours},
      // The studio's extra identity passes under a trusted root, whatever the pin is.
      {"extra identity under a trusted root", trustedOwn, Signed(S::Intact, true, kNewLegalName, kOtherCertificate),
       true, V::Ours},
      {"extra identity from an untrusted root", trustedOwn, Signed(S::Intact, false, kNewLegalName, kOtherCertificate),
       true, V::UntrustedChain},
      {"extra identity, self-made pin", selfMadeOwn, Signed(S::Intact, true, kNewLegalName, kOtherCertificate), true,
       V::Ours},
      {"extra identity not configured", trustedOwn, Signed(S::Intact, true, kNewLegalName, kOtherCertificate), false,
       V::OtherSigner},
      {"extras do not let another subject in", trustedOwn, Signed(S::Intact, true, kOtherStudio, kOtherCertificate),
       true, V::OtherSigner},
      // A subject without its names matches nothing, not even another nameless one.
      {"nameless signer, nameless pin", Signed(S::Intact, true, {}, kOurCertificate),
       Signed(S::Intact, true, {}, kOtherCertificate), false, V::OtherSigner},
      {"no organisation", Signed(S::Intact, true, {L"", kStudio.commonName}, kOurCertificate),
       Signed(S::Intact, true, {L"", kStudio.commonName}, kOtherCertificate), false, V::OtherSigner},
      {"intact but its certificate unread", trustedOwn, Signed(S::Intact, true, {}, {}), false, V::OtherSigner},
  };
  for (const auto& c : cases) {
    const std::span<const PublisherIdentity> extra =
        c.withExtras ? std::span<const PublisherIdentity>(extras) : std::span<const PublisherIdentity>();
    EXPECT_EQ(PublisherVerdictText(JudgePublisher(c.own, c.candidate, extra)),
              std::string(PublisherVerdictText(c.expected)))
        << c.name;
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
