// The byte form of recordsets: round trips of values, nulls, row status and
// original values, and refusal of malformed bytes.
#include <gtest/gtest.h>

#include <random>

#include "platform/automation/error.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

using namespace pelta;

namespace {

Ref<Recordset> sample() {
    auto rs = makeRef<Recordset>();
    rs->appendField("ID", FieldType::Guid, 0, false);
    rs->appendField("Code", FieldType::Text, 20);
    rs->appendField("Name", FieldType::Text, 100);
    rs->appendDecimalField("Price", 19, 4);
    rs->appendField("Cur", FieldType::Currency);
    rs->appendField("IsActive", FieldType::Boolean);
    rs->appendField("Qty", FieldType::Double);
    rs->appendField("N", FieldType::Long);
    rs->appendField("CD", FieldType::Date);
    rs->appendField("Note", FieldType::LongText);
    rs->appendField("Pic", FieldType::Binary);
    rs->open();
    for (int i = 0; i < 6; ++i) {
        rs->addNew();
        char id[40];
        std::snprintf(id, sizeof id, "{00000000-0000-0000-0000-%012d}", i + 1);
        rs->setValue("ID", id);
        rs->setValue("Code", "C" + std::to_string(i));
        rs->setValue("Name", i % 2 ? Variant("Продукт " + std::to_string(i)) : Variant::null());
        rs->setValue("Price", Variant(*Decimal::parse("1234.5678")));
        rs->setValue("Cur", Variant(Currency{i * 12345}));
        rs->setValue("IsActive", i % 3 == 0);
        rs->setValue("Qty", i * 0.25);
        rs->setValue("N", -i);
        rs->setValue("CD", makeDate(2024, 5, i + 1));
        rs->setValue("Note", std::string(static_cast<size_t>(i) * 7, 'n'));
        rs->setValue("Pic", Bytes(static_cast<size_t>(i), static_cast<uint8_t>(i)));
    }
    rs->update();
    rs->updateBatch();
    // Pending changes: row 2 modified (twice, text grows and shrinks), row 4
    // deleted, one new row.
    rs->setAbsolutePosition(2);
    rs->setValue("Name", "Много по-дълго име от преди");
    rs->setValue("Price", Variant(Decimal(7)));
    rs->update();
    rs->setValue("Code", "X");
    rs->update();
    rs->setAbsolutePosition(4);
    rs->deleteRecord();
    rs->addNew();
    rs->setValue("ID", "{00000000-0000-0000-0000-000000000099}");
    rs->setValue("Code", "NEW");
    rs->update();
    return rs;
}

struct Snapshot {
    std::vector<std::vector<Variant>> values, originals;
    std::vector<RowStatus> status;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Every row, deleted ones included, through a pending-aware walk.
Snapshot snapshot(Recordset& rs) {
    Snapshot s;
    auto c = rs.clone();
    for (int pass = 0; pass < 2; ++pass) {
        c->setFilter(pass == 0 ? FilterGroup::None : FilterGroup::Pending);
        for (c->moveFirst(); !c->eof(); c->moveNext()) {
            if (pass == 1 && c->status() != RowStatus::Deleted) continue;
            std::vector<Variant> v, o;
            for (size_t f = 0; f < c->fieldCount(); ++f) {
                v.push_back(c->value(f));
                o.push_back(c->originalValue(f));
            }
            s.values.push_back(v);
            s.originals.push_back(o);
            s.status.push_back(c->status());
        }
    }
    return s;
}

int32_t loadError(std::span<const uint8_t> bytes) {
    try {
        Recordset::load(bytes);
    } catch (const Error& e) {
        return e.number();
    }
    return 0;
}

}  // namespace

TEST(RecordsetBytes, RoundTripKeepsShapeValuesStatusAndOriginals) {
    auto rs = sample();
    Bytes b = rs->save();
    auto back = Recordset::load(b);
    ASSERT_EQ(back->fieldCount(), rs->fieldCount());
    for (size_t f = 0; f < rs->fieldCount(); ++f) {
        EXPECT_EQ(back->fieldDef(f).name, rs->fieldDef(f).name);
        EXPECT_EQ(back->fieldDef(f).type, rs->fieldDef(f).type);
        EXPECT_EQ(back->fieldDef(f).definedSize, rs->fieldDef(f).definedSize);
        EXPECT_EQ(back->fieldDef(f).nullable, rs->fieldDef(f).nullable);
        EXPECT_EQ(back->fieldDef(f).precision, rs->fieldDef(f).precision);
        EXPECT_EQ(back->fieldDef(f).scale, rs->fieldDef(f).scale);
    }
    EXPECT_EQ(snapshot(*back), snapshot(*rs));
    EXPECT_EQ(back->recordCount(), 6);
    // The loaded pending changes can still be cancelled or accepted.
    back->cancelBatch();
    back->moveFirst();
    back->move(1);
    EXPECT_EQ(back->value("Code").str(), "C1");
    EXPECT_EQ(back->value("Price").toString(), "1234.5678");
    EXPECT_EQ(back->recordCount(), 6);
    // Saving again gives the same bytes.
    EXPECT_EQ(Recordset::load(b)->save(), b);
}

TEST(RecordsetBytes, AcceptedChangesAndRemovedRowsAreNotSaved) {
    auto rs = sample();
    rs->updateBatch();
    auto back = Recordset::load(rs->save());
    EXPECT_EQ(back->recordCount(), 6);
    back->setFilter(FilterGroup::Pending);
    EXPECT_EQ(back->recordCount(), 0);
    back->clearFilter();
    back->setAbsolutePosition(2);
    EXPECT_EQ(back->value("Name").str(), "Много по-дълго име от преди");
    EXPECT_EQ(back->originalValue("Name").str(), "Много по-дълго име от преди");
}

TEST(RecordsetBytes, FilteredRecordsetSavesItsVisibleRows) {
    auto rs = sample();
    rs->setFilter(FilterGroup::Pending);
    auto pending = Recordset::load(rs->save());
    EXPECT_EQ(pending->recordCount(), 2);  // modified and new; the deleted one hides
    pending->setFilter(FilterGroup::Pending);
    EXPECT_EQ(pending->recordCount(), 3);
    rs->setFilter("Code LIKE 'C*' AND IsActive = True");
    auto some = Recordset::load(rs->save());
    EXPECT_EQ(some->recordCount(), 1);
    EXPECT_EQ(some->value("Code").str(), "C0");
}

TEST(RecordsetBytes, EmptyAndFieldlessRecordsets) {
    auto empty = makeRef<Recordset>();
    empty->appendField("A", FieldType::Text, 5);
    empty->open();
    auto back = Recordset::load(empty->save());
    EXPECT_EQ(back->recordCount(), 0);
    EXPECT_EQ(back->fieldDef(0).definedSize, 5u);

    auto none = makeRef<Recordset>();
    none->open();
    EXPECT_EQ(Recordset::load(none->save())->fieldCount(), 0u);
}

TEST(RecordsetBytes, EveryTruncationRaises) {
    Bytes b = sample()->save();
    for (size_t n = 0; n < b.size(); ++n)
        EXPECT_EQ(loadError(std::span(b.data(), n)), errc::InvalidData) << "length " << n;
    Bytes longer = b;
    longer.push_back(0);
    EXPECT_EQ(loadError(longer), errc::InvalidData);
}

TEST(RecordsetBytes, CorruptionIsRefusedClearly) {
    Bytes good = sample()->save();
    auto patched = [&](size_t at, uint8_t v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    EXPECT_EQ(loadError(patched(0, 'X')), errc::InvalidData);  // magic
    EXPECT_EQ(loadError(patched(4, 3)), errc::InvalidData);    // version
    try {
        Recordset::load(patched(4, 7));
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(e.description().find("version 7"), std::string::npos) << e.description();
    }
    // A huge field count must not be believed.
    Bytes huge = {'P', 'L', 'R', 'S', 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    EXPECT_EQ(loadError(huge), errc::InvalidData);
    // A duplicate field name.
    auto two = makeRef<Recordset>();
    two->appendField("AB", FieldType::Long);
    two->appendField("XY", FieldType::Long);
    two->open();
    Bytes dup = two->save();
    auto pos = std::search(dup.begin(), dup.end(), std::begin("XY"), std::begin("XY") + 2);
    pos[0] = 'a', pos[1] = 'b';
    EXPECT_EQ(loadError(dup), errc::InvalidData);

    // Random damage either loads or raises InvalidData, never anything else.
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        Bytes b = good;
        for (int k = 0; k < 3; ++k)
            b[rng() % b.size()] = static_cast<uint8_t>(rng());
        int32_t e = loadError(b);
        EXPECT_TRUE(e == 0 || e == errc::InvalidData) << e;
    }
}

// A field no row fills (most of a million items have no permit or weight)
// costs its kind in the bytes and nothing per row in memory, and its rows
// take values as any others do once loaded.
TEST(RecordsetBytes, AFieldOfNothingButNullIsItsKindAlone) {
    auto rs = makeRef<Recordset>();
    rs->appendField("T", FieldType::Text, 4);
    rs->appendField("L", FieldType::Long);
    rs->open();
    for (int i = 0; i < 3; ++i) {
        rs->addNew();
        rs->setValue("L", i == 1 ? Variant(7) : Variant::null());
        rs->update();
    }
    rs->updateBatch();
    const Bytes expected = {
        'P', 'L', 'R', 'S', 2, 0, 0, 0,                  // signature, version
        2,                                               // fields
        1,   'T', 7,   4,   0, 0, 0, 0, 0, 1,            // T: Text of 4 characters, nullable
        1,   'L', 1,   0,   0, 0, 0, 0, 0, 1,            // L: Long, nullable
        3,   0,   0,   0,                                // three unmodified rows
        1,                                               // T: every row Null
        0,   5,   0,   0,   0, 0, 0, 0, 0,               // L: rows 0 and 2 Null
        0,   0,   0,   0,   7, 0, 0, 0, 0, 0, 0, 0, 0};  // no original values
    ASSERT_EQ(rs->save(), expected);

    auto back = Recordset::load(expected);
    back->moveFirst();
    EXPECT_TRUE(back->value("T").isNull());
    // A value stored in one row leaves the others Null, before and after
    // another round trip.
    back->setAbsolutePosition(2);
    back->setValue("T", "абв");
    back->update();
    back->addNew();
    back->update();
    auto again = Recordset::load(back->save());
    std::vector<std::string> texts;
    for (again->moveFirst(); !again->eof(); again->moveNext())
        texts.push_back(again->value("T").isNull() ? "Null" : again->value("T").str());
    EXPECT_EQ(texts, (std::vector<std::string>{"Null", "абв", "Null", "Null"}));
    again->setFilter("T = 'абв'");
    EXPECT_EQ(again->recordCount(), 1);
    again->clearFilter();
    again->moveFirst();
    EXPECT_THROW(again->setValue("T", "дълго"), Error);
    // Nothing but Null, sorted and found.
    auto loaded = Recordset::load(expected);
    loaded->setSort("T DESC, L DESC");
    EXPECT_EQ(loaded->value("L").toLong(), 7);
    EXPECT_FALSE(loaded->find("T = 'x'"));
}

// Bytes of the first version, which had no kind before a column, are read.
TEST(RecordsetBytes, TheFirstVersionIsStillRead) {
    const Bytes first = {'P', 'L', 'R', 'S', 1, 0, 0, 0, 1, 1, 'L', 1, 0, 0, 0, 0, 0, 0, 1, 2,
                         0,   0,   2,   0,   0, 0, 0, 0, 0, 0, 9,   0, 0, 0, 0, 0, 0, 0, 0};
    auto rs = Recordset::load(first);
    ASSERT_EQ(rs->recordCount(), 2);
    rs->moveFirst();
    EXPECT_EQ(rs->value("L").toLong(), 9);
    rs->moveNext();
    EXPECT_TRUE(rs->value("L").isNull());
}

TEST(RecordsetBytes, TextSpansOutsideTheArenaAreRefused) {
    // One text field, one row of "abc": the column's kind, bitmap and arena,
    // then what places the row's text in it.
    auto bytes = [](uint8_t kind, std::initializer_list<uint8_t> place) {
        Bytes b = {'P', 'L', 'R', 'S', 2,    0, 0, 0, 1, 1, 'T', 7, 0, 0, 0,   0,   0,
                   0,   1,   1,   0,   kind, 0, 0, 0, 0, 0, 0,   0, 0, 3, 'a', 'b', 'c'};
        for (uint8_t x : place)
            b.push_back(x);
        b.push_back(0);  // no originals
        return b;
    };
    // Offset and length.
    EXPECT_EQ(loadError(bytes(0, {0, 0, 0, 0, 4, 0, 0, 0})), errc::InvalidData);
    EXPECT_EQ(loadError(bytes(0, {1, 0, 0, 0, 3, 0, 0, 0})), errc::InvalidData);
    EXPECT_EQ(Recordset::load(bytes(0, {1, 0, 0, 0, 2, 0, 0, 0}))->value("T").str(), "bc");
    // Lengths alone must end where the arena does.
    EXPECT_EQ(loadError(bytes(2, {4, 0})), errc::InvalidData);
    EXPECT_EQ(loadError(bytes(2, {2, 0})), errc::InvalidData);
    EXPECT_EQ(loadError(bytes(3, {3, 0})), errc::InvalidData);
    EXPECT_EQ(Recordset::load(bytes(2, {3, 0}))->value("T").str(), "abc");
    // The values rows point at, and each row's index into them.
    EXPECT_EQ(Recordset::load(bytes(3, {2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0}))
                  ->value("T")
                  .str(),
              "bc");
    EXPECT_EQ(loadError(bytes(3, {2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0})),
              errc::InvalidData);
    EXPECT_EQ(loadError(bytes(3, {2, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0})),
              errc::InvalidData);
    EXPECT_EQ(loadError(bytes(3, {0, 0, 0})), errc::InvalidData);
    // Two rows, the first empty: the second's place is checked all the same.
    Bytes twoRows = {'P', 'L', 'R', 'S', 2, 0, 0, 0, 1, 1, 'T', 7, 0, 0, 0, 0, 0, 0, 1};
    for (uint8_t x :
         std::initializer_list<uint8_t>{2, 0, 0, 0})  // two rows, their statuses, the column's kind
        twoRows.push_back(x);
    twoRows.insert(twoRows.end(), 8, 0);  // no Nulls
    for (uint8_t x : std::initializer_list<uint8_t>{3, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0,
                                                    0, 2,   0,   0,   0, 4, 0, 0, 0, 0})
        twoRows.push_back(x);
    EXPECT_EQ(loadError(twoRows), errc::InvalidData);
    // A recordset's own texts, one after another, are written as lengths.
    auto rs = makeRef<Recordset>();
    rs->appendField("T", FieldType::Text);
    rs->open();
    rs->addNew();
    rs->setValue("T", "abc");
    rs->update();
    rs->updateBatch();
    EXPECT_EQ(rs->save(), bytes(2, {3, 0}));
}

TEST(RecordsetBytes, NestsThroughThePersistHook) {
    auto rs = sample();
    PersistLoader loader = findPersistLoader("Recordset");
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(rs->persistTag(), "Recordset");
    Bytes b;
    ByteWriter w(b);
    w.u8(0xAB);
    rs->persist(w);
    w.u8(0xCD);
    ByteReader r(b);
    EXPECT_EQ(r.u8(), 0xAB);
    ObjectRef o = loader(r, 1);
    EXPECT_EQ(r.u8(), 0xCD);
    EXPECT_TRUE(r.atEnd());
    auto* back = query<Recordset>(o.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(snapshot(*back), snapshot(*rs));
}

// A response read once gives its memory back as its recordset is read: the
// bag holds what the bytes hold, the values before the list, every row of
// it and what comes after it.
TEST(RecordsetBytes, AResponseReadOnceHoldsWhatItsBytesHold) {
    auto rs = makeRef<Recordset>();
    rs->appendField("Code", FieldType::Text, 20);
    rs->appendField("N", FieldType::Long);
    rs->appendField("Name", FieldType::Text, 100);
    rs->open();
    constexpr int kRows = 300000;
    for (int i = 0; i < kRows; ++i) {
        rs->addNew();
        rs->setValue("Code", "К" + std::to_string(i));
        rs->setValue("N", i);
        rs->setValue("Name", "Продукт номер " + std::to_string(i));
    }
    rs->updateBatch();
    PropertyBag bag;
    bag.writeProperty("Before", Variant("преди списъка"));
    bag.writeProperty("List", Variant(ObjectRef(rs)));
    bag.writeProperty("After", Variant(int32_t{42}));
    auto inner = makeRef<PropertyBag>();
    inner->writeProperty("Text", Variant("след списъка"));
    bag.writeProperty("Inner", Variant(ObjectRef(inner)));
    Bytes bytes = bag.contents();
    // Several blocks of 2 MB in each text column to give back.
    ASSERT_GT(bytes.size(), size_t{12} << 20);

    // Bytes the caller keeps are left as they are: read twice, the same.
    PropertyBag::fromContents(bytes);
    auto kept = PropertyBag::fromContents(bytes);
    auto* keptList = query<Recordset>(kept->readProperty("List").object());
    ASSERT_NE(keptList, nullptr);
    keptList->setAbsolutePosition(kRows);
    EXPECT_EQ(keptList->value("Name").str(), "Продукт номер 299999");

    auto read = PropertyBag::readOnce(std::move(bytes));
    EXPECT_EQ(read->readProperty("Before").str(), "преди списъка");
    EXPECT_EQ(read->readProperty("After").toLong(), 42);
    auto* back = query<PropertyBag>(read->readProperty("Inner").object());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->readProperty("Text").str(), "след списъка");
    auto* list = query<Recordset>(read->readProperty("List").object());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->recordCount(), kRows);
    for (int at : {0, 123456, 299999}) {
        list->setAbsolutePosition(at + 1);
        const std::string n = std::to_string(at);
        EXPECT_EQ(list->value("Code").str(), "К" + n);
        EXPECT_EQ(list->value("N").toLong(), at);
        EXPECT_EQ(list->value("Name").str(), "Продукт номер " + n);
    }
}

// A recordset tells ahead at least the bytes it writes, so that a bag holding
// it (a service's answer of a million rows and a few small sets) is written
// into one buffer instead of moving everything written so far for each set.
TEST(RecordsetBytes, TellsAheadAtLeastTheBytesItWrites) {
    auto within = [](const Recordset& rs, const char* what) {
        const size_t told = rs.persistSize(), written = rs.save().size();
        EXPECT_GE(told, written) << what;
        EXPECT_LE(told, written + 1024) << what << ": told far more than written";
    };
    // New, modified (a text grown and one shrunk), deleted rows; nulls.
    auto rs = sample();
    within(*rs, "pending changes");
    rs->setFilter("Code LIKE 'C*' AND IsActive = True");
    within(*rs, "a filter");
    rs->clearFilter();
    rs->updateBatch();
    within(*rs, "changes accepted");
    // A modified row in the middle of another edit: its note's original is
    // the long text the edit keeps aside, no longer in the column.
    rs->setAbsolutePosition(2);
    rs->setValue("Note", std::string(3000, 'n'));
    rs->update();
    rs->updateBatch();
    rs->setValue("Code", "Y");
    rs->update();
    rs->setValue("Note", "");
    ASSERT_EQ(rs->editMode(), EditMode::InProgress);
    ASSERT_EQ(rs->originalValue("Note").str().size(), 3000u);
    within(*rs, "an edit in progress");
    rs->cancelUpdate();

    // A bag of a big set followed by small ones tells its whole size.
    auto big = makeRef<Recordset>();
    big->appendField("Name", FieldType::Text, 100);
    big->appendField("N", FieldType::Long);
    big->open();
    for (int i = 0; i < 5000; ++i) {
        big->addNew();
        big->setValue("Name", "Продукт с дълго име " + std::to_string(i));
        big->setValue("N", i);
    }
    big->update();
    big->updateBatch();
    PropertyBag bag;
    bag.writeProperty("List", Variant(ObjectRef(big)));
    for (const char* name : {"A", "B", "C"})
        bag.writeProperty(name, Variant(ObjectRef(sample())));
    const Bytes bytes = bag.contents();
    EXPECT_GE(bag.persistSize(), bytes.size());
    const ObjectRef list = PropertyBag::fromContents(bytes)->readProperty("List").object();
    auto* back = query<Recordset>(list.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->recordCount(), 5000);
    back->setAbsolutePosition(4321);
    EXPECT_EQ(back->value("Name").str(), "Продукт с дълго име 4320");
}
