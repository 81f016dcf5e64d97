// Whether a program comes from our publisher, decided from what WinVerifyTrust answered for it
// and for the program that checks it: the elevated programs start and install only programs that
// carry an intact signature by the very certificate that signed themselves.
#pragma once

#include <cstdint>
#include <string_view>

namespace qo {

// WinVerifyTrust answers (HRESULTs) the rule tells apart.
inline constexpr std::uint32_t kTrustNoSignature = 0x800B0100;         // TRUST_E_NOSIGNATURE
inline constexpr std::uint32_t kTrustSubjectFormUnknown = 0x800B0003;  // TRUST_E_SUBJECT_FORM_UNKNOWN
inline constexpr std::uint32_t kTrustBadDigest = 0x80096010;           // TRUST_E_BAD_DIGEST
inline constexpr std::uint32_t kCertUntrustedRoot = 0x800B0109;        // CERT_E_UNTRUSTEDROOT
inline constexpr std::uint32_t kCertChaining = 0x800B010A;             // CERT_E_CHAINING
inline constexpr std::uint32_t kCertExpired = 0x800B0101;              // CERT_E_EXPIRED

enum class SignatureState {
  Intact,       // the signature holds; its signer can be compared
  NoSignature,  // none (or no form that carries one)
  Broken,       // the file changed after it was signed
  Refused,      // anything else: revoked, distrusted, expired without a timestamp, malformed
};

// `timestamped`: the signature carries a timestamp countersignature. Only the chain's trust is
// forgiven: a root that is not trusted (a private or test certificate, or a machine without the
// root) and a certificate that expired after a timestamp proved it valid when it signed. The
// signer itself is still compared, so neither lets another publisher through.
SignatureState SignatureStateOf(std::uint32_t code, bool timestamped);

enum class PublisherVerdict {
  Ours,         // intact and signed by the same certificate as the checking program
  CheckOff,     // the checking program is not signed (a developer build): nothing is refused
  NotSigned,    // no signature
  Broken,       // the digest does not match
  Refused,      // a signature Windows refuses
  OtherSigner,  // intact, but another certificate signed it
  OwnUnusable,  // the checking program's own signature is broken or refused: nothing passes
};

// `own`: the checking program's own file; `candidate`: the file checked; `sameSigner`: their
// signer certificates are the same (looked at only when both are intact).
PublisherVerdict JudgePublisher(SignatureState own, SignatureState candidate, bool sameSigner);

// Whether the verdict lets the program be started or installed.
inline bool Passes(PublisherVerdict verdict) {
  return verdict == PublisherVerdict::Ours || verdict == PublisherVerdict::CheckOff;
}

// Whether a staged file (its path below the version folder, either separator) is one of the
// programs that run elevated or start so: qolauncher.exe, Patchrun.exe, MivoPlayer.exe, in any
// folder and letter case, as Windows finds them.
bool IsPinnedProgram(std::string_view stagedPath);

// "our publisher", "check off", "not signed", "signature broken", "signature refused",
// "other signer", "own signature unusable": for log lines.
const char* PublisherVerdictText(PublisherVerdict verdict);

}  // namespace qo
