/*
 * Tests PropertyBag, which holds named Variant values and turns them into a versioned byte form
 * and back. writeProperty and readProperty work by name without regard to ASCII case, contents and
 * persistSize encode, and fromContents or setContents decode. Round trips cover each value kind,
 * nested bags and arrays, and objects written under a registered tag, requiring the same kinds,
 * values and bytes again. Bytes built by hand with header, and cut or damaged copies of one rich
 * bag, must either decode or fail with InvalidData naming a byte position. Writes that cannot be
 * encoded fail with InvalidProcedureCall and leave the bag as it was.
 */
#include "platform/data/propertybag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/automation/error.h"
#include "platform/data/variant_bytes.h"

namespace pelta {
namespace {

// Decoding must fail with InvalidData naming a byte position.
void expectInvalid(std::span<const uint8_t> bytes, std::string_view mentions = {}) {
    // Called only for its throw: reaching the next line means malformed bytes were accepted. When
    // given, the expected phrase must also appear in the message.
    try {
        PropertyBag::fromContents(bytes);
        ADD_FAILURE() << "decoded " << bytes.size() << " malformed bytes";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errc::InvalidData) << e.description();
        EXPECT_NE(e.description().find("at byte "), std::string::npos) << e.description();
        if (!mentions.empty()) {
            EXPECT_NE(e.description().find(mentions), std::string::npos) << e.description();
        }
    }
}

// Starts a bag by hand: the signature "PBAG", version 1, then the property count as a varint, as
// the encoder writes it.
Bytes header(uint64_t count) {
    Bytes b{'P', 'B', 'A', 'G', 1};
    ByteWriter(b).varint(count);
    return b;
}

// An object kind for tests: a text that persists itself.
class Note : public virtual Persistable {
public:
    // The tag is supplied by the caller, so one class can pose as both a registered and an
    // unregistered object kind.
    Note(std::string tag, std::string text) : tag_(std::move(tag)), text_(std::move(text)) {}
    std::string_view persistTag() const override { return tag_; }
    // Only the text is written here. The bag writes the tag and length around it, and the loader
    // in the tests below reads the text back with str.
    void persist(ByteWriter& w) const override { w.str(text_); }
    const std::string& text() const { return text_; }

private:
    std::string tag_;
    std::string text_;
};

// An Object without the Persistable side, which the bag therefore cannot write.
class Plain : public virtual Object {};

TEST(PropertyBagTest, EveryKindRoundTripsWithItsKindAndValue) {
    // fromParts takes the low part, the high part, the scale and the sign, in the order the checks
    // below read them back.
    const Decimal price = Decimal::fromParts(0x0123456789ABCDEFull, 0x00FEDCBA, 17, true);
    const std::vector<std::pair<std::string, Variant>> values = {
        {"Empty", Variant()},
        {"Null", Variant::null()},
        {"Missing", Variant::missing()},
        {"True", Variant(true)},
        {"False", Variant(false)},
        {"Byte", Variant::byte(255)},
        {"Integer", Variant::integer(-32768)},
        {"Long", Variant(std::numeric_limits<int32_t>::min())},
        {"Double", Variant(-1.25e-300)},
        {"NegativeZero", Variant(-0.0)},
        {"Currency", Variant(Currency{std::numeric_limits<int64_t>::min()})},
        {"Decimal", Variant(price)},
        {"DecimalZeroScale", Variant(Decimal::fromParts(7, 0, 0, false))},
        {"DecimalTrailingZeros", Variant(Decimal::fromParts(150, 0, 2, false))},
        {"Date", Variant(Date{45351.573})},
        {"FirstDate", Variant(Date{-657434.0})},
        {"Name", Variant("Цена на дребно „Ябълки“ 🍎")},
        {"EmptyText", Variant("")},
        {"Error", Variant::error(-2147352572)},
        {"Bytes", Variant(Bytes{0, 1, 0x7F, 0x80, 0xFF})},
        {"NoBytes", Variant(Bytes{})},
        {"Nothing", Variant::nothing()},
        {"Array",
         Variant(std::vector<Variant>{
             Variant(1), Variant("две"), Variant::null(),
             Variant(std::vector<Variant>{Variant(Bytes{9}), Variant(std::vector<Variant>{})})})},
    };
    PropertyBag bag;
    for (const auto& [name, value] : values)
        bag.writeProperty(name, value);
    auto loaded = PropertyBag::fromContents(bag.contents());

    // Names come back in the order and spelling they were written in.
    ASSERT_EQ(loaded->names(), bag.names());
    for (const auto& [name, value] : values) {
        Variant got = loaded->readProperty(name);
        // The kind is checked apart from equality, so a value that decodes to an equal value of
        // another kind still fails.
        EXPECT_EQ(got.type(), value.type()) << name;
        EXPECT_TRUE(got == value) << name;
    }
    // The sign of zero and the scale of the decimal survive, not only the value.
    EXPECT_TRUE(std::signbit(loaded->readProperty("NegativeZero").rawDouble()));
    const Decimal d = loaded->readProperty("Decimal").rawDecimal();
    EXPECT_EQ(d.lo(), price.lo());
    EXPECT_EQ(d.hi(), price.hi());
    EXPECT_EQ(d.scale(), 17);
    EXPECT_TRUE(d.negative());
    EXPECT_EQ(loaded->readProperty("DecimalTrailingZeros").rawDecimal().scale(), 2);
    // Empty text, Empty and Null stay three different things.
    EXPECT_TRUE(loaded->readProperty("EmptyText").isString());
    EXPECT_TRUE(loaded->readProperty("Empty").isEmpty());
    EXPECT_TRUE(loaded->readProperty("Null").isNull());
    EXPECT_TRUE(loaded->hasProperty("Empty"));
    // Encoding is deterministic.
    EXPECT_EQ(loaded->contents(), bag.contents());
}

TEST(PropertyBagTest, ByteFormIsStable) {
    PropertyBag bag;
    bag.writeProperty("ID", Variant(5));
    bag.writeProperty("Ok", Variant(true));
    // Worked: "PBAG", version 1, count 2, then "ID" as length 2 plus its letters, kind 6 and the
    // Long 5 in four little-endian bytes, then "Ok" with kind 3 and byte 1 for true.
    const Bytes expected{'P', 'B', 'A', 'G', 1, 2, 2, 'I', 'D', 6, 5, 0, 0, 0, 2, 'O', 'k', 3, 1};
    EXPECT_EQ(bag.contents(), expected);
    // An empty bag is the six header bytes with a count of 0.
    EXPECT_EQ(PropertyBag().contents(), (Bytes{'P', 'B', 'A', 'G', 1, 0}));
}

TEST(PropertyBagTest, BagsNestThreeLevelsDeep) {
    auto inner = makeRef<PropertyBag>();
    inner->writeProperty("Code", Variant("ВЪТРЕШЕН"));
    inner->writeProperty("Amount", Variant(Decimal::fromParts(12345, 0, 3, true)));
    auto middle = makeRef<PropertyBag>();
    middle->writeProperty("Inner", Variant(inner));
    // A bag also travels inside an array, next to a Nothing.
    middle->writeProperty("List",
                          Variant(std::vector<Variant>{Variant(inner), Variant::nothing()}));
    PropertyBag outer;
    outer.writeProperty("Middle", Variant(middle));
    outer.writeProperty("After", Variant(7));

    auto loaded = PropertyBag::fromContents(outer.contents());
    Variant m = loaded->readProperty("Middle");
    ASSERT_TRUE(m.isObject());
    // The decoded object reports the tag that bags are written under.
    EXPECT_EQ(typeName(m), "PropertyBag");
    auto* mid = query<PropertyBag>(m.object());
    ASSERT_NE(mid, nullptr);
    auto* in = query<PropertyBag>(mid->readProperty("Inner").object());
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->readProperty("Code").str(), "ВЪТРЕШЕН");
    EXPECT_TRUE(in->readProperty("Amount") == Variant(Decimal::fromParts(12345, 0, 3, true)));
    const Variant listValue = mid->readProperty("List");
    const auto& list = listValue.array();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NE(query<PropertyBag>(list[0].object()), nullptr);
    EXPECT_TRUE(list[1].isNothing());
    EXPECT_TRUE(loaded->readProperty("After") == Variant(7));
    EXPECT_EQ(loaded->contents(), outer.contents());
}

// A bag read from bytes keeps its plain values as they came: reading one
// twice, replacing one, writing the bag again and replacing its contents all
// see the value last put there.
TEST(PropertyBagTest, ValuesReadFromBytesAreTheLastOnesPutThere) {
    PropertyBag bag;
    bag.writeProperty("Name", Variant("Кафе екстра"));
    bag.writeProperty("Price", Variant(Decimal::fromParts(25050, 0, 2, false)));
    bag.writeProperty("Rows", Variant(std::vector<Variant>{Variant(1), Variant("две")}));
    bag.writeProperty("Count", Variant(3));
    auto loaded = PropertyBag::fromContents(bag.contents());
    // Lookup ignores the case of ASCII letters, so "name" and "NAME" both find "Name".
    EXPECT_EQ(loaded->readProperty("name").str(), "Кафе екстра");
    EXPECT_EQ(loaded->readProperty("NAME").str(), "Кафе екстра");
    EXPECT_TRUE(loaded->readProperty("Price") == Variant(Decimal::fromParts(25050, 0, 2, false)));

    loaded->writeProperty("Name", Variant("Чай"));
    loaded->writeProperty("Price", Variant::null());
    EXPECT_EQ(loaded->readProperty("Name").str(), "Чай");
    EXPECT_TRUE(loaded->readProperty("Price").isNull());
    EXPECT_EQ(loaded->readProperty("Count").toLong(), 3);

    // Written again, the replaced values go out and the others as they came.
    const Bytes again = loaded->contents();
    // persistSize must still agree with contents after values of a decoded bag have been replaced.
    EXPECT_EQ(again.size(), loaded->persistSize());
    PropertyBag expected;
    expected.writeProperty("Name", Variant("Чай"));
    expected.writeProperty("Price", Variant::null());
    expected.writeProperty("Rows", Variant(std::vector<Variant>{Variant(1), Variant("две")}));
    expected.writeProperty("Count", Variant(3));
    // The bytes equal those of a fresh bag given the same writes in the same order. Untouched
    // decoded values therefore encode exactly as freshly written ones do.
    EXPECT_EQ(again, expected.contents());
    auto reread = PropertyBag::fromContents(again);
    EXPECT_EQ(reread->readProperty("Name").str(), "Чай");
    EXPECT_EQ(reread->readProperty("Rows").array().at(1).str(), "две");

    // New contents drop the old values entirely.
    PropertyBag other;
    other.writeProperty("Count", Variant(9));
    // Loading new contents drops every name that was there before.
    loaded->setContents(other.contents());
    EXPECT_EQ(loaded->readProperty("Count").toLong(), 9);
    EXPECT_FALSE(loaded->hasProperty("Name"));
    EXPECT_EQ(loaded->contents(), other.contents());
}

TEST(PropertyBagTest, MissingPropertiesReadAsEmptyOrTheDefault) {
    PropertyBag bag;
    bag.writeProperty("Present", Variant::null());
    // An absent name reads as Empty, and the default is used only when the name is absent.
    EXPECT_TRUE(bag.readProperty("Absent").isEmpty());
    EXPECT_TRUE(bag.readProperty("Absent", Variant("по подразбиране")) ==
                Variant("по подразбиране"));
    EXPECT_FALSE(bag.hasProperty("Absent"));
    // A present Null is not replaced by the default.
    EXPECT_TRUE(bag.readProperty("Present", Variant(1)).isNull());
}

TEST(PropertyBagTest, NamesIgnoreAsciiCaseAndOverwritingKeepsFirstOrderAndSpelling) {
    PropertyBag bag;
    bag.writeProperty("NeedList", Variant("ctxItems"));
    bag.writeProperty("ID", Variant("{1}"));
    bag.writeProperty("Цена", Variant(1));
    // Overwriting under another case keeps the first spelling and position but takes the new
    // value.
    bag.writeProperty("NEEDLIST", Variant("ctxPartners"));
    bag.writeProperty("id", Variant::null());

    EXPECT_EQ(bag.names(), (std::vector<std::string>{"NeedList", "ID", "Цена"}));
    EXPECT_EQ(bag.count(), 3u);
    EXPECT_EQ(bag.readProperty("needlist").str(), "ctxPartners");
    EXPECT_TRUE(bag.readProperty("Id").isNull());
    EXPECT_TRUE(bag.hasProperty("nEEDlIST"));
    // Only ASCII letters fold; other text compares exactly.
    EXPECT_FALSE(bag.hasProperty("ЦЕНА"));

    auto loaded = PropertyBag::fromContents(bag.contents());
    EXPECT_EQ(loaded->names(), bag.names());
    EXPECT_EQ(loaded->readProperty("NEEDLIST").str(), "ctxPartners");
}

TEST(PropertyBagTest, HundredsOfNamesAreFoundAndTheirBytesSizedExactly) {
    PropertyBag bag;
    // Writes Field0 to Field299, each with a Long.
    for (int i = 0; i < 300; ++i)
        bag.writeProperty("Field" + std::to_string(i), Variant(i));
    bag.writeProperty("FIELD7", Variant("седем"));  // replaces, keeps the first spelling
    auto inner = makeRef<PropertyBag>();
    inner->writeProperty(
        "Дни", Variant(std::vector<Variant>{Variant(1), Variant("две"), Variant(Bytes{1, 2, 3})}));
    bag.writeProperty("Inner", Variant(ObjectRef(inner)));
    EXPECT_EQ(bag.count(), 301u);

    const Bytes bytes = bag.contents();
    // "PBAG", version, count 301 (two bytes), then per name its length byte
    // and text, a Long 5 bytes; "седем" is 10 bytes, kind and length 2.
    size_t names = 0;
    // Each name costs one length byte, five bytes for "Field" and its digits.
    for (int i = 0; i < 300; ++i)
        names += 1 + 5 + std::to_string(i).size();
    // Inner: kind, tag (1 + 11), length 8, and the bag: 4 + 1 + 1 + name
    // (1 + 6) + array (kind, count, Long 5, String 1 + 1 + 6, Bytes 1 + 1 + 3).
    const size_t innerBytes = 1 + 12 + 8 + (6 + 7 + 2 + 5 + 8 + 5);
    // Of the 300 fields, 299 keep a 5-byte Long; Field7 holds the 12-byte text instead, and the
    // name "Inner" adds 1 + 5.
    EXPECT_EQ(bytes.size(), 4 + 1 + 2 + names + 299 * 5 + 12 + (1 + 5) + innerBytes);
    EXPECT_EQ(bag.persistSize(), bytes.size());

    auto loaded = PropertyBag::fromContents(bytes);
    EXPECT_EQ(loaded->count(), 301u);
    // Field7 keeps its place and spelling after being replaced.
    EXPECT_EQ(loaded->names()[7], "Field7");
    EXPECT_EQ(loaded->readProperty("field7").str(), "седем");
    EXPECT_EQ(loaded->readProperty("FIELD299").toLong(), 299);
    // Field300 was never written, so it reads as Empty.
    EXPECT_TRUE(loaded->readProperty("Field300").isEmpty());
    EXPECT_EQ(loaded->contents(), bytes);
}

TEST(PropertyBagTest, RefusesValuesThatCannotBeWritten) {
    PropertyBag bag;
    bag.writeProperty("Kept", Variant(1));
    // Writes under "Bad" and requires InvalidProcedureCall. "Kept" must survive every refusal.
    auto expectRefused = [&](const Variant& v) {
        try {
            bag.writeProperty("Bad", v);
            ADD_FAILURE() << "accepted a " << typeName(v);
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), errc::InvalidProcedureCall);
        }
    };
    expectRefused(Variant(makeRef<Plain>()));
    // A value the bag cannot write is refused even inside an array.
    expectRefused(Variant(std::vector<Variant>{Variant(makeRef<Plain>())}));
    expectRefused(Variant(std::string("\xC0\xAF")));      // overlong '/'
    expectRefused(Variant(std::string("\xED\xA0\x80")));  // a surrogate
    // Among runs of Cyrillic letters, read four at a time.
    expectRefused(Variant(std::string("абвг\xC1\xBFдежз")));  // overlong lead
    expectRefused(Variant(std::string("аб\xD0\xC0вгдежз")));  // no follower
    expectRefused(Variant(std::string("абвгдежз\xD0")));      // cut short
    // Sixteen valid letters, enough for several groups of four, are accepted.
    EXPECT_NO_THROW(PropertyBag().writeProperty("x", Variant("абвгдежзийклмноп")));
    // Words and spaces mixed, three- and four-byte forms at their limits.
    expectRefused(Variant(std::string("цена \xE0\x80\xAF лв")));      // overlong three bytes
    expectRefused(Variant(std::string("цена \xF0\x80\x80\xAF лв")));  // overlong four bytes
    expectRefused(Variant(std::string("цена \xF4\x90\x80\x80 лв")));  // above U+10FFFF
    expectRefused(Variant(std::string("цена 12,50 \xE2\x82")));       // cut short
    expectRefused(Variant(std::string("цена 12,50 \xF5\x80\x80\x80")));
    // Valid three- and four-byte forms at the edges of the allowed ranges pass, so only the
    // sequences outside those ranges are refused.
    EXPECT_NO_THROW(PropertyBag().writeProperty(
        "x", Variant(std::string("цена 12,50 \xE2\x82\xAC \xF4\x8F\xBF\xBF \xED\x9F\xBF"))));
    // The writer refuses a NaN date, as the reader does in RejectsInvalidValues.
    expectRefused(Variant(Date{std::nan("")}));
    expectRefused(Variant(Date{3e6}));
    Variant deep = Variant(1);
    // kMaxPersistDepth arrays around a Long: as many as the reader refuses in
    // RejectsNestingBeyondTheLimit.
    for (int i = 0; i < kMaxPersistDepth; ++i)
        deep = Variant(std::vector<Variant>{deep});
    expectRefused(deep);
    // Names must be valid UTF-8 too.
    EXPECT_THROW(bag.writeProperty("\xFF", Variant(1)), Error);
    // None of the refused writes left an entry behind.
    EXPECT_EQ(bag.names(), std::vector<std::string>{"Kept"});
}

TEST(PropertyBagTest, ABagHoldingItselfFailsToWriteInsteadOfRecursing) {
    auto bag = makeRef<PropertyBag>();
    // Storing the bag in itself succeeds; only encoding it fails.
    bag->writeProperty("Self", Variant(bag));
    try {
        bag->contents();
        ADD_FAILURE() << "wrote a bag that holds itself";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errc::InvalidProcedureCall);
        // The error names the property through which the bag reaches itself.
        EXPECT_NE(e.description().find("Self"), std::string::npos);
    }
    bag->writeProperty("Self", Variant());  // break the cycle
}

TEST(PropertyBagTest, ObjectsLoadThroughTheirRegisteredLoader) {
    // The loader gets the reader positioned at the object's bytes and rebuilds the Note from the
    // text it reads.
    registerPersistLoader("TestNote", [](ByteReader& r, int) -> ObjectRef {
        return makeRef<Note>("TestNote", std::string(r.str()));
    });
    PropertyBag bag;
    bag.writeProperty("Note", Variant(makeRef<Note>("TestNote", "бележка")));
    // A value under an unregistered tag is written without complaint and fails only when decoded.
    bag.writeProperty("Unknown", Variant(makeRef<Note>("TestUnregistered", "x")));
    expectInvalid(bag.contents(), "unknown object kind \"TestUnregistered\"");

    // Replacing the unknown object with Empty makes the bag decodable again.
    bag.writeProperty("Unknown", Variant());
    auto loaded = PropertyBag::fromContents(bag.contents());
    auto* note = query<Note>(loaded->readProperty("Note").object());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "бележка");

    // A loader that leaves part of its object's bytes unread is caught.
    registerPersistLoader("TestShortReader", [](ByteReader& r, int) -> ObjectRef {
        // Reads one byte of the written text and leaves the rest unread. The decoder checks this
        // against the object's stored length.
        r.u8();
        return makeRef<Note>("TestShortReader", "");
    });
    PropertyBag shortBag;
    shortBag.writeProperty("N", Variant(makeRef<Note>("TestShortReader", "abc")));
    expectInvalid(shortBag.contents(), "does not fill its length");
}

TEST(PropertyBagTest, NoBytesGiveAnEmptyBag) {
    // No bytes at all is an empty bag, not an error, unlike any cut-short form.
    auto bag = PropertyBag::fromContents({});
    EXPECT_EQ(bag->count(), 0u);
}

// A bag holding one value of every kind, nested bags and arrays: the base for
// the damage tests below.
Bytes richContents() {
    // Covers each value kind at least once, including a bag inside the bag and a decimal at scale
    // 28, the largest allowed.
    auto inner = makeRef<PropertyBag>();
    inner->writeProperty("Rows", Variant(std::vector<Variant>{Variant("ред"), Variant(2)}));
    inner->writeProperty("Sum", Variant(Decimal::fromParts(99, 1, 28, true)));
    PropertyBag bag;
    bag.writeProperty("ID", Variant("{6B29FC40-CA47-1067-B31D-00DD010662DA}"));
    bag.writeProperty("Flag", Variant(true));
    bag.writeProperty("B", Variant::byte(3));
    bag.writeProperty("I", Variant::integer(-4));
    bag.writeProperty("D", Variant(0.5));
    bag.writeProperty("C", Variant(Currency{12345}));
    bag.writeProperty("When", Variant(Date{45000.25}));
    bag.writeProperty("E", Variant::error(5));
    bag.writeProperty("Raw", Variant(Bytes{1, 2, 3}));
    bag.writeProperty("Inner", Variant(inner));
    bag.writeProperty("None", Variant::nothing());
    bag.writeProperty("Null", Variant::null());
    return bag.contents();
}

TEST(PropertyBagTest, EveryTruncationFails) {
    const Bytes full = richContents();
    // Starts at 1 because zero bytes is the valid empty bag.
    for (size_t n = 1; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        expectInvalid(std::span(full).first(n));
    }
    Bytes longer = full;
    longer.push_back(0);
    // One extra byte after a complete bag is refused as well.
    expectInvalid(longer, "after the end");
}

TEST(PropertyBagTest, DamagedBytesFailCleanlyOrDecodeToSomethingThatRoundTrips) {
    const Bytes full = richContents();
    int failures = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        // Flips the lowest bit, the highest bit and then all bits of each byte in turn.
        for (uint8_t mask : {0x01, 0x80, 0xFF}) {
            Bytes damaged = full;
            damaged[i] ^= mask;
            try {
                auto bag = PropertyBag::fromContents(damaged);
                // Whatever a damaged form decodes to must encode to bytes that decode back to the
                // same bytes.
                auto again = PropertyBag::fromContents(bag->contents());
                EXPECT_EQ(again->contents(), bag->contents()) << "byte " << i;
            } catch (const Error& e) {
                EXPECT_EQ(e.number(), errc::InvalidData) << e.description();
                ++failures;
            }
        }
    }
    // Makes sure at least some damage is actually detected, so the test cannot pass with no
    // failures at all.
    EXPECT_GT(failures, 0);
}

TEST(PropertyBagTest, RejectsHugeLengthFields) {
    // A ten-byte varint far larger than any length that could follow it.
    const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    // One property named "x", followed by the given value bytes.
    auto withValue = [](std::initializer_list<uint8_t> value) {
        Bytes b = header(1);
        b.insert(b.end(), {1, 'x'});
        b.insert(b.end(), value);
        return b;
    };
    Bytes count = {'P', 'B', 'A', 'G', 1};
    count.insert(count.end(), std::begin(huge), std::end(huge));
    expectInvalid(count, "length exceeds");

    Bytes name = header(1);
    name.insert(name.end(), std::begin(huge), std::end(huge));
    expectInvalid(name, "length exceeds");

    for (uint8_t kind : {11, 13, 14}) {  // text, array, bytes
        Bytes b = withValue({kind});
        b.insert(b.end(), std::begin(huge), std::end(huge));
        expectInvalid(b, "length exceeds");
    }
    // An object's 64-bit length.
    Bytes obj = withValue({16, 11, 'P', 'r', 'o', 'p', 'e', 'r', 't', 'y', 'B', 'a', 'g'});
    obj.insert(obj.end(), 8, 0xFF);
    expectInvalid(obj, "object length exceeds");
    // A varint longer than ten bytes.
    Bytes endless = {'P', 'B', 'A', 'G', 1};
    // Eleven bytes, each with its continuation bit set, so the varint never ends within ten bytes.
    endless.insert(endless.end(), 11, 0x80);
    expectInvalid(endless);
}

TEST(PropertyBagTest, RejectsInvalidValues) {
    auto one = [](std::initializer_list<uint8_t> value) {
        Bytes b = header(1);
        b.insert(b.end(), {1, 'x'});
        b.insert(b.end(), value);
        return b;
    };
    expectInvalid(Bytes{'P', 'B', 'A', 'X', 1, 0}, "signature");
    // Only version 1 is read; both 0 and 2 are refused.
    expectInvalid(Bytes{'P', 'B', 'A', 'G', 2, 0}, "version 2");
    expectInvalid(Bytes{'P', 'B', 'A', 'G', 0, 0}, "version 0");
    expectInvalid(one({99}), "unknown value kind");
    // A Boolean byte must be 0 or 1.
    expectInvalid(one({3, 2}), "boolean");
    // Decimal layout: kind 9, twelve bytes for the two parts that fromParts takes, a scale byte,
    // then a sign byte. A scale of 29 is over the limit.
    expectInvalid(one({9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 29, 0}), "scale");
    // Scale 2 is valid here, but a sign byte of 2 is not.
    expectInvalid(one({9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2}), "sign");
    expectInvalid(one({10, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F}), "date");  // NaN
    // Text is kind 11, then a length, then bytes that must be valid UTF-8.
    expectInvalid(one({11, 2, 0xC3, 0x28}), "UTF-8");
    // Both an empty tag and a tag with a space are refused.
    expectInvalid(one({16, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "tag");
    expectInvalid(one({16, 3, 'a', ' ', 'b', 0, 0, 0, 0, 0, 0, 0, 0}), "tag");

    Bytes duplicate = header(2);
    // "ID" and "id", each holding Empty, clash because names ignore ASCII case.
    duplicate.insert(duplicate.end(), {2, 'I', 'D', 0, 2, 'i', 'd', 0});
    expectInvalid(duplicate, "duplicate");
    Bytes badName = header(1);
    // A name must be valid UTF-8.
    badName.insert(badName.end(), {1, 0xFF, 0});
    expectInvalid(badName, "name");
}

TEST(PropertyBagTest, RejectsNestingBeyondTheLimit) {
    // Each level adds an array of kind 13 with one element. The final 0 is the innermost value.
    auto nestedArrays = [](int levels) {
        Bytes b = header(1);
        b.insert(b.end(), {1, 'x'});
        for (int i = 0; i < levels; ++i)
            b.insert(b.end(), {13, 1});
        b.push_back(0);
        return b;
    };
    // A property value sits at depth 1, so this many arrays still fit.
    EXPECT_NO_THROW(PropertyBag::fromContents(nestedArrays(kMaxPersistDepth - 1)));
    expectInvalid(nestedArrays(kMaxPersistDepth), "nested deeper");
    expectInvalid(nestedArrays(100000), "nested deeper");

    // Bags inside bags, built from the innermost outwards.
    auto nestedBags = [](int levels) {
        // Starts from an empty bag. Each level wraps the current bytes as an object under "b":
        // kind 16, the tag, a 64-bit length and the body.
        Bytes body = PropertyBag().contents();
        for (int i = 0; i < levels; ++i) {
            Bytes outer = header(1);
            outer.insert(outer.end(), {1, 'b', 16, 11});
            for (char c : PropertyBag::kTag)
                outer.push_back(static_cast<uint8_t>(c));
            uint64_t length = body.size();
            ByteWriter(outer).u64(length);
            outer.insert(outer.end(), body.begin(), body.end());
            body = std::move(outer);
        }
        return body;
    };
    // Bags count against the limit differently from arrays: kMaxPersistDepth bags inside the top
    // one still decode, and one more is refused.
    EXPECT_NO_THROW(PropertyBag::fromContents(nestedBags(kMaxPersistDepth)));
    expectInvalid(nestedBags(kMaxPersistDepth + 1), "nested deeper");
    expectInvalid(nestedBags(2000), "nested deeper");
}

TEST(PropertyBagTest, LateBoundMembers) {
    auto bag = makeRef<PropertyBag>();
    std::vector<Variant> write{Variant("Head"), Variant(42)};
    // Member names resolve without regard to case, as property names do.
    callByName(bag.get(), "WriteProperty", write);
    std::vector<Variant> read{Variant("HEAD")};
    EXPECT_TRUE(callByName(bag.get(), "readproperty", read) == Variant(42));
    std::vector<Variant> readDefault{Variant("Rows"), Variant("няма")};
    EXPECT_TRUE(callByName(bag.get(), "ReadProperty", readDefault) == Variant("няма"));
    std::vector<Variant> readMissing{Variant("Rows"), Variant::missing()};
    // Missing as the default means there is no default, so the absent name reads as Empty.
    EXPECT_TRUE(callByName(bag.get(), "ReadProperty", readMissing).isEmpty());

    Variant contents = getProperty(bag.get(), "Contents");
    ASSERT_TRUE(contents.isBytes());
    EXPECT_EQ(contents.bytes(), bag->contents());

    auto other = makeRef<PropertyBag>();
    // Putting Contents loads the bytes, as setContents does.
    putProperty(other.get(), "Contents", contents);
    EXPECT_TRUE(other->readProperty("Head") == Variant(42));
    EXPECT_TRUE(getProperty(other.get(), "Count") == Variant(1));
    // A failed load leaves the bag as it was.
    EXPECT_THROW(putProperty(other.get(), "Contents", Variant(Bytes{1, 2, 3})), Error);
    EXPECT_TRUE(other->readProperty("Head") == Variant(42));

    std::vector<Variant> tooFew{Variant("Head")};
    // WriteProperty needs both a name and a value.
    EXPECT_THROW(callByName(bag.get(), "WriteProperty", tooFew), Error);
    EXPECT_THROW(callByName(bag.get(), "NoSuchMember"), Error);
}

}  // namespace
}  // namespace pelta
