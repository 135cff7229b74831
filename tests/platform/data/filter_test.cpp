// Filter criteria: the grammar, each operator on each kind of field, case
// folding of text, LIKE patterns and malformed criteria.
#include <gtest/gtest.h>

#include "platform/automation/error.h"
#include "platform/data/criteria.h"
#include "platform/data/recordset.h"

using namespace pelta;

namespace {

// The values for one row of data(). Price is kept as text so that it parses to an exact Decimal.
struct Row {
    int32_t id;
    const char* name;
    const char* price;  // nullptr: Null
    int32_t qty;
    bool active;
    Date date;
    const char* guid;
    const char* note;  // nullptr: Null
};

// Builds an open recordset with one field of each kind the filter compares, including a bracketed
// name with a space, and fills it with five rows through addNew, setValue and update.
Ref<Recordset> data() {
    auto rs = makeRef<Recordset>();
    rs->appendField("ID", FieldType::Long);
    rs->appendField("Name", FieldType::Text, 40);
    rs->appendDecimalField("Price", 19, 4);
    rs->appendField("Qty", FieldType::Double);
    rs->appendField("IsActive", FieldType::Boolean);
    rs->appendField("CD", FieldType::Date);
    rs->appendField("Key", FieldType::Guid);
    rs->appendField("Note", FieldType::LongText);
    rs->appendField("Sum", FieldType::Currency);
    rs->appendField("Item Name", FieldType::Text, 40);
    rs->open();
    const Row rows[] = {
        {1, "Иван Петров", "10.5", 3, true, makeDate(2024, 1, 31),
         "{00000000-0000-0000-0000-000000000001}", "O'Brien"},
        {2, "иван", "2", 0, false, makeDate(2024, 2, 1, 12),
         "{00000000-0000-0000-0000-000000000002}", nullptr},
        {3, "IVAN", nullptr, -1, true, makeDate(2023, 12, 31),
         "{00000000-0000-0000-0000-000000000003}", "note"},
        {4, "Mария", "10.50", 7, true, makeDate(2024, 1, 31, 8),
         "{00000000-0000-0000-0000-000000000004}", "*star*"},
        {5, "abc-xyz", "100", 2, false, makeDate(2024, 3, 1),
         "{00000000-0000-0000-0000-000000000005}", "50%"},
    };
    for (const Row& r : rows) {
        rs->addNew();
        rs->setValue("ID", r.id);
        rs->setValue("Name", r.name);
        // Parsing "10.5" and "10.50" gives two decimals of equal value but different scale. The
        // price tests rely on this.
        rs->setValue("Price", r.price ? Variant(*Decimal::parse(r.price)) : Variant::null());
        rs->setValue("Qty", r.qty);
        rs->setValue("IsActive", r.active);
        rs->setValue("CD", r.date);
        rs->setValue("Key", r.guid);
        rs->setValue("Note", r.note ? Variant(r.note) : Variant::null());
        // For example, id 2 gives 20002, read as 2.0002. The Sum tests use these values.
        rs->setValue("Sum", Variant(Currency{r.id * 10001}));  // 1.0001 * id
        // Gives "Item 1" to "Item 5" for the test of a field name in brackets.
        rs->setValue("Item Name", std::string("Item ") + std::to_string(r.id));
        rs->update();
    }
    return rs;
}

// setFilter puts the cursor on the first visible row, so the loop reads every match in order. The
// filter stays set, and the next call replaces it.
std::vector<int32_t> matching(Recordset& rs, std::string_view criteria) {
    rs.setFilter(criteria);
    std::vector<int32_t> out;
    for (; !rs.eof(); rs.moveNext())
        out.push_back(rs.value("ID").toLong());
    return out;
}

using Ids = std::vector<int32_t>;

}  // namespace

TEST(Filter, ComparisonOperatorsOnNumbers) {
    auto rs = data();
    EXPECT_EQ(matching(*rs, "ID = 2"), Ids({2}));
    EXPECT_EQ(matching(*rs, "ID <> 2"), Ids({1, 3, 4, 5}));
    EXPECT_EQ(matching(*rs, "ID < 2"), Ids({1}));
    EXPECT_EQ(matching(*rs, "ID > 4"), Ids({5}));
    EXPECT_EQ(matching(*rs, "ID <= 2"), Ids({1, 2}));
    EXPECT_EQ(matching(*rs, "ID >= 4"), Ids({4, 5}));
    EXPECT_EQ(matching(*rs, "Qty < 0"), Ids({3}));
    EXPECT_EQ(matching(*rs, "Qty >= 2.5"), Ids({1, 4}));
    // A quoted '3' compared with a Long field is taken as the number 3.
    EXPECT_EQ(matching(*rs, "ID = '3'"), Ids({3}));
    // The comparison is strict, so row 3, whose Qty is exactly -1, is left out.
    EXPECT_EQ(matching(*rs, "Qty > -1e0"), Ids({1, 2, 4, 5}));
}

TEST(Filter, DecimalCurrencyBooleanDateGuid) {
    auto rs = data();
    EXPECT_EQ(matching(*rs, "Price = 10.5"), Ids({1, 4}));  // 10.50 equals 10.5
    // Rows 1 and 4 (10.5 and 10.50) and row 5 (100) are above it. Row 2 (2) is below, and row 3 is
    // Null.
    EXPECT_EQ(matching(*rs, "Price > 10.49999"), Ids({1, 4, 5}));
    EXPECT_EQ(matching(*rs, "Price < 3"), Ids({2}));  // Null never compares
    EXPECT_EQ(matching(*rs, "Sum = 2.0002"), Ids({2}));
    // Row 1's 1.0001 falls below the bound, and row 2's 2.0002 is just above it.
    EXPECT_EQ(matching(*rs, "Sum > 2.00015"), Ids({2, 3, 4, 5}));
    EXPECT_EQ(matching(*rs, "Sum < 2.00025"), Ids({1, 2}));
    EXPECT_EQ(matching(*rs, "Sum <= -1.00005"), Ids({}));
    // Twenty digits is more than any 64-bit integer holds, yet the literal still compares without
    // an error.
    EXPECT_EQ(matching(*rs, "Sum < 99999999999999999999"), Ids({1, 2, 3, 4, 5}));
    EXPECT_EQ(matching(*rs, "IsActive = True"), Ids({1, 3, 4}));
    EXPECT_EQ(matching(*rs, "IsActive = false"), Ids({2, 5}));
    // Any nonzero value compares as True, so <> 0 picks the active rows.
    EXPECT_EQ(matching(*rs, "IsActive <> 0"), Ids({1, 3, 4}));
    // Only row 1 is at midnight on that day. Row 4, at 08:00 on the same day, does not equal a
    // date with no time.
    EXPECT_EQ(matching(*rs, "CD = #2024-01-31#"), Ids({1}));
    // The month/day/year form bounds the whole day, so row 4's 08:00 is inside.
    EXPECT_EQ(matching(*rs, "CD >= #1/31/2024# AND CD < #2/1/2024#"), Ids({1, 4}));
    // A quoted day.month.year time: row 4 at 08:00 is later, while row 1 at midnight is not.
    EXPECT_EQ(matching(*rs, "CD > '31.01.2024 07:59'"), Ids({2, 4, 5}));
    // 12:00 PM is noon, the hour stored in row 2.
    EXPECT_EQ(matching(*rs, "CD = #2/1/2024 12:00 PM#"), Ids({2}));
    EXPECT_EQ(matching(*rs, "Key = {00000000-0000-0000-0000-000000000003}"), Ids({3}));
    // A GUID matches with or without quotes around the braces.
    EXPECT_EQ(matching(*rs, "Key = '{00000000-0000-0000-0000-000000000004}'"), Ids({4}));
}

TEST(Filter, TextIgnoresCaseIncludingCyrillic) {
    auto rs = data();
    // Folded equality still compares the whole text. Row 1 has a surname after it and row 3 is in
    // Latin letters, so only row 2 matches.
    EXPECT_EQ(matching(*rs, "Name = 'ИВАН'"), Ids({2}));
    EXPECT_EQ(matching(*rs, "Name = 'ivan'"), Ids({3}));
    EXPECT_EQ(matching(*rs, "Name LIKE 'иВаН*'"), Ids({1, 2}));
    EXPECT_EQ(matching(*rs, "Name LIKE '*ПЕТРОВ'"), Ids({1}));
    // % works as a wildcard like *. "ари" lies inside row 4's name.
    EXPECT_EQ(matching(*rs, "Name LIKE '%ари%'"), Ids({4}));
    EXPECT_EQ(matching(*rs, "Name LIKE '*B*'"), Ids({5}));
    EXPECT_EQ(matching(*rs, "Name LIKE 'ABC*'"), Ids({5}));
    EXPECT_EQ(matching(*rs, "Name LIKE '*XYZ'"), Ids({5}));
    EXPECT_EQ(matching(*rs, "Name LIKE 'abc-xyz'"), Ids({5}));
    // A lone * matches every row, whatever the name.
    EXPECT_EQ(matching(*rs, "Name LIKE '*'"), Ids({1, 2, 3, 4, 5}));
    EXPECT_EQ(matching(*rs, "Name LIKE 'm*'"), Ids({4}));  // Latin M then Cyrillic
    // After folding, "иван" and "иван петров" sort above "и" because they are longer. The Latin
    // names in rows 3 to 5 sort below Cyrillic.
    EXPECT_EQ(matching(*rs, "Name > 'и'"), Ids({1, 2}));
    // "IVAN" and "Mария" start above B, so only "abc-xyz" remains.
    EXPECT_EQ(matching(*rs, "Name < 'B'"), Ids({5}));
    EXPECT_EQ(matching(*rs, "Name <> 'иван'"), Ids({1, 3, 4, 5}));
    // Brackets allow a field name with a space. The value is compared case-folded.
    EXPECT_EQ(matching(*rs, "[Item Name] = 'ITEM 3'"), Ids({3}));
}

TEST(Filter, CharactersThatFoldToAscii) {
    auto rs = makeRef<Recordset>();
    rs->appendField("ID", FieldType::Long);
    rs->appendField("T", FieldType::Text);
    rs->open();
    // U+212A KELVIN SIGN folds to 'k'; U+017F LONG S folds to 's'.
    const char* texts[] = {"\u212Aey", "ke\u017F", "KEY", "kex", "\u017F"};
    int32_t id = 0;
    for (const char* t : texts) {
        rs->addNew();
        rs->setValue("ID", ++id);
        rs->setValue("T", t);
    }
    rs->update();
    // Row 1 begins with a Kelvin sign that folds to k. Row 2 ends in long s, which folds to s, so
    // it is not "key".
    EXPECT_EQ(matching(*rs, "T = 'key'"), Ids({1, 3}));
    // Row 5 is a lone long s, which folds to s rather than k.
    EXPECT_EQ(matching(*rs, "T LIKE 'k*'"), Ids({1, 2, 3, 4}));
    EXPECT_EQ(matching(*rs, "T LIKE '*s'"), Ids({2, 5}));
    EXPECT_EQ(matching(*rs, "T LIKE '*es*'"), Ids({2}));
    // The single long s equals S once both are folded.
    EXPECT_EQ(matching(*rs, "T = 'S'"), Ids({5}));
}

TEST(Filter, CyrillicPatternsOverEveryKindOfText) {
    auto rs = makeRef<Recordset>();
    rs->appendField("ID", FieldType::Long);
    rs->appendField("T", FieldType::Text);
    rs->appendField("Code", FieldType::Text);  // ASCII but for one short row
    rs->open();
    const char* texts[] = {
        "КАФЕ ЕКСТРА 99",       // 1 capitals А..П and Р..Я
        "Кафе екстра 991 бр.",  // 2 mixed, the pattern inside
        "кафе-екстра 99",       // 3 another separator: no match
        "\u0403\u0400Ж",        // 4 Ѓ Ѐ (U+0400..U+040F) fold to ѓ ѐ
        "\u0453\u0450ж",        // 5 the small forms themselves
        "\u1C80ода",            // 6 a rounded ve (three bytes) folds to в
        "Café кафе екстра 99",  // 7 Latin é beside Cyrillic
        "\u0460",               // 8 omega (U+0460) folds to U+0461
        "кафе екстра 9",        // 9 one digit short
        "ABC 99",               // 10 ASCII only
        "\xD0",                 // 11 a lead byte alone
        "ЯЮЩ",                  // 12 the last capitals Р..Я
    };
    int32_t id = 0;
    for (const char* t : texts) {
        rs->addNew();
        rs->setValue("ID", ++id);
        rs->setValue("T", Variant(std::string(t)));
        // Code holds "A1" to "A12", except row 10, which holds the Cyrillic Я.
        rs->setValue("Code", id == 10 ? Variant("Я") : Variant("A" + std::to_string(id)));
    }
    rs->update();
    // Row 3 has a hyphen where the pattern has a space, and row 9 has one 9 too few.
    EXPECT_EQ(matching(*rs, "T LIKE '*кафе екстра 99*'"), Ids({1, 2, 7}));
    // Each side of the OR matches row 10 on its own field.
    EXPECT_EQ(matching(*rs, "Code LIKE '*я*' OR T LIKE 'abc*'"), Ids({10}));
    EXPECT_EQ(matching(*rs, "Code = 'я'"), Ids({10}));
    EXPECT_EQ(matching(*rs, "Code LIKE '*а*'"), Ids({}));  // a Cyrillic а, not Latin
    // A Latin a: the codes A1, A11 and A12 start with "a1".
    EXPECT_EQ(matching(*rs, "Code LIKE 'a1*'"), Ids({1, 11, 12}));
    EXPECT_EQ(matching(*rs, "T LIKE '*КаФе ЕкСтРа 99*'"), Ids({1, 2, 7}));
    // Row 7 begins with the Latin "Café", so it fails a pattern anchored at the start.
    EXPECT_EQ(matching(*rs, "T LIKE 'кафе*'"), Ids({1, 2, 3, 9}));
    // Row 2 ends in "бр." and row 9 in a single 9, so neither has the suffix.
    EXPECT_EQ(matching(*rs, "T LIKE '*а 99'"), Ids({1, 3, 7}));
    // Row 4's capitals fold to the small forms stored in row 5.
    EXPECT_EQ(matching(*rs, "T = '\u0453\u0450ж'"), Ids({4, 5}));
    EXPECT_EQ(matching(*rs, "T LIKE '*\u0403\u0400*'"), Ids({4, 5}));
    // The three-byte rounded ve folds to the two-byte в, so folding can change a character's
    // length in bytes.
    EXPECT_EQ(matching(*rs, "T LIKE 'вод*'"), Ids({6}));
    EXPECT_EQ(matching(*rs, "T LIKE '\u0461'"), Ids({8}));
    EXPECT_EQ(matching(*rs, "T LIKE '*ющ'"), Ids({12}));
    EXPECT_EQ(matching(*rs, "T LIKE 'я*'"), Ids({12}));
    // Row 4's Ѐ is a letter of its own, not е, so it does not match.
    EXPECT_EQ(matching(*rs, "T LIKE '*е*'"), Ids({1, 2, 3, 7, 9}));
}

// A text without the pattern's rarest letter is passed over unread: the
// letter is looked for in both its forms, of either half of the alphabet.
TEST(Filter, TheRarestLetterOfACyrillicPatternIsLookedForInBothCases) {
    auto rs = makeRef<Recordset>();
    rs->appendField("ID", FieldType::Long);
    rs->appendField("T", FieldType::Text);
    rs->open();
    const char* texts[] = {
        "ФАКТУРА ЩИТ",       // 1 capitals only
        "фактура щит",       // 2 small letters only
        "Фактура Щит Юлия",  // 3 mixed
        "Ѝ Й",               // 4 capital Ѝ (U+040D) and Й
        "ѝ й",               // 5 their small forms
        "ЖЪЛТ ГЪБ",          // 6 capitals of the first half
        "жълт гъб",          // 7
        "Факт",              // 8 the rare letter without the rest
    };
    int32_t id = 0;
    for (const char* t : texts) {
        rs->addNew();
        rs->setValue("ID", ++id);
        rs->setValue("T", Variant(std::string(t)));
    }
    rs->update();
    // Rows 6 and 7 have no ф at all. Row 8 has ф but not the whole word.
    EXPECT_EQ(matching(*rs, "T LIKE '*фактура*'"), Ids({1, 2, 3}));
    EXPECT_EQ(matching(*rs, "T LIKE '*ЩИТ'"), Ids({1, 2}));
    EXPECT_EQ(matching(*rs, "T LIKE '*щит*'"), Ids({1, 2, 3}));
    EXPECT_EQ(matching(*rs, "T LIKE '*юлия*'"), Ids({3}));
    // Ѝ and ѝ lie outside А..Я, yet they still fold onto each other.
    EXPECT_EQ(matching(*rs, "T LIKE 'ѝ*'"), Ids({4, 5}));
    EXPECT_EQ(matching(*rs, "T LIKE '*й'"), Ids({4, 5}));
    EXPECT_EQ(matching(*rs, "T = 'Жълт гъб'"), Ids({6, 7}));
    EXPECT_EQ(matching(*rs, "T LIKE '*ГЪБ*'"), Ids({6, 7}));
    // Row 8 is just the prefix, so it matches.
    EXPECT_EQ(matching(*rs, "T LIKE 'факт*'"), Ids({1, 2, 3, 8}));
}

TEST(Filter, NullsAndQuotes) {
    auto rs = data();
    // = NULL works as IS NULL, and <> Null as IS NOT NULL.
    EXPECT_EQ(matching(*rs, "Note = NULL"), Ids({2}));
    EXPECT_EQ(matching(*rs, "Note <> Null"), Ids({1, 3, 4, 5}));
    EXPECT_EQ(matching(*rs, "Price IS NULL"), Ids({3}));
    EXPECT_EQ(matching(*rs, "Price is not null"), Ids({1, 2, 4, 5}));
    // A doubled quote in a literal stands for one quote, and the comparison still folds case.
    EXPECT_EQ(matching(*rs, "Note = 'o''brien'"), Ids({1}));
    EXPECT_EQ(matching(*rs, "Note <> 'note'"), Ids({1, 4, 5}));  // Null is not <> either
    EXPECT_EQ(matching(*rs, "Note = '*star*'"), Ids({4}));       // '=' has no wildcards
}

TEST(Filter, AndBindsTighterThanOrAndParenthesesRegroup) {
    auto rs = data();
    // AND is applied first: ID = 1 OR (ID = 2 AND IsActive). Row 2 is inactive, so only row 1
    // matches.
    EXPECT_EQ(matching(*rs, "ID = 1 OR ID = 2 AND IsActive = True"), Ids({1}));
    // This reads as (IsActive AND ID = 2) OR ID = 5, which leaves only row 5.
    EXPECT_EQ(matching(*rs, "IsActive = True AND ID = 2 OR ID = 5"), Ids({5}));
    EXPECT_EQ(matching(*rs, "(ID = 1 OR ID = 2) AND IsActive = False"), Ids({2}));
    EXPECT_EQ(matching(*rs, "((ID = 1) OR (ID = 5 AND (Qty = 2 OR Qty = 3)))"), Ids({1, 5}));
    // Row 3 fails Qty >= 0, since its Qty is -1. Row 5 comes in through the LIKE alone.
    EXPECT_EQ(matching(*rs, "ID > 1 AND ID < 5 AND Qty >= 0 OR Name LIKE 'abc*'"), Ids({2, 4, 5}));
}

TEST(Filter, SettingAFilterPutsTheCursorOnTheFirstVisibleRow) {
    auto rs = data();
    rs->moveLast();
    rs->setFilter("ID > 2");
    // Positions count from 1. The cursor moves from the last row to the first visible one.
    EXPECT_EQ(rs->absolutePosition(), 1);
    EXPECT_EQ(rs->value("ID").toLong(), 3);
    EXPECT_EQ(rs->recordCount(), 3);
    EXPECT_EQ(rs->filter(), Variant("ID > 2"));
    rs->setFilter("ID > 100");
    // When no row matches, the cursor is at both BOF and EOF.
    EXPECT_TRUE(rs->bof() && rs->eof());
    rs->setFilter(Variant());
    EXPECT_EQ(rs->recordCount(), 5);
    // A filter of only blanks clears the filter, as an empty Variant does.
    rs->setFilter("   ");
    EXPECT_EQ(rs->recordCount(), 5);
}

TEST(Filter, PendingFilterShowsChangedRows) {
    auto rs = data();
    // After updateBatch no row counts as changed.
    rs->updateBatch();
    // A number given as the filter, rather than text, shows no rows here, because nothing has
    // changed since updateBatch.
    rs->setFilter(Variant(int32_t{1}));
    EXPECT_EQ(rs->recordCount(), 0);
    rs->clearFilter();
    rs->setAbsolutePosition(2);
    rs->setValue("Qty", 5);
    rs->update();
    rs->setAbsolutePosition(4);
    rs->deleteRecord();
    // The edited row 2 and the deleted row 4 make up the two pending rows. The cursor lands on row
    // 2.
    rs->setFilter(FilterGroup::Pending);
    EXPECT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->value("ID").toLong(), 2);
}

namespace {
// The error a criteria raises: number and the position it names.
std::pair<int32_t, std::string> failure(Recordset& rs, std::string_view criteria) {
    // Returns the error number and the digits after "position " in its description. It returns {0,
    // ""} when setFilter does not throw.
    try {
        rs.setFilter(criteria);
    } catch (const Error& e) {
        auto p = e.description().find("position ");
        std::string pos;
        if (p != std::string::npos)
            for (size_t i = p + 9; i < e.description().size() && isdigit(e.description()[i]); ++i)
                pos.push_back(e.description()[i]);
        return {e.number(), pos};
    }
    return {0, ""};
}
}  // namespace

TEST(Filter, MalformedCriteriaNameThePosition) {
    auto rs = data();
    struct Case {
        const char* criteria;
        const char* position;
    };
    const Case cases[] = {
        {"Name = 'abc", "8"},              // unterminated text
        {"Nmae = 1", "1"},                 // unknown field
        {"ID = 1 AND", "11"},              // nothing after AND
        {"ID = 1 ID = 2", "8"},            // missing AND/OR
        {"(ID = 1", "8"},                  // missing ')'
        {"ID = 1)", "7"},                  // stray ')'
        {"ID == 1", "5"},                  // a second '='
        {"ID ! 1", "4"},                   // unknown operator
        {"ID = 'x'", "6"},                 // not a number
        {"ID LIKE '1*'", "4"},             // LIKE on a number
        {"Name LIKE 'a*b'", "11"},         // wildcard inside
        {"CD = #2024-13-01#", "6"},        // no month 13
        {"CD = #2024-01-01", "6"},         // unterminated date
        {"Key = {1234}", "7"},             // not a GUID
        {"Name = 'я' AND Имя = 1", "16"},  // characters, not bytes
        {"Price > NULL", "9"},             // NULL only with = and <>
        {"[Name = 'x'", "1"},              // unterminated bracket
        {"ID = 12abc", "8"},               // junk after a number
        {"ID = ", "6"},                    // missing value
        {"ID = @", "6"},                   // unexpected character
        {"", ""},                          // (empty clears: no error)
    };
    // Positions count characters from 1. For example, "ID = 1 AND" is ten characters long, so
    // position 11 is just past its end.
    for (const Case& c : cases) {
        auto [number, pos] = failure(*rs, c.criteria);
        // Empty criteria clear the filter and raise nothing.
        if (!*c.criteria) {
            EXPECT_EQ(number, 0);
            continue;
        }
        EXPECT_EQ(number, rserr::InvalidArgument) << c.criteria;
        EXPECT_EQ(pos, c.position) << c.criteria;
    }
    // A failed filter leaves the previous one in force.
    rs->setFilter("ID = 2");
    // The failed criteria must leave "ID = 2" in force, so one row is still visible.
    EXPECT_NE(failure(*rs, "ID = ").first, 0);
    EXPECT_EQ(rs->recordCount(), 1);
}

TEST(Filter, BracketsMakeWildcardsLiteralInLike) {
    auto rs = data();
    // Notes: "O'Brien", Null, "note", "*star*", "50%".
    EXPECT_EQ(matching(*rs, "Note LIKE '*[*]*'"), Ids({4}));
    EXPECT_EQ(matching(*rs, "Note LIKE '[*]star[*]'"), Ids({4}));
    EXPECT_EQ(matching(*rs, "Note LIKE '*0[%]'"), Ids({5}));
    EXPECT_EQ(matching(*rs, "Note LIKE '*[%]*'"), Ids({5}));
    EXPECT_EQ(matching(*rs, "Note LIKE 'o''b*'"), Ids({1}));
    // A wildcard escaped in the middle is allowed; a bracket not closing one
    // character is itself.
    EXPECT_EQ(matching(*rs, "Note LIKE '*t[a]r*'"), Ids({4}));
    // "[st" does not close on one character, so it stands for a literal '[', which no note
    // contains.
    EXPECT_EQ(matching(*rs, "Note LIKE '*[st*'"), Ids({}));
    EXPECT_EQ(matching(*rs, "Name LIKE '[и]ван*'"), Ids({1, 2}));
    // Escaping one wildcard in the middle does not allow a bare * in the middle after it.
    EXPECT_EQ(failure(*rs, "Note LIKE '*[*]a*b'").first, rserr::InvalidArgument);
}

TEST(Filter, TypedTextQuotedByTheCriteriaHelpersFindsItself) {
    // The quote inside is doubled and the whole text is wrapped in quotes.
    EXPECT_EQ(criteriaLiteral("Д'Артанян"), "'Д''Артанян'");
    // Each of * % [ goes inside brackets and the quote is doubled, so the typed text matches only
    // itself.
    EXPECT_EQ(likeEscape("50% *off* [x]'"), "50[%] [*]off[*] [[]x]''");
    // By default the escaped text is wrapped in * on both sides. With false, only a trailing * is
    // added, as the next case shows.
    EXPECT_EQ(criteriaLike("Name", "a*"), "[Name] LIKE '*a[*]*'");
    EXPECT_EQ(criteriaLike("Code", "a", false), "[Code] LIKE 'a*'");

    auto rs = makeRef<Recordset>();
    rs->appendField("ID", FieldType::Long);
    rs->appendField("Name", FieldType::Text, 40);
    rs->open();
    const char* names[] = {"Болт M8*40",   "M8x40",       "Намаление 50% днес",
                           "Намаление 50", "[x] отметка", "x отметка",
                           "O'Neil",       "ONeil",       "100% ябълка"};
    int32_t id = 0;
    for (const char* name : names) {
        rs->addNew();
        rs->setValue("ID", ++id);
        rs->setValue("Name", name);
        rs->update();
    }
    EXPECT_EQ(matching(*rs, criteriaLike("Name", "M8*40")), Ids({1}));
    EXPECT_EQ(matching(*rs, criteriaLike("Name", "50%")), Ids({3}));
    EXPECT_EQ(matching(*rs, criteriaLike("Name", "[x]")), Ids({5}));
    EXPECT_EQ(matching(*rs, criteriaLike("Name", "o'neil")), Ids({7}));
    EXPECT_EQ(matching(*rs, criteriaLike("Name", "100% ЯБЪЛКА")), Ids({9}));
    EXPECT_EQ(matching(*rs, criteriaLike("Name", "m8", false)), Ids({2}));
    // Once escaped, "*" finds only the name that holds a literal star.
    EXPECT_EQ(matching(*rs, criteriaLike("Name", "*")), Ids({1}));
    EXPECT_EQ(matching(*rs, criteriaLike("Name", "%")), Ids({3, 9}));
    EXPECT_EQ(matching(*rs, criteriaEquals("Name", "O'Neil")), Ids({7}));
    // A quote cannot end the literal early.
    EXPECT_EQ(matching(*rs, criteriaEquals("Name", "x' OR Name = 'M8x40")), Ids({}));
    EXPECT_EQ(matching(*rs, criteriaLike("Name", "x' OR Name LIKE '*")), Ids({}));
}

TEST(Filter, DeepNestingIsRefusedNotOverflowed) {
    auto rs = data();
    std::string deep(100000, '(');
    // 100000 open parentheses are refused with InvalidArgument instead of recursing until the
    // stack runs out.
    EXPECT_EQ(failure(*rs, deep).first, rserr::InvalidArgument);
    std::string ok = std::string(50, '(') + "ID = 1" + std::string(50, ')');
    EXPECT_EQ(matching(*rs, ok), Ids({1}));
    std::string wide = "ID = 0";
    // 20000 ORs side by side are accepted, so the limit applies to depth, not to length.
    for (int i = 0; i < 20000; ++i)
        wide += " OR ID = 5";
    EXPECT_EQ(matching(*rs, wide), Ids({5}));
}
