/*
 * Turns a Google ID token into an identity, or into a sentence saying why it was refused. The
 * token is split and decoded, then its signature is checked against keys parsed from the
 * operator's key text, and its claims are judged only after that. The key text may be a JWKS
 * document or PEM blocks. Nothing is kept between calls, and OpenSSL objects are released by their
 * owning pointers or by explicit frees in the PEM loop.
 */
#include "backend/google_token.h"

#include "backend/router.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace server::backend {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// A text member, or empty: a token's members are outside input and may be of any type.
std::string TextOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The deleter is a function pointer, so the type has no default constructor and even an empty key
// must name it.
Key NoKey() {
    return Key(nullptr, EVP_PKEY_free);
}

// Builds a public key from the modulus and exponent of a JWK, and returns an empty key for another
// key type or unusable members, so that one bad entry does not stop the rest from being tried.
Key RsaFromJwk(const Json& jwk) {
    if (TextOf(jwk, "kty") != "RSA") return NoKey();
    const auto n = Base64UrlDecode(TextOf(jwk, "n")), e = Base64UrlDecode(TextOf(jwk, "e"));
    if (!n || !e || n->empty() || e->empty()) return NoKey();
    // Both numbers are big-endian bytes: an exponent of "AQAB" decodes to 01 00 01, which is
    // 65537.
    std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(
        BN_bin2bn(reinterpret_cast<const unsigned char*>(n->data()), static_cast<int>(n->size()), nullptr),
        BN_free);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> be(
        BN_bin2bn(reinterpret_cast<const unsigned char*>(e->data()), static_cast<int>(e->size()), nullptr),
        BN_free);
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> bld(OSSL_PARAM_BLD_new(),
                                                                        OSSL_PARAM_BLD_free);
    // The builder refers to the numbers without copying them until OSSL_PARAM_BLD_to_param runs,
    // so bn and be must live past that call.
    if (!bn || !be || !bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, bn.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, be.get()))
        return NoKey();
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(bld.get()),
                                                                   OSSL_PARAM_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
        return NoKey();
    return Key(key, EVP_PKEY_free);
}

// The keys that may have signed a token with this key id: the JWKS entry of that kid, or every
// key of a PEM file (which names no kids).
std::vector<Key> KeysFor(const std::string& keys, const std::string& kid) {
    std::vector<Key> out;
    // Parsing without exceptions gives a discarded value for PEM text, which is not an object and
    // so falls through to the PEM reader.
    const Json jwks = Json::parse(keys, nullptr, false);
    if (jwks.is_object() && jwks.contains("keys") && jwks["keys"].is_array()) {
        for (const Json& jwk : jwks["keys"])
            if (jwk.is_object() && TextOf(jwk, "kid") == kid)
                if (Key k = RsaFromJwk(jwk)) out.push_back(std::move(k));
        // A JWKS with no matching kid ends here with no keys, and the token is then refused.
        return out;
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(keys.data(), static_cast<int>(keys.size())),
                                                  BIO_free);
    for (;;) {
        // Each PEM block is a public key or a certificate.
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long len = 0;
        // Reading stops at the first failure, which is also how the end of the text shows; empty
        // text yields no keys.
        if (PEM_read_bio(bio.get(), &name, &header, &data, &len) != 1) break;
        const std::string kind = name;
        // The d2i functions advance the pointer they are given, so they get a copy and `data`
        // still points at the block to free.
        const unsigned char* p = data;
        if (kind == "PUBLIC KEY") {
            if (EVP_PKEY* k = d2i_PUBKEY(nullptr, &p, len)) out.emplace_back(k, EVP_PKEY_free);
        } else if (kind == "CERTIFICATE") {
            if (X509* cert = d2i_X509(nullptr, &p, len)) {
                // X509_get_pubkey hands out its own reference, so the key outlives the certificate
                // freed next.
                if (EVP_PKEY* k = X509_get_pubkey(cert)) out.emplace_back(k, EVP_PKEY_free);
                X509_free(cert);
            }
        }
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
    }
    return out;
}

bool VerifiesWith(EVP_PKEY* key, const std::string& signedPart, const std::string& signature) {
    // A PEM file can hold other kinds of key, so the type is checked here as well as the size: RSA
    // of at least 2048 bits.
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || EVP_PKEY_get_bits(key) < 2048) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // For an RSA key the default padding is PKCS#1 v1.5, which together with SHA-256 is what RS256
    // means.
    if (!md || EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, key) != 1) return false;
    return EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(signedPart.data()),
                            signedPart.size()) == 1;
}

} // namespace

// Decodes the unpadded URL alphabet, six bits a character, and refuses everything else, "="
// included. "TWE" gives 18 bits: the bytes "Ma", with two bits left over.
std::optional<std::string> Base64UrlDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '-')
            v = 62;
        else if (c == '_')
            v = 63;
        else
            return std::nullopt;
        // Old bits shifted off the top do no harm: at most 14 low bits are still wanted at this
        // point.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    if (bits >= 6) return std::nullopt; // a lone character cannot end a byte
    return out;
}

std::variant<GoogleIdentity, std::string> VerifyGoogleIdToken(const std::string& idToken,
                                                              const std::string& keys,
                                                              const std::string& audience, int64_t now) {
    constexpr int64_t LEEWAY = 60; // clocks differ a little
    const size_t dot1 = idToken.find('.');
    const size_t dot2 = dot1 == std::string::npos ? dot1 : idToken.find('.', dot1 + 1);
    // Exactly two dots: header, claims, signature.
    if (dot2 == std::string::npos || idToken.find('.', dot2 + 1) != std::string::npos)
        return std::string("The Google token is not a JWT");
    const auto headerText = Base64UrlDecode(idToken.substr(0, dot1));
    const auto claimsText = Base64UrlDecode(idToken.substr(dot1 + 1, dot2 - dot1 - 1));
    const auto signature = Base64UrlDecode(idToken.substr(dot2 + 1));
    if (!headerText || !claimsText || !signature) return std::string("The Google token is not a JWT");
    const Json header = Json::parse(*headerText, nullptr, false);
    const Json claims = Json::parse(*claimsText, nullptr, false);
    if (!header.is_object() || !claims.is_object()) return std::string("The Google token is not a JWT");
    // Only RS256: a token must not choose a weaker check ("none", or HMAC with a public key).
    if (TextOf(header, "alg") != "RS256") return std::string("The Google token is not signed with RS256");

    bool signedByGoogle = false;
    // One key that verifies is enough, since a PEM file offers all its keys whatever the kid. The
    // signature covers the encoded text up to the second dot, not the decoded JSON.
    for (const Key& k : KeysFor(keys, TextOf(header, "kid")))
        if (VerifiesWith(k.get(), idToken.substr(0, dot2), *signature)) signedByGoogle = true;
    if (!signedByGoogle) return std::string("The Google token's signature does not verify");

    const std::string iss = TextOf(claims, "iss");
    if (iss != "accounts.google.com" && iss != "https://accounts.google.com")
        return std::string("The Google token was not issued by Google");
    // A missing claim reads as null, which is neither string nor array and so matches no audience.
    const Json aud = claims.value("aud", Json());
    const bool forUs = (aud.is_string() && aud == audience) ||
                       (aud.is_array() && std::find(aud.begin(), aud.end(), Json(audience)) != aud.end());
    if (audience.empty() || !forUs) return std::string("The Google token is for another app");
    const Json exp = claims.value("exp", Json());
    // With exp 1000 the token passes until now is 1059 and is refused from 1060; one without an
    // integer exp is refused too.
    if (!exp.is_number_integer() || now - LEEWAY >= exp.get<int64_t>())
        return std::string("The Google token has expired");
    const Json iat = claims.value("iat", Json());
    // Unlike exp, iat may be absent; when it is an integer it may lie up to 60 seconds ahead.
    if (iat.is_number_integer() && iat.get<int64_t>() > now + LEEWAY)
        return std::string("The Google token is from the future");
    GoogleIdentity id;
    id.subject = TextOf(claims, "sub");
    if (id.subject.empty()) return std::string("The Google token names no account");
    const Json verified = claims.value("email_verified", Json());
    // The flag is accepted as a boolean or as text. Without it the email stays empty but the
    // sign-in goes on, because the account is named by its subject.
    if (verified == true || verified == "true") id.email = TextOf(claims, "email");
    id.name = TextOf(claims, "name");
    return id;
}

} // namespace server::backend
