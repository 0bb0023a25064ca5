// A private certificate authority, as a deployment outside the public PKI runs one: a root that
// no system store trusts and a server certificate it signed. The root is what the "ca-file"
// setting names.
#pragma once

#include "test_certificate.h"

#include <string>

namespace ruvi_test {

struct PrivateCaChain {
    std::string rootPem;   // the authority's certificate
    PemCertificate server; // signed by the root, for the given subject alternative names
};
// A fresh P-256 root and a server certificate for `subjectAltNames` (e.g. "IP:127.0.0.1").
PrivateCaChain MakePrivateCaChain(const std::string& subjectAltNames);

} // namespace ruvi_test
