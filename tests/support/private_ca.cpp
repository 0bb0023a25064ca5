/*
 * Builds a two-step chain in memory with OpenSSL: a root that signs itself, then a server
 * certificate that the root's key signs, each returned as PEM text. The same routine makes both; a
 * null issuer turns it into the self-signed case. OpenSSL objects are freed by hand, and what is
 * handed back is plain strings that no longer depend on them.
 */
#include "private_ca.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace ruvi_test {

namespace {

std::string TakeText(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // The memory belongs to the BIO, so the text is copied before the BIO is freed; the caller
    // must not use the BIO afterwards.
    std::string s(data, static_cast<size_t>(n));
    BIO_free(bio);
    return s;
}

std::string CertificatePem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    return TakeText(bio);
}

// A certificate for `key` named `commonName`, signed by `issuerKey` as `issuer` (itself when null).
X509* MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial,
                      const std::string& extensions) {
    X509* cert = X509_new();
    // Versions count from 0, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour ago, which leaves room for clocks that differ slightly, until 24 hours
    // from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
    X509_set_pubkey(cert, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // The subject is already set here; when self-signed, the issuer name is copied from it.
    X509* signer = issuer ? issuer : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, signer, cert, nullptr, nullptr, 0);
    size_t start = 0;
    // "nid=value;nid=value", the values as OpenSSL's configuration syntax reads them.
    while (start < extensions.size()) {
        size_t end = extensions.find(';', start);
        if (end == std::string::npos) end = extensions.size();
        const std::string item = extensions.substr(start, end - start);
        // Splits at the first '=': "basicConstraints=critical,CA:TRUE" gives the name
        // basicConstraints and the value critical,CA:TRUE. A value may hold commas and colons but
        // no ';'.
        const size_t eq = item.find('=');
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, OBJ_sn2nid(item.substr(0, eq).c_str()),
                                                  item.substr(eq + 1).c_str());
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
        start = end + 1;
    }
    // Signed last, because the signature covers the fields and extensions set above.
    X509_sign(cert, issuerKey, EVP_sha256());
    return cert;
}

} // namespace

PrivateCaChain MakePrivateCaChain(const std::string& subjectAltNames) {
    EVP_PKEY* rootKey = EVP_EC_gen("P-256");
    X509* root = MakeCertificate(rootKey, "ruvi test private root", nullptr, rootKey, 1,
                                 "basicConstraints=critical,CA:TRUE;keyUsage=critical,keyCertSign,cRLSign");
    EVP_PKEY* serverKey = EVP_EC_gen("P-256");
    X509* server = MakeCertificate(serverKey, "ruvi test game server", root, rootKey, 2,
                                   "basicConstraints=critical,CA:FALSE;subjectAltName=" + subjectAltNames);
    PrivateCaChain out;
    out.rootPem = CertificatePem(root);
    out.server.certPem = CertificatePem(server);
    BIO* k = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(k, serverKey, nullptr, nullptr, 0, nullptr, nullptr);
    out.server.keyPem = TakeText(k);
    X509_free(server);
    X509_free(root);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(rootKey);
    return out;
}

} // namespace ruvi_test
