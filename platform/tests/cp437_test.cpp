// The code page 437 table against glibc's IBM437 converter, byte by byte, and its way back.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

#include "platform/cp437.h"

namespace {

std::string iconv_ibm437(uint8_t byte) {
    iconv_t cd = iconv_open("UTF-8", "IBM437");
    if (cd == iconv_t(-1)) return {};
    char in[1] = {char(byte)};
    char out[8] = {};
    char* in_at = in;
    char* out_at = out;
    size_t in_left = 1, out_left = sizeof out;
    size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
    iconv_close(cd);
    if (done == size_t(-1)) return {};
    return std::string(out, size_t(out_at - out));
}

std::string form_of(uint8_t byte) {
    const cp437_utf8_form& f = cp437_utf8.form[byte];
    return std::string(f.bytes, f.length);
}

TEST(Cp437, EveryGlyphIsTheUnicodeOfIconvsIbm437) {
    iconv_t probe = iconv_open("UTF-8", "IBM437");
    if (probe == iconv_t(-1)) GTEST_SKIP() << "glibc has no IBM437 converter here";
    iconv_close(probe);
    for (int b = 0; b < 256; b++) {
        SCOPED_TRACE("byte " + std::to_string(b));
        std::string expected = iconv_ibm437(uint8_t(b));
        if (b < 32 || b == 127) {
            // iconv keeps the control codes; the PC shows a picture for each of them
            // (and a blank for 0), as the screen writer draws them.
            EXPECT_EQ(expected, std::string(1, char(b)));
            EXPECT_GE(uint32_t(cp437_to_unicode(uint8_t(b))), b == 0 ? 0x20u : 0x80u);
            EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(uint8_t(b))), b == 0 ? ' ' : 0);
        } else {
            EXPECT_EQ(form_of(uint8_t(b)), expected);
            EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(uint8_t(b))), b);
        }
    }
    const struct {
        uint8_t byte;
        const char* picture;
    } pictures[] = {{0, " "}, {1, "\u263A"}, {12, "\u2640"}, {24, "\u2191"}, {27, "\u2190"}, {127, "\u2302"}};
    for (const auto& p : pictures) EXPECT_EQ(form_of(p.byte), p.picture) << int(p.byte);
}

TEST(Cp437, CharactersWithoutAGlyphGiveNothing) {
    const char32_t none[] = {U'\u20AC', U'\u00C0', U'\U0001F600', U'\u0007', U'\u007F'};
    for (char32_t c : none) EXPECT_EQ(unicode_to_cp437(c), 0) << uint32_t(c);
}

}  // namespace
