// A strict reader of multipart/form-data bodies (file uploads). The boundary comes only from
// the request's Content-Type; a body that strays from the form a client writes (a preamble,
// a part without a name, headers beyond the few a form part has, more parts than allowed, text
// after the closing delimiter) is refused whole. The file name a client gives is read past and
// never handed on: nothing the client names becomes a path.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server::backend {

struct FormField {
    std::string name;
    bool isFile = false;     // the part gave a file name
    std::string contentType; // as the client claimed it; empty when it gave none
    std::string data;
};

struct FormLimits {
    size_t maxParts = 4;
    size_t maxHeaderBytes = 1024; // of one part's headers
};

struct FormParse {
    std::vector<FormField> fields;
    std::string error; // empty when the body is a well-formed form
};

// The boundary of a "multipart/form-data; boundary=..." content type (quoted or not, 1 to 70
// characters of those the standard allows), or nothing.
std::optional<std::string> FormBoundary(std::string_view contentType);

FormParse ParseForm(std::string_view contentType, std::string_view body, const FormLimits& limits = {});

} // namespace server::backend
