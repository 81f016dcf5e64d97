#include "common/process/publisher_check.h"

// wintrust.h needs the crypto API's types first.
#include <wincrypt.h>
#include <softpub.h>
#include <wintrust.h>

#include "common/base/win_handle.h"

namespace qo {
namespace {

// The signer's certificate and whether a timestamp countersigns it, from the verify step's state.
void ReadSigner(HANDLE stateData, SignatureCheck& check, bool& timestamped) {
  CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(stateData);
  if (!provider) return;
  CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
  if (!signer) return;
  timestamped = signer->csCounterSigners > 0;
  CRYPT_PROVIDER_CERT* certificate = WTHelperGetProvCertFromChain(signer, 0);
  if (!certificate || !certificate->pCert) return;
  const CERT_CONTEXT* context = certificate->pCert;
  check.signer.assign(context->pbCertEncoded, context->pbCertEncoded + context->cbCertEncoded);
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
  check.state = SignatureStateOf(check.code, timestamped);
  // An intact signature whose signer cannot be read pins nothing and matches nothing.
  if (check.state == SignatureState::Intact && check.signer.empty()) check.state = SignatureState::Refused;
  if (check.state != SignatureState::Intact) check.signer.clear();
  return check;
}

const PublisherPin& PublisherPin::OfThisProgram() {
  static const PublisherPin pin = [] {
    wchar_t self[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    // A path that does not fit is no file to pin to: nothing passes (OwnUnusable).
    if (length == 0 || length >= MAX_PATH) {
      PublisherPin unusable;
      unusable.m_own.state = SignatureState::Refused;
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
    pin.m_own.state = SignatureState::Refused;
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
  result.code = candidate.code;
  result.verdict = JudgePublisher(m_own.state, candidate.state, candidate.signer == m_own.signer);
  return result;
}

}  // namespace qo
