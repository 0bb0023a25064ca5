// The form reader refuses every body that strays from what a form upload looks like, and
// reads the file of one that does, whatever bytes it holds.
#include "backend/multipart.h"

#include <gtest/gtest.h>

namespace {

using server::backend::FormBoundary;
using server::backend::ParseForm;

// The delimiter in a body is the boundary of the content type with two dashes in front, so TYPE
// and B have to change together: 24 dashes before the hex digits here, 26 in B.
const std::string TYPE = "multipart/form-data; boundary=------------------------d74496d66958873e";
const std::string B = "--------------------------d74496d66958873e";

// A file part as curl writes one.
std::string FilePart(const std::string& name, const std::string& data, const std::string& extraHeaders = "") {
    // Gives the opening delimiter, the headers and the data with its line end, but no closing
    // delimiter; callers append B + "--" after the last part. Extra headers must bring their own
    // "\r\n", since the next "\r\n" is the blank line that ends the headers.
    return B + "\r\nContent-Disposition: form-data; name=\"" + name +
           "\"; filename=\"../../etc/kyc_proof.png\"\r\nContent-Type: image/png\r\n" + extraHeaders + "\r\n" +
           data + "\r\n";
}

// The data is built with an explicit length of 13 because it holds a zero byte, at which a plain C
// string would end. Its "\r\n--" plus 20 dashes makes 22 dashes where the delimiter has 26, so a
// search that stops early cuts it short.
TEST(Form, ReadsTheFilePartsOfAWellFormedBody) {
    // Bytes that look like delimiters, but are not one, are data.
    const std::string data = std::string("\x89PNG\r\n\x1a\n\0\r\n--", 13) + B.substr(0, 20) + "\r\n";
    const auto form = ParseForm(TYPE, FilePart("idProofImage", data) + B + "--\r\n");
    ASSERT_EQ(form.error, "");
    // Fatal, because the lines below index the fields.
    ASSERT_EQ(form.fields.size(), 1u);
    EXPECT_EQ(form.fields[0].name, "idProofImage");
    EXPECT_TRUE(form.fields[0].isFile);
    EXPECT_EQ(form.fields[0].contentType, "image/png");
    // The data ends in a line end of its own. Just the last "\r\n" before the delimiter belongs to
    // the form, so stripping both would fail here.
    EXPECT_EQ(form.fields[0].data, data);

    // Covers the looser forms: other letter case, a quoted boundary, an unquoted field name and a
    // close without a line end. The second part has nothing between its blank line and the
    // delimiter: an empty file, not an error.
    const auto two =
        ParseForm("Multipart/Form-Data; boundary=\"abc\"",
                  "--abc\r\ncontent-disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
                  "--abc\r\nContent-Disposition: form-data; name=b; filename=x\r\n\r\n\r\n--abc--");
    ASSERT_EQ(two.error, "");
    ASSERT_EQ(two.fields.size(), 2u);
    EXPECT_FALSE(two.fields[0].isFile);
    EXPECT_EQ(two.fields[0].data, "1");
    EXPECT_EQ(two.fields[1].data, "");
}

TEST(Form, TakesTheBoundaryOnlyFromAWellFormedContentType) {
    struct Case {
        const char* type;
        const char* boundary; // nullptr: none
    };
    const Case cases[] = {
        {"multipart/form-data; boundary=xyz", "xyz"},
        {"multipart/form-data;boundary=\"a b\"", "a b"},
        {"multipart/form-data; charset=utf-8; boundary=q", "q"},
        {"multipart/mixed; boundary=xyz", nullptr},
        {"application/json", nullptr},
        {"multipart/form-data", nullptr},
        {"multipart/form-data; boundary=", nullptr},
        {"multipart/form-data; boundary=\"ends with space \"", nullptr},
        {"multipart/form-data; boundary=a; boundary=b", nullptr},
        {"multipart/form-data; boundary=\"unclosed", nullptr},
        {"multipart/form-data; boundary=\"semi;colon\"", nullptr},
        {"multipart/form-data; "
         "boundary=\"0123456789012345678901234567890123456789012345678901234567890123456789X\"",
         nullptr},
    };
    for (const Case& c : cases) {
        // An absent boundary is an empty optional, not an empty string. The long quoted one has 71
        // characters, one more than the 70 the MIME standard allows.
        const auto got = FormBoundary(c.type);
        if (c.boundary)
            EXPECT_EQ(got, std::string(c.boundary)) << c.type;
        else
            EXPECT_FALSE(got) << c.type << " gave " << got.value_or("");
    }
}

TEST(Form, RefusesBodiesThatStrayFromTheForm) {
    const std::string good = FilePart("idProofImage", "data") + B + "--\r\n";
    // The body the cases are cut from must itself be accepted, or their refusals would prove
    // nothing.
    ASSERT_EQ(ParseForm(TYPE, good).error, "");
    struct Case {
        const char* what;
        std::string body;
    };
    // The cut removes the closing "--\r\n" (4), the delimiter and 4 bytes more, "ta\r\n", so the
    // body stops after "da".
    const Case cases[] = {
        {"empty", ""},
        {"a preamble", "hello\r\n" + good},
        {"another boundary", "--other\r\n" + good.substr(B.size() + 2)},
        {"no closing boundary", FilePart("idProofImage", "data")},
        {"cut inside the data", good.substr(0, good.size() - B.size() - 8)},
        {"text after the close", good + "more"},
        {"no disposition", B + "\r\nContent-Type: image/png\r\n\r\ndata\r\n" + B + "--"},
        {"no field name",
         B + "\r\nContent-Disposition: form-data; filename=\"a\"\r\n\r\ndata\r\n" + B + "--"},
        {"an empty field name", B + "\r\nContent-Disposition: form-data; name=\"\"\r\n\r\nx\r\n" + B + "--"},
        {"not form data", B + "\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\nx\r\n" + B + "--"},
        {"an encoded file name",
         B + "\r\nContent-Disposition: form-data; name=a; filename*=UTF-8''x\r\n\r\nx\r\n" + B + "--"},
        {"an unexpected header",
         FilePart("idProofImage", "data", "Content-Transfer-Encoding: base64\r\n") + B + "--"},
        {"two content types", FilePart("idProofImage", "data", "Content-Type: text/plain\r\n") + B + "--"},
        {"a folded header", B + "\r\nContent-Disposition: form-data;\r\n name=a\r\n\r\nx\r\n" + B + "--"},
        {"headers without end",
         B + "\r\nContent-Disposition: form-data; name=a\r\n" + std::string(2000, 'x')},
        {"too many parts", FilePart("a", "1") + FilePart("b", "2") + FilePart("c", "3") + FilePart("d", "4") +
                               FilePart("e", "5") + B + "--"},
    };
    for (const Case& c : cases) {
        const auto form = ParseForm(TYPE, c.body);
        EXPECT_NE(form.error, "") << c.what;
        // A refusal hands out no fields, even where earlier parts could be read, as with five
        // sound parts that are too many together.
        EXPECT_TRUE(form.fields.empty()) << c.what;
    }
    EXPECT_NE(ParseForm("application/json", good).error, "");
}

} // namespace
