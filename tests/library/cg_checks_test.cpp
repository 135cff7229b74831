// The identification number checks: personal and company numbers with their
// check digits, and the number as typed (the leading-space opt-out, nines,
// trimming).
#include <gtest/gtest.h>

#include <string>

#include "library/frame/mdFilter.h"
#include "library/partners/mdCgChecks.h"

using namespace PeltaNom15;

namespace {

constexpr const char* kLength = "Невалидна дължина";
constexpr const char* kDigits = "Съдържанието не е само цифри";
constexpr const char* kCheck = "Невалидна контролна цифра";

}  // namespace

TEST(CgChecks, PersonalNumberCheckDigit) {
    // 7,5,0,1,0,1,0,0,1 weighted 2,4,8,5,10,9,7,3,6: 14+20+5+9+6 = 54,
    // remainder 10, so 0.
    EXPECT_EQ(CheckPersonalNumber("7501010010"), "");
    EXPECT_EQ(CheckPersonalNumber("7501010011"), kCheck);
    // 7,5,0,3,1,5,1,2,3: 14+20+0+15+10+45+7+6+18 = 135, remainder 3.
    EXPECT_EQ(CheckPersonalNumber("7503151233"), "");
    EXPECT_EQ(CheckPersonalNumber("7503151234"), kCheck);
    // 8,5,0,6,1,2,0,5,0: 16+20+0+30+10+18+0+15+0 = 109, remainder 10, so 0.
    EXPECT_EQ(CheckPersonalNumber("8506120500"), "");
    EXPECT_EQ(CheckPersonalNumber("8506120501"), kCheck);
    // Every weight counts: 1,1,1,1,1,1,1,1,1 sums to 54 as well (remainder 10).
    EXPECT_EQ(CheckPersonalNumber("1111111110"), "");
    EXPECT_EQ(CheckPersonalNumber("75010100a0"), kDigits);
    EXPECT_EQ(CheckPersonalNumber("750101001"), kLength);
}

TEST(CgChecks, CompanyNumberCheckDigits) {
    // 8 digits with a first sum (weights 1 to 8) below 10 modulo 11: that
    // remainder. 1,2,...,8: 1+4+9+16+25+36+49+64 = 204, remainder 6.
    EXPECT_EQ(CheckCompanyNumber("123456786"), "");
    EXPECT_EQ(CheckCompanyNumber("123456789"), kCheck);
    // 2,0,4,0,6,0,8,0: 2+12+30+56 = 100, remainder 1.
    EXPECT_EQ(CheckCompanyNumber("204060801"), "");
    // 1,3,5,7,9,2,4,6: 1+6+15+28+45+12+28+48 = 183, remainder 7.
    EXPECT_EQ(CheckCompanyNumber("135792467"), "");
    EXPECT_EQ(CheckCompanyNumber("135792466"), kCheck);
    // A first sum of 10 falls back to the second (weights 3 to 10).
    // 5,1,0,0,0,0,2,0: first 5+2+14 = 21 (10); second 15+4+18 = 37, remainder 4.
    EXPECT_EQ(CheckCompanyNumber("510000204"), "");
    EXPECT_EQ(CheckCompanyNumber("510000200"), kCheck);
    // 9,0,0,1,0,0,0,1: first 9+4+8 = 21 (10); second 27+6+10 = 43, remainder
    // 10 again, which asks for 0.
    EXPECT_EQ(CheckCompanyNumber("900100010"), "");
    EXPECT_EQ(CheckCompanyNumber("900100011"), kCheck);
    // 0,1,0,0,0,0,0,1: first 2+8 = 10; second 4+10 = 14, remainder 3.
    EXPECT_EQ(CheckCompanyNumber("010000013"), "");
    EXPECT_EQ(CheckCompanyNumber("010000014"), kCheck);

    // Thirteen digits: digits 9 to 12 checked again, weights 2,7,3,5 and
    // then 4,9,5,7. 6,1,2,3: 12+7+6+15 = 40, remainder 7.
    EXPECT_EQ(CheckCompanyNumber("1234567861237"), "");
    EXPECT_EQ(CheckCompanyNumber("1234567861236"), kCheck);
    EXPECT_EQ(CheckCompanyNumber("1234567891237"), kCheck) << "a wrong ninth digit";
    // 6,1,4,9: 12+7+12+45 = 76 (10); second 24+9+20+63 = 116, remainder 6.
    EXPECT_EQ(CheckCompanyNumber("1234567861496"), "");
    EXPECT_EQ(CheckCompanyNumber("1234567861490"), kCheck);
    // 1,5,1,1 after "20406080": 2+35+3+5 = 45, remainder 1.
    EXPECT_EQ(CheckCompanyNumber("2040608015111"), "");
    EXPECT_EQ(CheckCompanyNumber("2040608015112"), kCheck);
    // 7,2,3,9: 14+14+9+45 = 82, remainder 5; 7,3,3,9: 14+21+9+45 = 89, remainder 1.
    EXPECT_EQ(CheckCompanyNumber("1357924672395"), "");
    EXPECT_EQ(CheckCompanyNumber("1357924673391"), "");
    EXPECT_EQ(CheckCompanyNumber("12345678"), kLength);
    EXPECT_EQ(CheckCompanyNumber("12345678901"), kLength);
    EXPECT_EQ(CheckCompanyNumber("12345678X"), kDigits);
}

TEST(CgChecks, TheNumberAsTyped) {
    EXPECT_EQ(CheckIdentNumber(""), "");
    EXPECT_EQ(CheckIdentNumber("   "), "");
    EXPECT_EQ(CheckIdentNumber(" 123"), "") << "a leading space turns the check off";
    EXPECT_EQ(CheckIdentNumber("999999999"), "") << "nines only";
    EXPECT_EQ(CheckIdentNumber("9999999999999"), "");
    EXPECT_EQ(CheckIdentNumber("123 "), kLength) << "trailing spaces do not";
    EXPECT_EQ(CheckIdentNumber("123456786  "), "") << "the trimmed number is checked";
    EXPECT_EQ(CheckIdentNumber("\t123456786"), "") << "a tab is no opt-out, only trimmed";
    EXPECT_EQ(CheckIdentNumber("1234567861496"), "") << "thirteen digits";
    EXPECT_EQ(CheckIdentNumber("7501010010"), "") << "ten characters: a personal number";
    EXPECT_EQ(CheckIdentNumber("750101001a"), kDigits);
    EXPECT_EQ(CheckIdentNumber("75010100100"), kLength) << "eleven digits";
    EXPECT_EQ(CheckIdentNumber("123456787"), kCheck);
}

TEST(FilterText, TypedTextIsQuotedAndItsWildcardsLiteral) {
    EXPECT_EQ(FilterLike("Name", "a*"), "[Name] LIKE '*a[*]*'");
    EXPECT_EQ(FilterLike("Code", "a", false), "[Code] LIKE 'a*'");
    EXPECT_EQ(FilterEquals("Code", "'"), "[Code] = ''''");
    EXPECT_EQ(CharCount("яx"), 2u);
}
