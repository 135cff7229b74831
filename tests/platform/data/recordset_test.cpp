// Recordset shape, cursor, editing with row status, batches, bookmarks,
// sort, find and clones.
#include "platform/data/recordset.h"

#include <gtest/gtest.h>

#include "platform/automation/error.h"

using namespace pelta;

namespace {

Ref<Recordset> items() {
    auto rs = makeRef<Recordset>();
    rs->appendField("ID", FieldType::Long, 0, false);
    rs->appendField("Code", FieldType::Text, 10);
    rs->appendField("Name", FieldType::Text, 50);
    rs->appendDecimalField("Price", 19, 4);
    rs->appendField("IsActive", FieldType::Boolean);
    rs->open();
    return rs;
}

// Adds and commits one row. The price is parsed from text so the Decimal is exact, and the
// dereference assumes the text parses. The new row is left current with status New until a batch
// is applied.
void add(Recordset& rs, int32_t id, const char* code, const char* name, const char* price = "1") {
    rs.addNew();
    rs.setValue("ID", id);
    rs.setValue("Code", code);
    rs.setValue("Name", name);
    rs.setValue("Price", Variant(*Decimal::parse(price)));
    rs.setValue("IsActive", true);
    rs.update();
}

// The IDs of the visible rows in cursor order; leaves the cursor at EOF.
std::vector<int32_t> ids(Recordset& rs) {
    std::vector<int32_t> out;
    // recordCount counts only the rows the current filter lets through, so with none visible
    // nothing is read.
    if (rs.recordCount() == 0) return out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out.push_back(rs.value("ID").toLong());
    return out;
}

// Runs f and returns the number of the Error it throws, or 0 if it returns normally. An exception
// of any other type passes through to the test.
int32_t errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.number();
    }
    return 0;
}

// Five rows with IDs 1 to 5 in that order. The names mix Cyrillic and Latin letters and cases for
// the sort and find tests. updateBatch leaves every row Unmodified, so status checks start from no
// pending changes.
Ref<Recordset> fiveItems() {
    auto rs = items();
    add(*rs, 1, "A1", "Ябълка");
    add(*rs, 2, "B2", "банан");
    add(*rs, 3, "C3", "Apple");
    add(*rs, 4, "D4", "Банан");
    add(*rs, 5, "E5", "ананас");
    rs->updateBatch();
    return rs;
}

}  // namespace

TEST(RecordsetShape, FieldsAreFoundWithoutRegardToCaseIncludingCyrillic) {
    auto rs = makeRef<Recordset>();
    rs->appendField("Име", FieldType::Text, 20);
    rs->appendField("Code", FieldType::Text, 10);
    // Lookups compare whole names without regard to case, so a longer name or a prefix gives -1.
    EXPECT_EQ(rs->fieldIndex("CODE"), 1);
    EXPECT_EQ(rs->fieldIndex("иМЕ"), 0);
    EXPECT_EQ(rs->fieldIndex("Codes"), -1);
    EXPECT_EQ(rs->fieldIndex("Cod"), -1);
    // A sign that folds to an ASCII letter of fewer bytes (the Kelvin sign
    // to "k") names the same field as the letter.
    rs->appendField("kg", FieldType::Long);
    EXPECT_EQ(rs->fieldIndex("\xE2\x84\xAAG"), 2);
    // After folding, a name must still match in full: the sign alone is not "kg".
    EXPECT_EQ(rs->fieldIndex("\xE2\x84\xAA"), -1);
    // A name that differs from an existing one only in case counts as a duplicate.
    EXPECT_EQ(errorOf([&] { rs->appendField("code", FieldType::Long); }),
              rserr::ObjectInCollection);
    rs->open();
    EXPECT_EQ(errorOf([&] { rs->appendField("X", FieldType::Long); }), rserr::ObjectOpen);
    EXPECT_EQ(errorOf([&] { rs->field("Nope"); }), rserr::ItemNotFound);
    // definedSize is the size given to appendField, here 10 for "Code", found through the
    // lower-case name.
    EXPECT_EQ(rs->field("code").definedSize(), 10u);
}

TEST(RecordsetShape, ClosedRecordsetRefusesCursorWork) {
    auto rs = makeRef<Recordset>();
    rs->appendField("A", FieldType::Long);
    // Defining fields works on a closed recordset, but adding and moving need open().
    EXPECT_EQ(errorOf([&] { rs->addNew(); }), rserr::ObjectClosed);
    EXPECT_EQ(errorOf([&] { rs->moveFirst(); }), rserr::ObjectClosed);
}

TEST(RecordsetValues, EachTypeKeepsItsValueAndKind) {
    auto rs = makeRef<Recordset>();
    rs->appendField("B", FieldType::Boolean);
    rs->appendField("L", FieldType::Long);
    rs->appendField("D", FieldType::Double);
    rs->appendField("C", FieldType::Currency);
    rs->appendDecimalField("N", 10, 2);
    rs->appendField("T", FieldType::Date);
    rs->appendField("G", FieldType::Guid);
    rs->appendField("S", FieldType::Text, 5);
    rs->appendField("M", FieldType::LongText);
    rs->appendField("Y", FieldType::Binary, 4);
    rs->open();
    rs->addNew();
    // setValue converts each Variant to its field's type, as the text "True" becoming a Boolean
    // shows.
    rs->setValue("B", "True");
    rs->setValue("L", 42.6);  // rounds as CLng
    rs->setValue("D", 1.5);
    rs->setValue("C", "12.34567");
    rs->setValue("N", 1.005);  // rounded half away from zero to the scale
    rs->setValue("T", makeDate(2024, 2, 29, 13, 30));
    rs->setValue("G", "{6f9619ff-8b86-d011-b42d-00c04fc964ff}");
    // The Text size counts characters, not bytes: these four letters take eight UTF-8 bytes yet
    // fit a size of 5.
    rs->setValue("S", "Иван");
    rs->setValue("M", std::string(100000, 'x'));
    rs->setValue("Y", Bytes{1, 2, 3});
    rs->update();
    EXPECT_EQ(rs->value("B"), Variant(true));
    EXPECT_EQ(rs->value("L"), Variant(int32_t{43}));
    EXPECT_EQ(rs->value("D"), Variant(1.5));
    EXPECT_EQ(rs->value("C").type(), VarType::Currency);
    EXPECT_EQ(rs->value("C").rawCurrency(), 123457);
    EXPECT_EQ(rs->value("N").type(), VarType::Decimal);
    EXPECT_EQ(rs->value("N").toString(), "1.01");
    EXPECT_EQ(rs->value("T").type(), VarType::Date);
    EXPECT_EQ(rs->value("G").str(), "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    EXPECT_EQ(rs->value("S").str(), "Иван");  // four characters fit five
    EXPECT_EQ(rs->value("M").str().size(), 100000u);
    EXPECT_EQ(rs->value("Y"), Variant(Bytes{1, 2, 3}));
    EXPECT_TRUE(rs->field("M").value().isString());
}

TEST(RecordsetValues, ValuesThatDoNotFitAreRefused) {
    auto rs = makeRef<Recordset>();
    rs->appendField("S", FieldType::Text, 3);
    rs->appendField("K", FieldType::Long, 0, false);
    rs->appendDecimalField("N", 5, 2);
    rs->appendField("G", FieldType::Guid);
    rs->appendField("Y", FieldType::Binary, 2);
    rs->open();
    rs->addNew();
    // Four characters exceed a Text size of 3.
    EXPECT_EQ(errorOf([&] { rs->setValue("S", "абвг"); }), rserr::MultipleStep);
    EXPECT_EQ(errorOf([&] { rs->setValue("K", Variant::null()); }), rserr::MultipleStep);
    EXPECT_EQ(errorOf([&] { rs->setValue("K", "many"); }), rserr::MultipleStep);
    // Precision 5 with scale 2 leaves three digits before the point, so 1000 needs four and is
    // refused, while 999.99 fits exactly.
    EXPECT_EQ(errorOf([&] { rs->setValue("N", 1000); }), rserr::MultipleStep);
    EXPECT_EQ(errorOf([&] { rs->setValue("N", 999.99); }), 0);
    EXPECT_EQ(errorOf([&] { rs->setValue("G", "not a guid"); }), rserr::MultipleStep);
    EXPECT_EQ(errorOf([&] { rs->setValue("Y", Bytes{1, 2, 3}); }), rserr::MultipleStep);
    EXPECT_TRUE(rs->value("S").isNull());  // a refused value leaves the old one
}

TEST(RecordsetCursor, EmptyRecordsetIsAtBothEnds) {
    auto rs = items();
    EXPECT_TRUE(rs->bof());
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(rs->recordCount(), 0);
    rs->moveFirst();
    rs->moveLast();
    EXPECT_TRUE(rs->bof() && rs->eof());
    EXPECT_EQ(errorOf([&] { rs->moveNext(); }), rserr::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs->value("ID"); }), rserr::NoCurrentRecord);
}

TEST(RecordsetCursor, MovesAndPositions) {
    auto rs = fiveItems();
    EXPECT_EQ(rs->recordCount(), 5);
    rs->moveFirst();
    // Positions count from 1.
    EXPECT_EQ(rs->absolutePosition(), 1);
    rs->moveLast();
    EXPECT_EQ(rs->value("ID").toLong(), 5);
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    // Past the last row, absolutePosition gives kPosEof rather than a row number.
    EXPECT_EQ(rs->absolutePosition(), kPosEof);
    EXPECT_EQ(errorOf([&] { rs->moveNext(); }), rserr::NoCurrentRecord);
    rs->movePrevious();
    EXPECT_EQ(rs->value("ID").toLong(), 5);
    // From ID 5, move(-3) lands on ID 2. move(-5) from there runs past the start and stops at BOF
    // without throwing.
    rs->move(-3);
    EXPECT_EQ(rs->value("ID").toLong(), 2);
    rs->move(-5);
    EXPECT_TRUE(rs->bof());
    EXPECT_EQ(rs->absolutePosition(), kPosBof);
    rs->setAbsolutePosition(4);
    EXPECT_EQ(rs->value("ID").toLong(), 4);
    Variant bm = rs->bookmark();
    rs->moveFirst();
    // A bookmark argument makes the move count from the bookmarked row (ID 4) instead of the
    // current one (ID 1), so 1 lands on ID 5.
    rs->move(1, bm);
    EXPECT_EQ(rs->value("ID").toLong(), 5);
    // Valid positions run from 1 to recordCount, so 6 of 5 rows is refused.
    EXPECT_EQ(errorOf([&] { rs->setAbsolutePosition(6); }), rserr::InvalidArgument);
}

TEST(RecordsetEditing, StatusFollowsEditsAndBatches) {
    auto rs = fiveItems();
    rs->moveFirst();
    EXPECT_EQ(rs->status(), RowStatus::Unmodified);
    // setValue on the current row starts an edit without a separate begin call.
    rs->setValue("Name", "Круша");
    EXPECT_EQ(rs->editMode(), EditMode::InProgress);
    rs->update();
    EXPECT_EQ(rs->status(), RowStatus::Modified);
    EXPECT_EQ(rs->value("Name").str(), "Круша");
    // originalValue gives the value as of the last batch, not as of the last update.
    EXPECT_EQ(rs->originalValue("Name").str(), "Ябълка");
    // A second edit keeps the first original value.
    rs->setValue("Name", "Слива");
    rs->moveNext();  // moving updates the edit
    rs->movePrevious();
    EXPECT_EQ(rs->value("Name").str(), "Слива");
    EXPECT_EQ(rs->originalValue("Name").str(), "Ябълка");

    rs->moveNext();
    rs->setValue("Code", "ZZ");
    // cancelUpdate discards only the edit that has not yet been updated.
    rs->cancelUpdate();
    EXPECT_EQ(rs->value("Code").str(), "B2");
    EXPECT_EQ(rs->status(), RowStatus::Unmodified);
    rs->deleteRecord();
    EXPECT_EQ(rs->recordCount(), 4);

    add(*rs, 6, "F6", "Нов");
    EXPECT_EQ(rs->status(), RowStatus::New);
    EXPECT_TRUE(rs->originalValue("Name").isNull());

    // The Pending filter shows every row with a change waiting, deleted ones included, here IDs 1,
    // 2 and 6.
    rs->setFilter(FilterGroup::Pending);
    EXPECT_EQ(rs->recordCount(), 3);
    std::vector<RowStatus> st;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        st.push_back(rs->status());
    EXPECT_EQ(st,
              (std::vector<RowStatus>{RowStatus::Modified, RowStatus::Deleted, RowStatus::New}));

    // Applying the batch drops the deleted row and makes the others Unmodified, with originals
    // equal to their values.
    rs->updateBatch();
    EXPECT_EQ(rs->recordCount(), 0);  // nothing pending
    rs->clearFilter();
    EXPECT_EQ(ids(*rs), (std::vector<int32_t>{1, 3, 4, 5, 6}));
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        EXPECT_EQ(rs->status(), RowStatus::Unmodified);
        EXPECT_EQ(rs->originalValue("Name"), rs->value("Name"));
    }
}

TEST(RecordsetEditing, CancelBatchRestoresEverything) {
    auto rs = fiveItems();
    rs->moveFirst();
    rs->setValue("Price", 99);
    rs->update();
    rs->moveNext();
    rs->deleteRecord();
    add(*rs, 6, "F6", "Нов");
    rs->moveLast();
    // The modified price, the deleted row 2 and the added row 6 are all undone, even with the
    // cursor on the new row.
    rs->cancelBatch();
    EXPECT_EQ(ids(*rs), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    rs->moveFirst();
    EXPECT_EQ(rs->value("Price").toString(), "1");
    EXPECT_EQ(rs->status(), RowStatus::Unmodified);
}

// A row changed a field at a time, over several edits: each field keeps its
// value from before the row's first change, whichever edit changed it; a
// cancelled edit undoes only its own fields, a cancelled batch all of them,
// and the byte form carries every field's original.
TEST(RecordsetEditing, EachFieldKeepsItsValueFromBeforeTheFirstChange) {
    auto rs = fiveItems();
    rs->moveFirst();
    rs->setValue("Name", "Круша");
    rs->setValue("Name", "Слива");
    rs->update();
    rs->setValue("Price", Variant(*Decimal::parse("2.5")));
    rs->update();
    rs->setValue("Name", "Дюля");
    rs->setValue("Code", "Q9");
    EXPECT_EQ(rs->originalValue("Code").str(), "A1");
    // Only this edit's Name and Code are undone. The Price set by the earlier update stays.
    rs->cancelUpdate();
    EXPECT_EQ(rs->value("Name").str(), "Слива");
    EXPECT_EQ(rs->value("Code").str(), "A1");
    EXPECT_EQ(rs->value("Price").toString(), "2.5");
    EXPECT_EQ(rs->originalValue("Name").str(), "Ябълка");
    EXPECT_EQ(rs->originalValue("Price").toString(), "1");
    EXPECT_EQ(rs->originalValue("ID").toLong(), 1);

    // Saved with the edit still pending: the code's original is the first.
    rs->setValue("Code", "Q9");
    // save runs while Code's edit is still pending. The loaded copy holds Q9 as its value, A1 as
    // its original, and Modified status.
    auto back = Recordset::load(rs->save());
    back->moveFirst();
    EXPECT_EQ(back->status(), RowStatus::Modified);
    EXPECT_EQ(back->value("Code").str(), "Q9");
    EXPECT_EQ(back->originalValue("Code").str(), "A1");
    EXPECT_EQ(back->originalValue("Name").str(), "Ябълка");
    EXPECT_EQ(back->originalValue("Price").toString(), "1");
    EXPECT_EQ(back->originalValue("IsActive").toBool(), true);

    rs->update();
    EXPECT_EQ(rs->originalValue("Code").str(), "A1");
    rs->cancelBatch();
    rs->moveFirst();
    EXPECT_EQ(rs->status(), RowStatus::Unmodified);
    EXPECT_EQ(rs->value("Name").str(), "Ябълка");
    EXPECT_EQ(rs->value("Code").str(), "A1");
    EXPECT_EQ(rs->value("Price").toString(), "1");
    // The loaded copy cancels back to the originals it carried in its bytes.
    back->cancelBatch();
    back->moveFirst();
    EXPECT_EQ(back->value("Name").str(), "Ябълка");
    EXPECT_EQ(back->value("Code").str(), "A1");
}

TEST(RecordsetEditing, CancelledAddNewLeavesNoRow) {
    auto rs = fiveItems();
    rs->addNew();
    rs->setValue("ID", 9);
    EXPECT_EQ(rs->editMode(), EditMode::Add);
    // Cancelling an add removes the row entirely and returns to the row that was current before
    // addNew (ID 5), leaving nothing pending.
    rs->cancelUpdate();
    EXPECT_EQ(rs->recordCount(), 5);
    EXPECT_EQ(rs->value("ID").toLong(), 5);
    rs->setFilter(FilterGroup::Pending);
    EXPECT_EQ(rs->recordCount(), 0);
}

TEST(RecordsetEditing, DeleteEveryRowWhileMoving) {
    auto rs = fiveItems();
    rs->moveFirst();
    while (!rs->eof()) {
        rs->deleteRecord();
        // Each deleted row stays current until moveNext steps past it, so the loop walks all five.
        rs->moveNext();
    }
    EXPECT_EQ(rs->recordCount(), 0);
    EXPECT_TRUE(rs->bof() && rs->eof());
    rs->setFilter(FilterGroup::Pending);
    // Deleted rows still count under the Pending filter until a batch is applied.
    EXPECT_EQ(rs->recordCount(), 5);
}

TEST(RecordsetEditing, CurrentRowDeletedThenCountedStaysInPlace) {
    auto rs = fiveItems();
    rs->setAbsolutePosition(3);
    rs->deleteRecord();
    EXPECT_EQ(rs->recordCount(), 4);
    // The deleted row keeps its place: reading it fails, moveNext goes to the next row (ID 4), and
    // movePrevious goes to the one before.
    EXPECT_EQ(errorOf([&] { rs->value("ID"); }), rserr::NoCurrentRecord);
    rs->moveNext();
    EXPECT_EQ(rs->value("ID").toLong(), 4);
    // After the first deletion the visible rows are 1, 2, 4 and 5, so position 3 is ID 4.
    rs->setAbsolutePosition(3);
    rs->deleteRecord();
    EXPECT_EQ(rs->recordCount(), 3);
    rs->movePrevious();
    // ID 4 was just deleted, so the previous row is ID 2.
    EXPECT_EQ(rs->value("ID").toLong(), 2);
    // The last row deleted and counted: not yet EOF, MoveNext gets there.
    rs->moveLast();
    rs->deleteRecord();
    EXPECT_EQ(rs->recordCount(), 2);
    EXPECT_FALSE(rs->eof());
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    rs->movePrevious();
    EXPECT_EQ(rs->value("ID").toLong(), 2);
}

TEST(RecordsetBookmarks, StableAcrossFilterAndSort) {
    auto rs = fiveItems();
    rs->setAbsolutePosition(4);
    Variant bm4 = rs->bookmark();
    rs->moveFirst();
    Variant bm1 = rs->bookmark();
    // compareBookmarks follows the current order: -1 when the first row comes earlier. Under ID
    // DESC the same pair compares as 1.
    EXPECT_EQ(rs->compareBookmarks(bm1, bm4), -1);
    rs->setSort("ID DESC");
    rs->setBookmark(bm4);
    EXPECT_EQ(rs->value("Code").str(), "D4");
    EXPECT_EQ(rs->compareBookmarks(bm1, bm4), 1);
    rs->setFilter("Code = 'D4' OR Code = 'A1'");
    rs->setBookmark(bm1);
    EXPECT_EQ(rs->value("ID").toLong(), 1);
    EXPECT_EQ(rs->bookmark(), bm1);
    rs->setFilter("Code = 'A1'");
    // setBookmark refuses the bookmark of a row the filter hides, a number that names no row, and
    // a string.
    EXPECT_EQ(errorOf([&] { rs->setBookmark(bm4); }), rserr::InvalidArgument);
    EXPECT_EQ(errorOf([&] { rs->setBookmark(Variant(1e9)); }), rserr::InvalidArgument);
    EXPECT_EQ(errorOf([&] { rs->setBookmark(Variant("x")); }), rserr::InvalidArgument);
    // Bookmark filter keeps the current order.
    rs->clearFilter();
    std::vector<Variant> bms{bm1, bm4};
    // An array of bookmarks used as a filter shows just those rows. They appear in sort order (ID
    // DESC) rather than array order, and filter() returns the array.
    rs->setFilter(Variant(bms));
    EXPECT_EQ(ids(*rs), (std::vector<int32_t>{4, 1}));
    EXPECT_EQ(rs->filter().type(), VarType::Array);
    // A bookmark of a row that is gone is refused.
    rs->clearFilter();
    rs->setBookmark(bm4);
    rs->deleteRecord();
    // Once the deletion is applied, the bookmark names no row.
    rs->updateBatch();
    EXPECT_EQ(errorOf([&] { rs->setBookmark(bm4); }), rserr::InvalidArgument);
}

TEST(RecordsetSort, BulgarianCollationStableAndMultiKey) {
    auto rs = fiveItems();
    add(*rs, 6, "F6", "банан");
    // Only ID is set, so Name stays Null.
    rs->addNew();  // Name Null sorts first
    rs->setValue("ID", 7);
    rs->update();
    rs->setSort("Name");
    // Cyrillic before Latin in Bulgarian; lower case before upper within the
    // same letters; equal names keep their order (2 before 6).
    EXPECT_EQ(ids(*rs), (std::vector<int32_t>{7, 5, 2, 6, 4, 1, 3}));
    rs->setSort("[Name] DESC, ID DESC");
    // The second key breaks the tie between IDs 2 and 6, which share a name.
    EXPECT_EQ(ids(*rs), (std::vector<int32_t>{3, 1, 4, 6, 2, 5, 7}));
    EXPECT_EQ(rs->sort(), "[Name] DESC, ID DESC");
    // A filter applies over the sorted order.
    rs->setFilter("Name LIKE 'б*'");
    EXPECT_EQ(ids(*rs), (std::vector<int32_t>{4, 6, 2}));
    // An empty sort goes back to the order in which the rows were added.
    rs->setSort("");
    EXPECT_EQ(ids(*rs), (std::vector<int32_t>{2, 4, 6}));
}

TEST(RecordsetSort, MalformedSortNamesThePosition) {
    auto rs = fiveItems();
    try {
        rs->setSort("Name ASC, Nope DESC");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), rserr::InvalidArgument);
        // Positions count from 1: "Nope" begins at the eleventh character of "Name ASC, Nope
        // DESC".
        EXPECT_NE(e.description().find("position 11"), std::string::npos) << e.description();
    }
    // Two names with no comma between them are refused.
    EXPECT_EQ(errorOf([&] { rs->setSort("Name Code"); }), rserr::InvalidArgument);
}

TEST(RecordsetFind, ForwardBackwardSkipAndStart) {
    auto rs = fiveItems();
    rs->moveFirst();
    // Text compares without regard to case, so 'c3' finds C3.
    EXPECT_TRUE(rs->find("Code = 'c3'"));
    EXPECT_EQ(rs->value("ID").toLong(), 3);
    EXPECT_TRUE(rs->find("Name LIKE '*нан*'"));  // the current row counts
    EXPECT_EQ(rs->value("ID").toLong(), 4);
    // A skip of 1 starts the search one row past the current row.
    EXPECT_TRUE(rs->find("Name LIKE '*нан*'", 1));
    EXPECT_EQ(rs->value("ID").toLong(), 5);
    EXPECT_TRUE(rs->find("Name LIKE 'БАН*'", 1, SearchDirection::Backward));
    EXPECT_EQ(rs->value("ID").toLong(), 4);
    // Searching backward from ID 4 while skipping it finds no D4. A failed search leaves the
    // cursor at BOF going backward and at EOF going forward.
    EXPECT_FALSE(rs->find("Code = 'D4'", 1, SearchDirection::Backward));
    EXPECT_TRUE(rs->bof());
    rs->setAbsolutePosition(5);
    Variant last = rs->bookmark();
    rs->moveFirst();
    // A start bookmark sets where the search begins. Forward from ID 5, no row has ID < 3, while
    // backward from it ID 2 comes first.
    EXPECT_FALSE(rs->find("ID < 3", 0, SearchDirection::Forward, last));
    EXPECT_TRUE(rs->eof());
    EXPECT_TRUE(rs->find("ID < 3", 0, SearchDirection::Backward, last));
    EXPECT_EQ(rs->value("ID").toLong(), 2);
    // find takes one comparison only. AND and OR are both refused.
    EXPECT_EQ(errorOf([&] { rs->find("ID = 1 AND Code = 'A1'"); }), rserr::InvalidArgument);
    EXPECT_EQ(errorOf([&] { rs->find("ID = 1 OR ID = 2"); }), rserr::InvalidArgument);
}

TEST(RecordsetClone, SharesRowsButNotCursorFilterOrSort) {
    auto rs = fiveItems();
    rs->setFilter("ID > 2");
    rs->setSort("ID DESC");
    auto c = rs->clone();
    EXPECT_EQ(c->recordCount(), 5);
    // The clone has no filter or sort, and its cursor starts on the first row in added order.
    EXPECT_EQ(c->value("ID").toLong(), 1);
    EXPECT_TRUE(c->filter() == Variant(int32_t{0}));

    // A change through the clone is seen through the original.
    c->setAbsolutePosition(5);
    c->setValue("Name", "Манго");
    c->update();
    rs->moveFirst();
    EXPECT_EQ(rs->value("Name").str(), "Манго");
    EXPECT_EQ(rs->status(), RowStatus::Modified);

    // A row added through either is seen by the other.
    add(*c, 10, "X", "Нова");
    // Rows added under a sort go to the end of the view, so the original shows 5, 4, 3, 10. That
    // is 4 rows, and moveLast reaches 10.
    EXPECT_EQ(rs->recordCount(), 4);  // matches ID > 2
    rs->moveLast();
    EXPECT_EQ(rs->value("ID").toLong(), 10);
    add(*rs, 11, "Y", "Още");
    // The clone, unfiltered, sees IDs 1 to 5 plus 10 and 11.
    EXPECT_EQ(c->recordCount(), 7);

    // Deleting through the original removes the row from the clone.
    rs->moveFirst();
    // The first row under the sort is still ID 5, since added rows sit after the sorted ones.
    Variant bm = rs->bookmark();
    rs->deleteRecord();
    EXPECT_EQ(c->recordCount(), 6);
    EXPECT_EQ(errorOf([&] { c->setBookmark(bm); }), rserr::InvalidArgument);

    // Bookmarks are shared.
    rs->moveFirst();
    Variant bm4 = rs->bookmark();
    c->setBookmark(bm4);
    EXPECT_EQ(c->value("ID").toLong(), rs->value("ID").toLong());

    // Batches act on the shared rows.
    c->cancelBatch();
    rs->clearFilter();
    EXPECT_EQ(rs->recordCount(), 5);
    rs->setBookmark(bm);
    EXPECT_EQ(rs->value("Name").str(), "ананас");
    EXPECT_EQ(rs->status(), RowStatus::Unmodified);

    // The clone outlives the original.
    rs.reset();
    EXPECT_EQ(c->recordCount(), 5);
}
