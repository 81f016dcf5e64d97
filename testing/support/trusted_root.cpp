/*
 * Adds a PEM certificate to the local machine's ROOT store for the lifetime of a TrustedRoot and
 * takes it out on destruction. The constructor reads the file, cuts out the first certificate and
 * decodes it to DER. It keeps that DER and adds it, replacing any equal entry. The destructor
 * rebuilds a context from the kept DER to find and delete the matching entry, and does nothing
 * when the add never succeeded.
 */
#include "trusted_root.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <optional>

#include "files.h"
#include "processes.h"

namespace qotest {
namespace {

// The first call, with no buffer, only learns the decoded size, and the second decodes; an empty
// vector means either call failed.
std::vector<unsigned char> DerOfPem(const std::string& pem) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                            nullptr, nullptr))
    return {};
  std::vector<unsigned char> der(size);
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &size,
                            nullptr, nullptr))
    return {};
  der.resize(size);
  return der;
}

HCERTSTORE OpenMachineRoot() {
  return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT");
}

}  // namespace

std::wstring TestRootPath() {
  return ProgramFolder() + L"\\publisher_fixtures\\test_root.crt.pem";
}

TrustedRoot::TrustedRoot(const std::wstring& pemPath) {
  const std::optional<std::string> pem = ReadWholeFile(pemPath);
  if (!pem) return;
  // The first certificate of the file: the part up to its end line.
  const std::string endLine = "-----END CERTIFICATE-----";
  const std::size_t end = pem->find(endLine);
  if (end == std::string::npos) return;
  // Only text up to the first end line is decoded, so any later certificate in the file is
  // ignored.
  m_der = DerOfPem(pem->substr(0, end + endLine.size()));
  if (m_der.empty()) return;
  const HCERTSTORE store = OpenMachineRoot();
  if (!store) return;
  // Replacing an existing entry lets a root already in the store still count as added.
  m_trusted = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, m_der.data(), static_cast<DWORD>(m_der.size()),
                                               CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != FALSE;
  if (!m_trusted) std::fprintf(stderr, "root not added to the ROOT store (%lu)\n", GetLastError());
  CertCloseStore(store, 0);
}

TrustedRoot::~TrustedRoot() {
  if (!m_trusted) return;
  const HCERTSTORE store = OpenMachineRoot();
  if (!store) return;
  const CERT_CONTEXT* added =
      CertCreateCertificateContext(X509_ASN_ENCODING, m_der.data(), static_cast<DWORD>(m_der.size()));
  if (added) {
    // CertDeleteCertificateFromStore frees the context it is given.
    if (const CERT_CONTEXT* found =
            CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, added, nullptr))
      CertDeleteCertificateFromStore(found);
    CertFreeCertificateContext(added);
  }
  CertCloseStore(store, 0);
}

}  // namespace qotest
