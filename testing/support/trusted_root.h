// A test root made trusted in the prefix, as an administrator adds a root on Windows: the machine's
// ROOT store, no prompt. While it is held, chains ending at it pass the chain policy.
#pragma once

#include <string>
#include <vector>

namespace qotest {

// bin\publisher_fixtures\test_root.crt.pem: the root above the build's test publisher.
std::wstring TestRootPath();

class TrustedRoot {
 public:
  // Adds the first certificate of the PEM file to the machine's ROOT store; Trusted() says whether
  // it is there.
  explicit TrustedRoot(const std::wstring& pemPath);
  // Takes it out again, so other tests see the prefix as it was.
  ~TrustedRoot();
  TrustedRoot(const TrustedRoot&) = delete;
  TrustedRoot& operator=(const TrustedRoot&) = delete;

  bool Trusted() const { return m_trusted; }

 private:
  std::vector<unsigned char> m_der;
  bool m_trusted = false;
};

}  // namespace qotest
