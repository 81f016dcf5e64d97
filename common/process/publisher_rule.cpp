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

PublisherVerdict JudgePublisher(SignatureState own, SignatureState candidate, bool sameSigner) {
  if (own == SignatureState::NoSignature) return PublisherVerdict::CheckOff;
  if (own != SignatureState::Intact) return PublisherVerdict::OwnUnusable;
  switch (candidate) {
    case SignatureState::Intact:
      return sameSigner ? PublisherVerdict::Ours : PublisherVerdict::OtherSigner;
    case SignatureState::NoSignature:
      return PublisherVerdict::NotSigned;
    case SignatureState::Broken:
      return PublisherVerdict::Broken;
    case SignatureState::Refused:
      break;
  }
  return PublisherVerdict::Refused;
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
    case PublisherVerdict::OwnUnusable:
      return "own signature unusable";
  }
  return "?";
}

}  // namespace qo
