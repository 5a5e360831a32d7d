// The date and download helpers over the PCBOARD.SYS and USERS fields of the caller record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "lintel/support/byte_fields.h"
#include "lintel/support/caller_record.h"
#include "lintel/support/pcboard_files.h"
#include "lintel/support/tests/support_test_setup.h"

using namespace support_test;

namespace {

// A whole number as an 8-byte Microsoft BASIC double.
void to_mbf_double(double value, uint8_t out[8]) {
    std::memset(out, 0, 8);
    if (value == 0) return;
    int exponent = 0;
    double mantissa = std::frexp(value, &exponent);  // 0.5 <= mantissa < 1
    uint64_t bits = uint64_t(std::ldexp(mantissa, 56));  // hidden bit at bit 55
    bits &= ~(uint64_t(1) << 55);                         // sign 0 takes its place
    for (int i = 0; i < 7; i++) out[i] = uint8_t(bits >> (8 * i));
    out[7] = uint8_t(exponent + 128);
}

class PcboardFilesTest : public support_fixture {};

TEST_F(PcboardFilesTest, DateHelpers) {
    EXPECT_EQ(today_yymmdd().view(), "910417");
    EXPECT_EQ(yymmdd_to_mmddyy("910417").view(), "04-17-91");
    EXPECT_EQ(yymmdd_to_mmddyy("000000").view(), "00-00-00");
    uint8_t field[8];
    std::memset(field, 'x', sizeof field);
    fixed_field(field, "ABCDEFG", 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 8), "ABCDExxx");
    fixed_field(field, "AB", 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 8), "AB   xxx");
}

TEST_F(PcboardFilesTest, DownloadKilobytesLeft) {
    struct download_case {
        int allowance;
        int extra;
        double bytes_today;
        uint16_t left;
    };
    const download_case cases[] = {
        {100, 0, 0, 100},        {100, 0, 51200, 50},        {100, 20, 51200, 70},
        {100, 0, 200000, 0},     {32767, 0, 999999, 32767},  {32767, 40000, 0, 65535},
        {100, 0, 1023, 99},
    };
    int number = 0;
    for (const download_case& c : cases) {
        SCOPED_TRACE(++number);
        put_u16(caller.pcboard_sys, 63, uint16_t(c.allowance));
        put_u16(caller.user_record, 396, uint16_t(c.extra));
        to_mbf_double(c.bytes_today, caller.user_record + 115);
        EXPECT_EQ(download_k_left(), c.left);
    }
    uint8_t mbf[8];
    to_mbf_double(1024.0 * 12345, mbf);
    EXPECT_EQ(mbf_bytes_k_text(mbf).view(), "12345k");
    to_mbf_double(0, mbf);
    EXPECT_EQ(mbf_bytes_k_text(mbf).view(), "0k");
    caller.user_record[98] = 'Y';
    EXPECT_TRUE(expert_mode());
    caller.user_record[98] = 'N';
    EXPECT_FALSE(expert_mode());
}

}  // namespace
