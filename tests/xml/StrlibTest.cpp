/*
 * Checks the string helpers used by the XML kit: trimming, ASCII case folding and comparison,
 * prefix and suffix tests, splitting, and conversion between text and numbers in both directions.
 * Each test walks a table of cases under SCOPED_TRACE, so a failure names the input that caused
 * it. Integers and floats each come in three forms that must agree. CheckConversion therefore
 * drives all three from one case list, through a TConversion table of function pointers. The last
 * test switches the process locale to one that uses a decimal comma and expects every conversion
 * to keep using a decimal point.
 */
#include <gtest/gtest.h>

#include "common/Errors.h"
#include "xml/Strlib.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace {

// Each row gives one input with the expected results of Trim, TrimLeft and TrimRight. Only space,
// tab, CR and LF count as whitespace, so the rows made of other control bytes, NUL or a byte above
// 127 come back unchanged from all three functions.
TEST(StrlibTest, TrimRemovesOnlyXmlWhitespace) {
    struct Case {
        std::string in, both, left, right;
    };
    // The NUL row is built from a literal with an explicit length of 3. A plain literal would stop
    // at the first NUL, and the row would then test the empty string instead.
    const Case cases[] = {
        {"", "", "", ""},
        {" \t\r\n", "", "", ""},
        {"\t a b \n", "a b", "a b \n", "\t a b"},
        // Vertical tab, form feed and NUL are not XML whitespace.
        {"\va\f", "\va\f", "\va\f", "\va\f"},
        {std::string("\0x\0", 3), std::string("\0x\0", 3), std::string("\0x\0", 3),
         std::string("\0x\0", 3)},
        {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Trim(c.in), c.both);
        EXPECT_EQ(TrimLeft(c.in), c.left);
        EXPECT_EQ(TrimRight(c.in), c.right);
    }
}

// The punctuation next to the letters in ASCII marks the boundaries: '@' comes just before 'A',
// '[' just after 'Z', '`' just before 'a' and '{' just after 'z'. A letter range that was off by
// one would fold one of them.
TEST(StrlibTest, CaseFoldingTouchesAsciiLettersOnly) {
    EXPECT_EQ(LowerCase("World1.XML"), "world1.xml");
    EXPECT_EQ(UpperCase("world1.xml"), "WORLD1.XML");
    // Bytes above 127 (Latin-1 letters) are not folded: the kit's text has no encoding.
    EXPECT_EQ(LowerCase("\xC4\xD6@[`{"), "\xC4\xD6@[`{");
    EXPECT_EQ(UpperCase("\xE4\xF6@[`{"), "\xE4\xF6@[`{");
}

// A shorter text that is a prefix of the other sorts first, as in "ab" against "ABC", which gives
// -1.
TEST(StrlibTest, CaseInsensitiveComparison) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // The '[' row shows that letters are folded to lower case before bytes are compared. '[' is
    // 91, which is below 'a' (97) but above 'A' (65), so folding to upper case would give the
    // opposite sign. The last row needs unsigned bytes: 'z' is 122 and 0x80 is 128, whereas a
    // signed char would read 0x80 as -128.
    const Case cases[] = {
        {"Textures", "TEXTURES", 0},
        {"", "", 0},
        {"a", "B", -1},
        {"B", "a", 1},
        {"abc", "ab", 1},
        {"ab", "ABC", -1},
        {"[", "a", -1}, // '[' sorts after 'A'
        {"\xE4", "\xC4", 1},
        {"z", "\x80", -1}, // bytes compare unsigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        int r = CompareText(c.a, c.b);
        // (r > 0) - (r < 0) turns any magnitude into -1, 0 or 1, so CompareText only has to return
        // the right sign. SameText must agree with CompareText returning zero.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        EXPECT_EQ(SameText(c.a, c.b), c.sign == 0);
    }
}

// The affix comes first and the text second. A text shorter than the affix, such as "txt" against
// ".txt", never matches. An empty prefix matches any text.
TEST(StrlibTest, PrefixAndSuffixIgnoreCase) {
    EXPECT_TRUE(EndsText(".txt", "tree.TXT"));
    EXPECT_TRUE(EndsText(".bmp", ".BMP"));
    EXPECT_FALSE(EndsText(".txt", "txt"));
    EXPECT_FALSE(EndsText(".tga", "a.tg"));
    EXPECT_TRUE(StartsText("world", "World3.xml"));
    EXPECT_FALSE(StartsText("world", "worl"));
    EXPECT_TRUE(StartsText("", "x"));
}

// A text with n separators splits into n + 1 parts, even when some parts are empty: "/a//" has
// three separators and gives four parts. An empty text gives one empty part.
TEST(StrlibTest, SplitStringKeepsEmptyParts) {
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitString("player/position/x", '/'), (V{"player", "position", "x"}));
    EXPECT_EQ(SplitString("", '/'), (V{""}));
    EXPECT_EQ(SplitString("/a//", '/'), (V{"", "a", "", ""}));
}

// One conversion case; value is only looked at when ok is true.
template <typename T> struct TConversionCase {
    const char* text;
    bool ok;
    T value;
};

// gtest calls this to show a parameter in failure output, so each case is printed as its quoted
// input text only.
template <typename T> void PrintTo(const TConversionCase<T>& c, std::ostream* os) {
    *os << testing::PrintToString(c.text);
}

// The three forms of one conversion: the test, the raising one and the one with a default.
template <typename T> struct TConversion {
    // Returns whether the text converted; on failure the out value must be left as it was.
    bool (*Try)(std::string_view, T&);
    // Throws EConvertError on text that does not convert.
    T (*Raising)(std::string_view);
    // Returns the given fallback on text that does not convert.
    T (*WithDefault)(std::string_view, T);
    // The type word that the error message is expected to contain.
    const char* What;
};

template <typename T> void CheckConversion(const TConversionCase<T>& c, const TConversion<T>& f) {
    // The sentinel and the fallback are distinct numbers. A Try that wrote to its out value on
    // failure would change the sentinel, and a default form that ignored its fallback would not
    // return 77, so either slip shows up in the checks below.
    const T untouched = T(-12345);
    const T fallback = T(77);
    T value = untouched;
    EXPECT_EQ(f.Try(c.text, value), c.ok);
    EXPECT_EQ(f.WithDefault(c.text, fallback), c.ok ? c.value : fallback);
    if (c.ok) {
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(f.Raising(c.text), c.value);
        return;
    }
    EXPECT_EQ(value, untouched) << "a failed conversion must not store a value";
    // The raising form must throw EConvertError. No throw at all reaches ADD_FAILURE, and any
    // other exception type escapes this catch and fails the test.
    try {
        f.Raising(c.text);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        // For example, "abc" as an integer must give the message 'abc' is not a valid integer
        // value.
        EXPECT_EQ(e.what(), "'" + std::string(c.text) + "' is not a valid " + f.What + " value");
    }
}

using IntCase = TConversionCase<int32_t>;
class StrToIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(StrToIntTest, ConvertsOrRaises) {
    CheckConversion<int32_t>(GetParam(), {TryStrToInt, StrToInt, StrToIntDef, "integer"});
}

// Leading spaces are accepted, but a leading tab or a trailing space is not. Hex takes a $, x, X,
// 0x or 0X prefix after an optional sign, so "-$41" is -65 while "$-41" fails. The range is
// 32-bit: "-$80000000" reaches the minimum, but "$80000000" and "$FFFFFFFF" are positive and too
// large.
INSTANTIATE_TEST_SUITE_P(
    Forms, StrToIntTest,
    testing::Values(IntCase{"0", true, 0}, IntCase{"42", true, 42}, IntCase{"-7", true, -7},
                    IntCase{"+7", true, 7}, IntCase{"   12", true, 12}, IntCase{"007", true, 7},
                    IntCase{"$41", true, 65}, IntCase{"x41", true, 65}, IntCase{"X41", true, 65},
                    IntCase{"0x41", true, 65}, IntCase{"0XfF", true, 255},
                    IntCase{"-$41", true, -65}, IntCase{" -x7fffffff", true, -2147483647},
                    IntCase{"2147483647", true, 2147483647},
                    IntCase{"-2147483648", true, std::numeric_limits<int32_t>::min()},
                    IntCase{"-$80000000", true, std::numeric_limits<int32_t>::min()},
                    IntCase{"0000000000000000000000000001", true, 1},
                    // Failures: nothing, garbage, range, misplaced signs and prefixes.
                    IntCase{"", false, 0}, IntCase{"   ", false, 0}, IntCase{"-", false, 0},
                    IntCase{"$", false, 0}, IntCase{"0x", false, 0}, IntCase{"abc", false, 0},
                    IntCase{"12 ", false, 0}, IntCase{"1.0", false, 0}, IntCase{"1e3", false, 0},
                    IntCase{"\t12", false, 0}, IntCase{"2147483648", false, 0},
                    IntCase{"-2147483649", false, 0}, IntCase{"$80000000", false, 0},
                    IntCase{"$FFFFFFFF", false, 0}, IntCase{"99999999999999999999", false, 0},
                    IntCase{"$-41", false, 0}, IntCase{"--1", false, 0}, IntCase{"- 1", false, 0},
                    IntCase{"0x0x1", false, 0}, IntCase{"$41g", false, 0}));

using FloatCase = TConversionCase<double>;
class StrToFloatTest : public testing::TestWithParam<FloatCase> {};

TEST_P(StrToFloatTest, ConvertsOrRaises) {
    CheckConversion<double>(GetParam(),
                            {TryStrToFloat, StrToFloat, StrToFloatDef, "floating point"});
}

// Unlike integers, floats accept whitespace on both sides, as in " 1.5\r\n". A result that
// underflows becomes 0, and one that overflows fails. For example, 0.00001e312 is 1e307 and in
// range, 1000e306 is 1e309 and above the double maximum, and 100000e-330 is 1e-325 and reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Forms, StrToFloatTest,
    testing::Values(
        FloatCase{"0.0", true, 0.0}, FloatCase{"-3", true, -3.0}, FloatCase{"2.5", true, 2.5},
        FloatCase{"+2.5", true, 2.5}, FloatCase{"1.70000004768372", true, 1.70000004768372},
        FloatCase{"1e-3", true, 0.001}, FloatCase{"1E20", true, 1e20},
        FloatCase{"-4.2E-5", true, -4.2e-5}, FloatCase{"2.5e+2", true, 250.0},
        FloatCase{".5", true, 0.5}, FloatCase{"5.", true, 5.0}, FloatCase{" 1.5\r\n", true, 1.5},
        FloatCase{"1e-400", true, 0.0}, FloatCase{"0e999999999999", true, 0.0},
        // Range is judged on the whole value, not on the exponent alone.
        FloatCase{"100000e-330", true, 0.0}, FloatCase{"0.00001e312", true, 1e307},
        FloatCase{"1000e306", false, 0},
        // Failures: a comma is no separator here, whatever the locale.
        FloatCase{"", false, 0}, FloatCase{" ", false, 0}, FloatCase{"1,5", false, 0},
        FloatCase{"abc", false, 0}, FloatCase{"1.5x", false, 0}, FloatCase{"nan", false, 0},
        FloatCase{"NAN", false, 0}, FloatCase{"inf", false, 0}, FloatCase{"-INF", false, 0},
        FloatCase{"infinity", false, 0}, FloatCase{"0x1p3", false, 0}, FloatCase{".", false, 0},
        FloatCase{"-", false, 0}, FloatCase{"e5", false, 0}, FloatCase{"1e", false, 0},
        FloatCase{"1e+", false, 0}, FloatCase{"1..2", false, 0}, FloatCase{"--1", false, 0},
        FloatCase{"1 2", false, 0}, FloatCase{"1e400", false, 0}, FloatCase{"$10", false, 0}));

// The output has at most 15 significant digits, with a capital E, no plus sign and no leading
// zeros in the exponent. Negative zero prints as "0". 999999999999999.9 rounds to 16 digits before
// the point, so it switches to "1E15". Leading zeros after the point are not significant, which is
// why 0.000442615029219009 keeps 15 digits in fixed form.
TEST(StrlibTest, FloatToStrWritesGeneralFormatWithFifteenDigits) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        // A camera height kept as a 32-bit float keeps its binary noise.
        {static_cast<double>(1.7f), "1.70000004768372"},
        {2.5, "2.5"},
        {-3.0, "-3"},
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {0.1, "0.1"},
        {-0.5, "-0.5"},
        {100.0, "100"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {1234567890.123456789, "1234567890.12346"},
        // Fixed notation while there are at most 15 digits before the point.
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {1234567890123456.123, "1.23456789012346E15"},
        {999999999999999.9, "1E15"},
        {1e20, "1E20"},
        {-1.5e20, "-1.5E20"},
        {1e100, "1E100"},
        // ... and from 0.0001 on; smaller values use the exponent.
        {0.0001, "0.0001"},
        {0.000442615029219009, "0.000442615029219009"},
        {0.0000442615029219009, "4.42615029219009E-5"},
        {0.00001, "1E-5"},
        {-2.5e-300, "-2.5E-300"},
        {5e-324, "4.94065645841247E-324"},
        // Halves at the sixteenth digit go away from zero.
        {123456789012344.5, "123456789012345"},
        {-123456789012344.5, "-123456789012345"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStr(c.value), c.text);
    }
}

// Fifteen significant digits lose at most half a unit in the fifteenth place, which is below 1e-14
// of the value. The tolerance therefore scales with |v|.
TEST(StrlibTest, FloatTextReadsBackToTheValueWithinFifteenDigits) {
    for (double v : {1.7, -0.001, 3.14159265358979, 6.02214076e23, 1e-10, 123456.789}) {
        SCOPED_TRACE(v);
        double back = StrToFloat(FloatToStr(v));
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
    }
}

// Puts the process locale back however the test ends.
struct TLocaleRestorer {
    // Copied into a std::string because the pointer setlocale returns may be overwritten by the
    // next setlocale call.
    std::string Saved = std::setlocale(LC_ALL, nullptr);
    ~TLocaleRestorer() { std::setlocale(LC_ALL, Saved.c_str()); }
};

// A process whose locale uses a decimal comma must still read and write "1.5".
TEST(StrlibTest, ConversionsIgnoreTheLocale) {
    // The restorer is declared before any setlocale call, so its destructor still runs when
    // GTEST_SKIP or a failed ASSERT returns early.
    TLocaleRestorer restorer;
    const char* found = nullptr;
    // Locale names are spelled differently from system to system, so several spellings are tried
    // and the first one that is installed is used.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_ALL, name)) {
            found = name;
            break;
        }
    }
    if (!found) GTEST_SKIP() << "no German or French locale installed";
    // If the chosen locale did not really use a comma, the checks below would prove nothing about
    // locale independence.
    ASSERT_EQ(std::localeconv()->decimal_point, std::string(",")) << found;

    EXPECT_EQ(StrToFloat("1.5"), 1.5);
    double v = 0;
    EXPECT_FALSE(TryStrToFloat("1,5", v));
    EXPECT_EQ(FloatToStr(2.5), "2.5");
    EXPECT_EQ(FloatToStr(static_cast<double>(1.7f)), "1.70000004768372");
    EXPECT_EQ(FloatToStr(-4.2e-5), "-4.2E-5");
    EXPECT_EQ(StrToInt("-12"), -12);
}

} // namespace
