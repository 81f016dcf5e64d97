#include "common/process/publisher_check.h"

// wintrust.h needs the crypto API's types first.
#include <wincrypt.h>
#include <softpub.h>
#include <wintrust.h>

#include <iterator>

#include "common/base/win_handle.h"
#include "common/process/publisher_identities.h"

namespace qo {
namespace {

// One attribute of the subject as Windows shows it ("" when the certificate has none).
std::wstring SubjectAttribute(const CERT_CONTEXT* certificate, const char* oid) {
  wchar_t text[256] = {};
  const DWORD length = CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(oid), text,
                                          static_cast<DWORD>(std::size(text)));
  return length > 1 ? std::wstring(text, length - 1) : std::wstring();
}

// Whether the chain WinVerifyTrust built ends at a root this machine trusts. WinVerifyTrust built
// it as of the time a timestamp proves (else now), so an expired certificate passes only with one.
// Wine's WinVerifyTrust answers 0 whatever the root; its chain policy judges the root.
std::uint32_t ChainPolicyAnswer(const CERT_CHAIN_CONTEXT* chain) {
  if (!chain) return kCertChaining;
  CERT_CHAIN_POLICY_PARA para{};
  para.cbSize = sizeof para;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_AUTHENTICODE, chain, &para, &status))
    return HRESULT_FROM_WIN32(GetLastError());
  return status.dwError;
}

// The signer's certificate, its names, its chain's trust and whether a timestamp countersigns it,
// from the verify step's state.
void ReadSigner(HANDLE stateData, SignatureCheck& check, bool& timestamped) {
  CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(stateData);
  if (!provider) return;
  CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
  if (!signer) return;
  timestamped = signer->csCounterSigners > 0;
  check.chainCode = ChainPolicyAnswer(signer->pChainContext);
  CRYPT_PROVIDER_CERT* certificate = WTHelperGetProvCertFromChain(signer, 0);
  if (!certificate || !certificate->pCert) return;
  const CERT_CONTEXT* context = certificate->pCert;
  check.facts.certificate.assign(context->pbCertEncoded, context->pbCertEncoded + context->cbCertEncoded);
  check.facts.signer.organisation = SubjectAttribute(context, szOID_ORGANIZATION_NAME);
  check.facts.signer.commonName = SubjectAttribute(context, szOID_COMMON_NAME);
}

}  // namespace

SignatureCheck CheckSignature(HANDLE file, const std::wstring& path) {
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = path.c_str();
  fileInfo.hFile = file;
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  // No network from an elevated program at start: revocation is not asked, nothing is fetched.
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  SignatureCheck check;
  check.code = static_cast<std::uint32_t>(WinVerifyTrust(nullptr, &action, &data));
  bool timestamped = false;
  if (data.hWVTStateData) ReadSigner(data.hWVTStateData, check, timestamped);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(nullptr, &action, &data);
  SignatureFacts& facts = check.facts;
  facts.state = SignatureStateOf(check.code, timestamped);
  facts.chainTrusted = check.chainCode == 0;
  // An intact signature whose signer cannot be read pins nothing and matches nothing.
  if (facts.state == SignatureState::Intact && facts.certificate.empty()) facts.state = SignatureState::Refused;
  if (facts.state != SignatureState::Intact) {
    facts.signer = {};
    facts.certificate.clear();
  }
  return check;
}

const PublisherPin& PublisherPin::OfThisProgram() {
  static const PublisherPin pin = [] {
    wchar_t self[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    // A path that does not fit is no file to pin to: nothing passes (OwnUnusable).
    if (length == 0 || length >= MAX_PATH) {
      PublisherPin unusable;
      unusable.m_own.facts.state = SignatureState::Refused;
      unusable.m_own.code = GetLastError();
      return unusable;
    }
    return OfFile(self);
  }();
  return pin;
}

PublisherPin PublisherPin::OfFile(const std::wstring& path) {
  PublisherPin pin;
  // Sharing delete too, as the loader's own open of a running program does.
  const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    pin.m_own.facts.state = SignatureState::Refused;
    pin.m_own.code = GetLastError();
    return pin;
  }
  pin.m_own = CheckSignature(file.Get(), path);
  return pin;
}

PublisherResult PublisherPin::Judge(HANDLE file, const std::wstring& path) const {
  PublisherResult result;
  if (IsOff()) {
    result.verdict = PublisherVerdict::CheckOff;
    return result;
  }
  const SignatureCheck candidate = CheckSignature(file, path);
  result.verdict = JudgePublisher(m_own.facts, candidate.facts, kExtraPublisherIdentities);
  result.code = result.verdict == PublisherVerdict::UntrustedChain ? candidate.chainCode : candidate.code;
  return result;
}

}  // namespace qo
