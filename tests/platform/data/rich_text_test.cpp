// The plain text read out of rich notes: what a list, a search or a printout
// shows of a note written in the rich editor or by another program.
#include <gtest/gtest.h>

#include "platform/data/rich_text.h"

using pelta::isRichText;
using pelta::richTextToPlain;

TEST(RichText, TextThatIsNotRtfIsKeptAsItIs) {
    EXPECT_FALSE(isRichText("обикновена бележка"));
    EXPECT_EQ(richTextToPlain("обикновена бележка\r\n{\\b не е RTF}"),
              "обикновена бележка\r\n{\\b не е RTF}");
    EXPECT_EQ(richTextToPlain(""), "");
}

TEST(RichText, TablesAndHiddenGroupsShowNothingAndFormattingIsDropped) {
    const char* rtf =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator Riched20 10.0;}"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 \\b Hello\\b0  world\\par Second line\\par\n}";
    EXPECT_TRUE(isRichText(rtf));
    // "\b0 " eats one space as its delimiter, the second is text; the last
    // paragraph end and the file's own line break are not text.
    EXPECT_EQ(richTextToPlain(rtf), "Hello world\r\nSecond line");
}

TEST(RichText, CyrillicAsCodePageBytesAndAsUnicode) {
    // П р и м е р in Windows-1251.
    EXPECT_EQ(richTextToPlain("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'ec\\'e5\\'f0}"),
              "Пример");
    // Without a code page named, bytes are read as Windows-1251, written
    // out or put in as they are.
    EXPECT_EQ(richTextToPlain("{\\rtf1 \\'c1}"), "Б");
    EXPECT_EQ(richTextToPlain("{\\rtf1 \xCF\xF0}"), "Пр");
    // Б (1041) and ъ (1098), each followed by the one character that stands
    // in for it in older readers.
    EXPECT_EQ(richTextToPlain("{\\rtf1\\u1041?\\u1098?}"), "Бъ");
    // Two stand-ins after each "\u", given as bytes.
    EXPECT_EQ(richTextToPlain("{\\rtf1\\uc2\\u1041\\'c1\\'c1x}"), "Бx");
    // A character beyond U+FFFF as two negative halves: U+1F600.
    EXPECT_EQ(richTextToPlain("{\\rtf1\\u-10179?\\u-8704?}"), "\xF0\x9F\x98\x80");
    // Another code page: é is E9 in Windows-1252.
    EXPECT_EQ(richTextToPlain("{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}"), "café");
}

TEST(RichText, EscapesTabsLineBreaksAndSpecialCharacters) {
    EXPECT_EQ(richTextToPlain("{\\rtf1 a\\\\b \\{x\\}}"), "a\\b {x}");
    EXPECT_EQ(richTextToPlain("{\\rtf1 Код\\tab Име\\line ред}"), "Код\tИме\r\nред");
    EXPECT_EQ(richTextToPlain("{\\rtf1 1\\~000 \\endash  2\\-3}"),
              "1\xC2\xA0"
              "000 \xE2\x80\x93 23");
}

TEST(RichText, DamagedDocumentsGiveWhatCouldBeRead) {
    EXPECT_EQ(richTextToPlain("{\\rtf1 без край"), "без край");
    EXPECT_EQ(richTextToPlain("{\\rtf1 a\\"), "a");
    EXPECT_EQ(richTextToPlain("{\\rtf1 a\\'4"), "a");
    EXPECT_EQ(richTextToPlain("{\\rtf1 a}}} след края"), "a");
    // Binary data is skipped by its length, braces in it included.
    EXPECT_EQ(richTextToPlain("{\\rtf1 a\\bin2 {}b}"), "ab");
    EXPECT_EQ(richTextToPlain("{\\rtf1 a\\bin999 xyz}"), "a");
    // A lone second half of a pair is no character.
    EXPECT_EQ(richTextToPlain("{\\rtf1 \\u-8704?}"), "\xEF\xBF\xBD");
}
