#include "common/process/publisher_rule.h"

#include "common/base/program_names.h"
#include "common/text/name_fold.h"

namespace qo {

SignatureState SignatureStateOf(std::uint32_t code, bool timestamped) {
  switch (code) {
    case 0:
    case kCertUntrustedRoot:
    case kCertChaining:
      return SignatureState::Intact;
    case kCertExpired:
      return timestamped ? SignatureState::Intact : SignatureState::Refused;
    case kTrustNoSignature:
    case kTrustSubjectFormUnknown:
      return SignatureState::NoSignature;
    case kTrustBadDigest:
      return SignatureState::Broken;
    default:
      return SignatureState::Refused;
  }
}

namespace {

// A name counts only when both parts are there: a subject without them names no validated
// publisher, and two empty names would match anyone's.
bool IsNamed(const PublisherIdentity& identity) {
  return !identity.organisation.empty() && !identity.commonName.empty();
}

// Whether `candidate` names our publisher: the checking program's own signer, or one of the
// studio's extra identities. The own signer's name counts only when a root the machine trusts
// vouches for it: a self-made or private certificate names whatever its maker typed.
//
// The issuing CA is not compared. Certificate authorities issue renewals from new intermediates
// (rotated every few years, and at each change of key size or algorithm), and signing services
// sign from issuing CAs that rotate within months, so an issuer pin would strand updates just as
// the old certificate pin did. What the pin guards against, a program signed by someone else, is
// met by the name a trusted CA validated: organisation and common name together, compared exactly
// as Windows shows them. A studio that changes CA or legal name adds the new name as an extra
// identity for the change.
bool NamesOurPublisher(const SignatureFacts& own, const PublisherIdentity& candidate,
                       std::span<const PublisherIdentity> extraIdentities) {
  if (!IsNamed(candidate)) return false;
  if (own.chainTrusted && candidate == own.signer) return true;
  for (const PublisherIdentity& extra : extraIdentities)
    if (IsNamed(extra) && candidate == extra) return true;
  return false;
}

}  // namespace

PublisherVerdict JudgePublisher(const SignatureFacts& own, const SignatureFacts& candidate,
                                std::span<const PublisherIdentity> extraIdentities) {
  if (own.state == SignatureState::NoSignature) return PublisherVerdict::CheckOff;
  if (own.state != SignatureState::Intact) return PublisherVerdict::OwnUnusable;
  switch (candidate.state) {
    case SignatureState::Intact:
      break;
    case SignatureState::NoSignature:
      return PublisherVerdict::NotSigned;
    case SignatureState::Broken:
      return PublisherVerdict::Broken;
    case SignatureState::Refused:
      return PublisherVerdict::Refused;
  }
  // The very certificate that signed the checker: test and private certificates keep working.
  if (!candidate.certificate.empty() && candidate.certificate == own.certificate) return PublisherVerdict::Ours;
  if (!NamesOurPublisher(own, candidate.signer, extraIdentities)) return PublisherVerdict::OtherSigner;
  return candidate.chainTrusted ? PublisherVerdict::Ours : PublisherVerdict::UntrustedChain;
}

bool IsPinnedProgram(std::string_view stagedPath) {
  const std::size_t cut = stagedPath.find_last_of("\\/");
  const std::string_view name = cut == std::string_view::npos ? stagedPath : stagedPath.substr(cut + 1);
  for (const char* program : {kLauncherExeName, kUpdaterExeName, kPlayerExeName})
    if (SameName(name, program)) return true;
  return false;
}

const char* PublisherVerdictText(PublisherVerdict verdict) {
  switch (verdict) {
    case PublisherVerdict::Ours:
      return "our publisher";
    case PublisherVerdict::CheckOff:
      return "check off";
    case PublisherVerdict::NotSigned:
      return "not signed";
    case PublisherVerdict::Broken:
      return "signature broken";
    case PublisherVerdict::Refused:
      return "signature refused";
    case PublisherVerdict::OtherSigner:
      return "other signer";
    case PublisherVerdict::UntrustedChain:
      return "chain not trusted";
    case PublisherVerdict::OwnUnusable:
      return "own signature unusable";
  }
  return "?";
}

}  // namespace qo
