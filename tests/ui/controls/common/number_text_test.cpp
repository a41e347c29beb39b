#include "ui/controls/common/number_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace endplate::ui {
namespace {

using uir::DataType;
using uir::ValueSlot;

struct FormatCase {
    const char* name;
    DataType type;
    ValueSlot value;
    int number_format;
    int precision;
    int width;
    const char* expected;
};

TEST(FormatValue, FollowsTypeFormatAndWidth) {
    const std::vector<FormatCase> cases = {
        {"signed integer", DataType::Integer, ValueSlot::from_integer(-42), 0, 0, 10, "-42"},
        {"integer hex is 16 bits", DataType::Integer, ValueSlot::from_integer(-1), 1, 0, 10, "FFFF"},
        {"integer octal", DataType::Integer, ValueSlot::from_integer(8), 2, 0, 10, "10"},
        {"integer unsigned", DataType::Integer, ValueSlot::from_integer(-1), 3, 0, 10, "65535"},
        {"integer character", DataType::Integer, ValueSlot::from_integer('A'), 4, 0, 10, "A"},
        {"long hex is 32 bits", DataType::Long, ValueSlot::from_long(-1), 1, 0, 10, "FFFFFFFF"},
        {"long unsigned", DataType::Long, ValueSlot::from_long(-2), 3, 0, 12, "4294967294"},
        {"fixed point", DataType::Double, ValueSlot::from_double(-85.93), 0, 2, 10, "-85.93"},
        {"zero stays fixed", DataType::Double, ValueSlot::from_double(0.0), 0, 1, 10, "0.0"},
        {"scientific by format", DataType::Double, ValueSlot::from_double(150000.0), 1, 1, 10, "1.5e+5"},
        {"a million is scientific", DataType::Double, ValueSlot::from_double(1000000.0), 0, 1, 10, "1.0e+6"},
        {"1e-06 is scientific", DataType::Double, ValueSlot::from_double(1e-06), 0, 2, 10, "1.00e-6"},
        {"just above 1e-06 is fixed", DataType::Double, ValueSlot::from_double(1.1e-06), 0, 7, 10, "0.0000011"},
        {"negative tiny is scientific", DataType::Double, ValueSlot::from_double(-2e-12), 0, 1, 10, "-2.0e-12"},
        {"precision 16 drops zeros", DataType::Double, ValueSlot::from_double(2.5), 0, 16, 20, "2.5"},
        {"precision 16 drops the point", DataType::Double, ValueSlot::from_double(3.0), 0, 16, 20, "3"},
        {"precision 16 scientific", DataType::Double, ValueSlot::from_double(2.5), 1, 16, 20, "2.5e+0"},
        {"single widened", DataType::Single, ValueSlot::from_single(0.5f), 0, 3, 10, "0.500"},
        {"too long becomes hashes", DataType::Double, ValueSlot::from_double(123456.0), 0, 2, 5, "#####"},
        {"integer too long", DataType::Integer, ValueSlot::from_integer(-32768), 0, 0, 5, "#####"},
        {"string cut to width", DataType::String, ValueSlot::from_text("abcdefgh"), 0, 0, 3, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(format_value(c.type, c.value, c.number_format, c.precision, c.width), c.expected);
    }
}

TEST(FormatValue, AgreesWithPrintfForPlainFixedAndScientific) {
    const double samples[] = {0.25, -3.5, 12345.678, 999999.99, 0.001, 42.0};
    char expected[64];
    for (double v : samples) {
        for (int precision : {0, 1, 3, 6}) {
            SCOPED_TRACE(v);
            std::snprintf(expected, sizeof expected, "%.*f", precision, v);
            EXPECT_EQ(format_real(v, 0, precision), expected);
        }
    }
}

// A record's precision goes up to 255: every digit asked for is written (a
// double's decimal expansion is exact), and the text's length decides
// whether it fits its field.
TEST(FormatValue, WritesEveryDigitAPrecisionAbove60AsksFor) {
    struct Case {
        const char* name;
        double value;
        int number_format;
        int precision;
        bool scientific;  // as written
    };
    const Case cases[] = {
        {"0.1 at 61 digits, past its 55 exact ones", 0.1, 0, 61, false},
        {"a third at 100 digits", 1.0 / 3.0, 0, 100, false},
        {"the largest below a million at 255 digits", 999999.9999999999, 0, 255, false},
        {"the smallest double at 255 digits", -4.9406564584124654e-324, 0, 255, true},
        {"the largest double, scientific by format", 1.7976931348623157e308, 1, 255, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char printed[400];
        std::snprintf(printed, sizeof printed, c.scientific ? "%.*e" : "%.*f", c.precision, c.value);
        const std::string expected = c.scientific ? shorten_exponent(printed) : printed;
        EXPECT_EQ(format_value(DataType::Double, ValueSlot::from_double(c.value), c.number_format, c.precision, 300),
                  expected);
    }
    // 0.5 at 61 digits is 63 characters: it fills a field of 63, and a field
    // of 62 shows hashes.
    const ValueSlot half = ValueSlot::from_double(0.5);
    EXPECT_EQ(format_value(DataType::Double, half, 0, 61, 63), "0.5" + std::string(60, '0'));
    EXPECT_EQ(format_value(DataType::Double, half, 0, 61, 62), std::string(62, '#'));
}

TEST(ShortenExponent, KeepsAtLeastOneDigit) {
    EXPECT_EQ(shorten_exponent("1.5e+005"), "1.5e+5");
    EXPECT_EQ(shorten_exponent("2.0e-012"), "2.0e-12");
    EXPECT_EQ(shorten_exponent("1.0e+00"), "1.0e+0");
    EXPECT_EQ(shorten_exponent("12.5"), "12.5");
    EXPECT_EQ(format_scientific(0.0, 1), "0.0e+0");
}

struct ParseCase {
    const char* name;
    const char* text;
    DataType type;
    int number_format;
    bool ok;
    double expected;  // compared as a double of the parsed value
};

double as_number(DataType type, const ValueSlot& s) {
    switch (type) {
        case DataType::Integer: return s.as_integer();
        case DataType::Long: return s.as_long();
        case DataType::Single: return s.as_single();
        default: return s.as_double();
    }
}

TEST(ParseValue, ReadsOrRefusesEachForm) {
    const std::vector<ParseCase> cases = {
        {"double with trailing blanks", "12.5   ", DataType::Double, 0, true, 12.5},
        {"double with leading blanks", "   7", DataType::Double, 0, true, 7.0},
        {"double followed by text", "12.5 abc", DataType::Double, 0, false, 0},
        {"double exponent", "1e-06", DataType::Double, 0, true, 1e-06},
        {"double plus sign", "+3", DataType::Double, 0, true, 3.0},
        {"double empty", "    ", DataType::Double, 0, false, 0},
        {"double overflow", "1e999", DataType::Double, 0, false, 0},
        {"double refuses hex", "0x10", DataType::Double, 0, false, 0},
        {"double refuses nan", "nan", DataType::Double, 0, false, 0},
        {"double refuses inf", "inf", DataType::Double, 0, false, 0},
        {"single above float range", "3.5e38", DataType::Single, 0, false, 0},
        {"single narrowed", "0.1", DataType::Single, 0, true, static_cast<double>(0.1f)},
        {"integer with zero decimals", "12.000", DataType::Integer, 0, true, 12},
        {"integer with fraction", "12.5", DataType::Integer, 0, false, 0},
        {"integer minimum", "-32768", DataType::Integer, 0, true, -32768},
        {"integer just over", "32768", DataType::Integer, 0, false, 0},
        {"integer sign only", "-", DataType::Integer, 0, false, 0},
        {"long maximum", "2147483647", DataType::Long, 0, true, 2147483647.0},
        {"long minimum", "-2147483648", DataType::Long, 0, true, -2147483648.0},
        {"long just over", "2147483648", DataType::Long, 0, false, 0},
        {"unsigned integer maximum", "65535", DataType::Integer, 3, true, -1},
        {"unsigned refuses minus", "-1", DataType::Integer, 3, false, 0},
        {"unsigned long over", "4294967296", DataType::Long, 3, false, 0},
        {"hex with 0x", "0x1F", DataType::Integer, 1, true, 31},
        {"hex with x", "xff", DataType::Integer, 1, true, 255},
        {"hex plain zero", "0", DataType::Integer, 1, true, 0},
        {"hex 16-bit limit", "10000", DataType::Integer, 1, false, 0},
        {"hex 0x alone", "0x", DataType::Integer, 1, false, 0},
        {"octal", "777", DataType::Integer, 2, true, 511},
        {"octal 8 refused", "8", DataType::Integer, 2, false, 0},
        {"octal long limit", "20000000000", DataType::Long, 2, false, 0},
        {"character", "A  ", DataType::Integer, 4, true, 65},
        {"two characters", "AB", DataType::Integer, 4, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = parse_value(c.text, c.type, c.number_format);
        ASSERT_EQ(v.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(as_number(c.type, *v), c.expected);
        }
    }
}

TEST(ParseValue, StringKeepsTextWithoutTrailingBlanks) {
    auto v = parse_value("  hello   ", DataType::String, 0);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text.value_or(""), "hello");
}

uir::EntryAttributes entry_with_limits(DataType type, int number_format, ValueSlot lo, ValueSlot hi,
                                       std::uint16_t flags = 0) {
    uir::EntryAttributes e;
    e.data_type = type;
    e.number_format = static_cast<std::uint8_t>(number_format);
    e.minimum = lo;
    e.maximum = hi;
    e.limit_flags = flags;
    return e;
}

TEST(WithinLimits, ComparesBySignednessOfTheFormat) {
    auto signed_entry = entry_with_limits(DataType::Integer, 0, ValueSlot::from_integer(-5), ValueSlot::from_integer(5));
    EXPECT_TRUE(within_limits(ValueSlot::from_integer(-5), signed_entry));
    EXPECT_FALSE(within_limits(ValueSlot::from_integer(-6), signed_entry));
    EXPECT_FALSE(within_limits(ValueSlot::from_integer(6), signed_entry));

    // Unsigned comparison: -1 is 65535, above a maximum of 100.
    auto unsigned_entry = entry_with_limits(DataType::Integer, 3, ValueSlot::from_integer(0), ValueSlot::from_integer(100));
    EXPECT_FALSE(within_limits(ValueSlot::from_integer(-1), unsigned_entry));

    // Characters compare on the low byte only.
    auto char_entry = entry_with_limits(DataType::Integer, 4, ValueSlot::from_integer('a'), ValueSlot::from_integer('z'));
    EXPECT_TRUE(within_limits(ValueSlot::from_integer(0x100 + 'm'), char_entry));

    auto real = entry_with_limits(DataType::Double, 0, ValueSlot::from_double(0.1), ValueSlot::from_double(200.0));
    EXPECT_TRUE(within_limits(ValueSlot::from_double(0.1), real));
    EXPECT_FALSE(within_limits(ValueSlot::from_double(0.0), real));
    EXPECT_FALSE(within_limits(ValueSlot::from_double(200.5), real));

    auto no_max = entry_with_limits(DataType::Double, 0, ValueSlot::from_double(0.0), ValueSlot::from_double(1.0),
                                    uir::limit_no_maximum);
    EXPECT_TRUE(within_limits(ValueSlot::from_double(1e300), no_max));
    EXPECT_FALSE(within_limits(ValueSlot::from_double(-1.0), no_max));
}

TEST(AcceptsCharacter, UsesTheSetOfTheType) {
    EXPECT_TRUE(accepts_character(DataType::Double, 0, 'E'));
    EXPECT_FALSE(accepts_character(DataType::Double, 0, 'x'));
    EXPECT_TRUE(accepts_character(DataType::Integer, 1, 'f'));
    EXPECT_FALSE(accepts_character(DataType::Integer, 2, '8'));
    EXPECT_FALSE(accepts_character(DataType::Integer, 3, '-'));
    EXPECT_TRUE(accepts_character(DataType::Integer, 4, '~'));
    EXPECT_TRUE(accepts_character(DataType::String, 0, 0xE9));
    for (DataType t : {DataType::String, DataType::Double, DataType::Integer}) {
        EXPECT_FALSE(accepts_character(t, 4, 7));
        EXPECT_FALSE(accepts_character(t, 4, 127));
    }
}

TEST(FormatText, WritesTheStatusLines) {
    const double bath[] = {120.0, 5.0};
    EXPECT_EQ(format_text("[Na]= %f[p1]mM, [K]= %f[p1]mM", bath), "[Na]= 120.0mM, [K]= 5.0mM");
    const double drugs[] = {1e-06 * 1000000.0, 0.0, 0.25};
    EXPECT_EQ(format_text("TTX= %f[p1]uM, CTX= %f[p1]uM, LINC= %f[p1]uM", drugs),
              "TTX= 1.0uM, CTX= 0.0uM, LINC= 0.2uM");
    const double pct[] = {42.0};
    EXPECT_EQ(format_text("Halt printing?  (%d%% complete)", pct), "Halt printing?  (42% complete)");
    EXPECT_EQ(format_text("%f[p2] and %f[p2]", std::span<const double>{}), "0.00 and 0.00");
}

TEST(DataTypeName, NamesEveryType) {
    EXPECT_EQ(data_type_name(DataType::Single), "Single");
    EXPECT_EQ(data_type_name(DataType::String), "String");
}

}  // namespace
}  // namespace endplate::ui
