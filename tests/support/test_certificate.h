// Self-signed certificates for the loopback test servers (HTTP and WebSocket).
#pragma once

#include <string>

namespace ruvi_test {

struct PemCertificate {
    std::string certPem;
    std::string keyPem;
};
// A self-signed P-256 certificate (its own trust anchor) with the given subject alternative
// names, e.g. "IP:127.0.0.1,DNS:localhost".
PemCertificate MakeSelfSignedCertificate(const std::string& subjectAltNames);

} // namespace ruvi_test
