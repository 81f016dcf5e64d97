// Whether a program comes from our publisher, decided from what Windows answered for its signature
// and for the signature of the program that checks it. The publisher is an identity, not one
// certificate: certificates are renewed every year or so, and signing services sign each build
// with a certificate of days, so an update signed by the next certificate must still pass.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qo {

// WinVerifyTrust and chain policy answers (HRESULTs) the rule tells apart.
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
// forgiven here: a root that is not trusted (a private or test certificate, or a machine without
// the root) and a certificate that expired after a timestamp proved it valid when it signed. Whose
// signature it is, and whether its chain is trusted, JudgePublisher decides.
SignatureState SignatureStateOf(std::uint32_t code, bool timestamped);

// The publisher a signer's certificate names, as Windows shows its subject.
struct PublisherIdentity {
  std::wstring organisation;  // O
  std::wstring commonName;    // CN
  bool operator==(const PublisherIdentity&) const = default;
};

// What the checks found of one signed file.
struct SignatureFacts {
  SignatureState state = SignatureState::NoSignature;
  // The Authenticode chain policy answered 0: the chain ends at a root this machine trusts, and
  // every certificate was valid at the signing time a timestamp proves (else now).
  bool chainTrusted = false;
  PublisherIdentity signer;
  std::vector<unsigned char> certificate;  // the signer's certificate (DER), when intact
};

enum class PublisherVerdict {
  Ours,            // intact, and the same certificate or, under a trusted chain, the same publisher
  CheckOff,        // the checking program is not signed (a developer build): nothing is refused
  NotSigned,       // no signature
  Broken,          // the digest does not match
  Refused,         // a signature Windows refuses
  OtherSigner,     // intact, but another publisher signed it
  UntrustedChain,  // our publisher's name, but its chain is not trusted (root, or time without a timestamp)
  OwnUnusable,     // the checking program's own signature is broken or refused: nothing passes
};

// `own`: the checking program's own file; `candidate`: the file checked; `extraIdentities`: the
// studio's other names, set at build time, that pass like the own signer's under a trusted chain.
PublisherVerdict JudgePublisher(const SignatureFacts& own, const SignatureFacts& candidate,
                                std::span<const PublisherIdentity> extraIdentities);

// Whether the verdict lets the program be started or installed.
inline bool Passes(PublisherVerdict verdict) {
  return verdict == PublisherVerdict::Ours || verdict == PublisherVerdict::CheckOff;
}

// Whether a staged file (its path below the version folder, either separator) is one of the
// programs that run elevated or start so: qolauncher.exe, Patchrun.exe, MivoPlayer.exe, in any
// folder and letter case, as Windows finds them.
bool IsPinnedProgram(std::string_view stagedPath);

// "our publisher", "check off", "not signed", "signature broken", "signature refused",
// "other signer", "chain not trusted", "own signature unusable": for log lines.
const char* PublisherVerdictText(PublisherVerdict verdict);

}  // namespace qo
