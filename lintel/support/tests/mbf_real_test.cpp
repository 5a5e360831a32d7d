// Microsoft Binary Format numbers: vectors worked out by hand from the format
// (mantissa bytes low first with the sign in the top bit of the third, exponent last,
// bias 128, value = 0.1mmm... x 2^(exponent - 128)).
#include <gtest/gtest.h>

#include "lintel/support/mbf_real.h"

namespace {

TEST(mbf_real, single_vectors) {
    struct row {
        uint8_t bytes[4];
        double value;
        int32_t as_long;
        const char* text;
    };
    const row rows[] = {
        {{0x00, 0x00, 0x00, 0x00}, 0.0, 0, "0"},
        {{0x12, 0x34, 0x56, 0x00}, 0.0, 0, "0"},        // exponent 0 is zero whatever follows
        {{0x00, 0x00, 0x00, 0x81}, 1.0, 1, "1"},        // 0.5 x 2^1
        {{0x00, 0x00, 0x00, 0x80}, 0.5, 0, "1"},        // 0.5 x 2^0; shown rounded
        {{0x00, 0x00, 0x20, 0x84}, 10.0, 10, "10"},     // 0.625 x 2^4
        {{0x00, 0x00, 0xA0, 0x84}, -10.0, -10, "-10"},  // sign bit set
        {{0x00, 0x00, 0x7A, 0x8A}, 1000.0, 1000, "1000"},  // 0.9765625 x 2^10
        {{0x00, 0x00, 0x20, 0x82}, 2.5, 2, "3"},        // 0.625 x 2^2
        {{0x00, 0x00, 0x60, 0x83}, 7.0, 7, "7"},        // 0.875 x 2^3
        {{0x00, 0x00, 0x00, 0xA0}, 2147483648.0, 0, "2147483648"},  // 2^31: outside, 0
        {{0x00, 0x00, 0x80, 0xA0}, -2147483648.0, 0, "-214748364"},  // capacity 10
    };
    int n = 0;
    for (const row& r : rows) {
        EXPECT_DOUBLE_EQ(mbf_single_value(r.bytes), r.value) << n;
        EXPECT_EQ(mbf_single_to_long(r.bytes), r.as_long) << n;
        EXPECT_EQ(mbf_single_to_text(r.bytes), r.text) << n;
        n++;
    }
}

TEST(mbf_real, double_vectors_keep_five_mantissa_bytes) {
    struct row {
        uint8_t bytes[8];
        int32_t as_long;
    };
    const row rows[] = {
        {{0, 0, 0, 0, 0, 0, 0x00, 0x81}, 1},
        {{0, 0, 0, 0, 0, 0x50, 0x43, 0x91}, 100000},  // 0.762939453125 x 2^17
        {{0, 0, 0, 0, 0, 0x50, 0xC3, 0x91}, -100000},
        {{0xFF, 0xFF, 0, 0, 0, 0, 0x00, 0x81}, 1},    // the two lowest bytes are dropped
        {{0, 0, 0, 0, 0, 0, 0x00, 0x00}, 0},
        {{0, 0, 0, 0, 0, 0, 0x00, 0x80}, 0},          // 0.5 truncates to 0
    };
    int n = 0;
    for (const row& r : rows) EXPECT_EQ(mbf_double_to_long(r.bytes), r.as_long) << n++;
}

TEST(mbf_real, long_to_single_round_trips) {
    const int32_t values[] = {0, 1, -1, 10, 1000, 123456, -7654321, 16777215};
    for (int32_t v : values) {
        uint8_t bytes[4];
        long_to_mbf_single(v, bytes);
        EXPECT_EQ(mbf_single_to_long(bytes), v) << v;
    }
    uint8_t ten[4];
    long_to_mbf_single(10, ten);
    EXPECT_EQ(ten[2], 0x20);
    EXPECT_EQ(ten[3], 0x84);
}

}  // namespace
