// The UTF-8 check of the byte form against a plain decoder written from the
// table of well-formed byte sequences, on texts put together from pieces that
// land at every place of the check's 8- and 16-byte steps.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/data/variant_bytes.h"

namespace {

// One character at a time: the lead says how many followers come and the
// range of the first of them; every other follower is 0x80..0xBF.
bool wellFormed(const std::string& s) {
    size_t i = 0;
    auto in = [&](size_t k, unsigned lo, unsigned hi) {
        if (k >= s.size()) return false;
        const unsigned b = static_cast<unsigned char>(s[k]);
        return b >= lo && b <= hi;
    };
    while (i < s.size()) {
        const unsigned b = static_cast<unsigned char>(s[i]);
        size_t followers = 0;
        unsigned lo = 0x80, hi = 0xBF;
        if (b <= 0x7F) {
            followers = 0;
        } else if (b >= 0xC2 && b <= 0xDF) {
            followers = 1;
        } else if (b == 0xE0) {
            followers = 2, lo = 0xA0;
        } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
            followers = 2;
        } else if (b == 0xED) {
            followers = 2, hi = 0x9F;
        } else if (b == 0xF0) {
            followers = 3, lo = 0x90;
        } else if (b >= 0xF1 && b <= 0xF3) {
            followers = 3;
        } else if (b == 0xF4) {
            followers = 3, hi = 0x8F;
        } else {
            return false;
        }
        if (followers > 0 && !in(i + 1, lo, hi)) return false;
        for (size_t k = 2; k <= followers; ++k)
            if (!in(i + k, 0x80, 0xBF)) return false;
        i += followers + 1;
    }
    return true;
}

TEST(Utf8Test, TheCheckAgreesWithAPlainDecoderOnMixedTexts) {
    // Mostly what prices and names are made of, with now and then a longer
    // form or a byte out of place.
    const std::vector<std::string> pieces = {"а",
                                             "Ж",
                                             "я",
                                             "ё",
                                             " ",
                                             "1",
                                             "лв",
                                             "Code",
                                             ",",
                                             "é",
                                             "€",
                                             "\xED\x9F\xBF",
                                             "\xF0\x9F\x98\x80",
                                             "\xF4\x8F\xBF\xBF",
                                             "\x80",
                                             "\xBF",
                                             "\xC0\xAF",
                                             "\xC1\xBF",
                                             "\xD0",
                                             "\xE0\x80\xAF",
                                             "\xED\xA0\x80",
                                             "\xF4\x90\x80\x80",
                                             "\xF5\x80\x80\x80",
                                             "\xFF"};
    const size_t common = 10;  // the first pieces are the well-formed everyday ones
    std::mt19937 rng(20261207);
    int good = 0, bad = 0;
    for (int round = 0; round < 200000; ++round) {
        std::string s;
        const int n = static_cast<int>(rng() % 40);
        for (int k = 0; k < n; ++k) {
            const bool odd = rng() % 50 == 0;
            s += odd ? pieces[common + rng() % (pieces.size() - common)] : pieces[rng() % common];
        }
        const bool expected = wellFormed(s);
        ASSERT_EQ(pelta::isValidUtf8(s), expected) << "length " << s.size() << " round " << round;
        (expected ? good : bad)++;
    }
    // Both answers were given often enough to mean something.
    EXPECT_GT(good, 20000);
    EXPECT_GT(bad, 20000);
}

TEST(Utf8Test, ACharacterAcrossTheEndOfASixteenByteStepIsReadWhole) {
    // Fifteen ASCII bytes, then a two-byte letter whose follower is the
    // seventeenth byte; and the same with the follower missing or wrong.
    const std::string head(15, 'x');
    EXPECT_TRUE(pelta::isValidUtf8(head + "я" + std::string(16, 'y')));
    EXPECT_FALSE(pelta::isValidUtf8(head + "\xD0" + "y" + std::string(16, 'y')));
    EXPECT_FALSE(pelta::isValidUtf8(head + "\xD0\xD0" + std::string(16, 'y')));
    // A follower with no lead at the start of a step.
    EXPECT_FALSE(pelta::isValidUtf8(std::string(16, 'x') + "\x80" + std::string(16, 'y')));
    // The last bytes of a Cyrillic word read as the sixteen that end it: a
    // stray byte after whole letters, a lead without its follower.
    const std::string word = "яяяяяяяяя";
    EXPECT_TRUE(pelta::isValidUtf8(word + "x"));
    EXPECT_FALSE(pelta::isValidUtf8(word + "\x80"));
    EXPECT_FALSE(pelta::isValidUtf8(word + "\xD0"));
    EXPECT_TRUE(pelta::isValidUtf8("x" + word + "ж"));
    EXPECT_FALSE(pelta::isValidUtf8("x" + word + "\xD0\xD0"));
    // A three-byte letter inside Cyrillic words is left to the slow path.
    EXPECT_TRUE(pelta::isValidUtf8("цена 12,50 € за брой и още думи"));
}

}  // namespace
