// Authenticode checks of the programs that the elevated ones start or install: WinVerifyTrust on
// a file held open by the caller, the chain policy's judgement of its signer's chain, and its
// signer compared with the signer of the checking program's own file (publisher_rule.h decides).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/process/publisher_rule.h"

namespace qo {

struct SignatureCheck {
  std::uint32_t code = kTrustNoSignature;        // WinVerifyTrust's answer
  std::uint32_t chainCode = kCertUntrustedRoot;  // the Authenticode chain policy's answer
  SignatureFacts facts;
};

// Checks the file read through `file`, an open handle the caller holds (so that what is checked
// is what the caller then starts or moves); `path` names that file.
SignatureCheck CheckSignature(HANDLE file, const std::wstring& path);

struct PublisherResult {
  PublisherVerdict verdict = PublisherVerdict::NotSigned;
  // WinVerifyTrust's answer for the file checked, or the chain policy's when its chain refused it
  std::uint32_t code = 0;
};

// The certificate that signed one program file: the pin others are checked against.
class PublisherPin {
 public:
  // The signer of this process's own program, read once.
  static const PublisherPin& OfThisProgram();
  // The signer of another program file (the tests pin to a program the build signed).
  static PublisherPin OfFile(const std::wstring& path);

  // True when the pinning program is not signed: nothing is refused.
  bool IsOff() const { return m_own.facts.state == SignatureState::NoSignature; }
  std::uint32_t OwnCode() const { return m_own.code; }

  // The file held open as `file` (named by `path`) judged against the pin.
  PublisherResult Judge(HANDLE file, const std::wstring& path) const;

 private:
  SignatureCheck m_own;
};

}  // namespace qo
