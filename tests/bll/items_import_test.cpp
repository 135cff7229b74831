// The items import through the service: the tree of fields offered, a trial
// that checks every row and writes nothing, a commit that writes every row
// or nothing, re-importing that updates instead of duplicating, and files
// read only from below the import folder.
#include <fstream>
#include <tuple>

#include "bll/store/media.h"
#include "bll_support.h"
#include "platform/automation/guid.h"

namespace bll_test {
namespace {

using pelta::FieldType;
using pelta::PropertyBag;
using pelta::Recordset;

// A workbook as the host reads it: headings and rows of cells.
struct Workbook {
    // Headings, targets and each row's cells are matched by position, so index i in all three
    // refers to the same column. The targets must be at least as long as the headings because
    // columnsOf reads targets[i] for every heading.
    std::vector<std::string> headings;
    std::vector<std::string> targets;  // the field each heading is mapped onto ("" none)
    // An empty Variant() stands for an empty cell in these tests. A row may hold fewer cells than
    // there are headings, and dataOf then leaves the trailing columns unset.
    std::vector<std::vector<Variant>> rows;
    // These keys are filled only by dataOf, so they are valid only after an import. They are
    // renewed on every import, which is why the tests read w.keys after calling import and never
    // before.
    std::vector<std::string> keys;  // each row's ZonID
};

// Builds the mapping part of the request, one record per heading. For the heading "Цена" at index
// 4 of catalogue(), this gives SeqNo 5, XlsField "Цена" and OwnField "PL:" followed by the retail
// price list's ID.
Ref<Recordset> columnsOf(const Workbook& w) {
    auto rs = pelta::makeRef<Recordset>();
    rs->appendField("SeqNo", FieldType::Long);
    rs->appendField("XlsField", FieldType::Text, 1000);
    rs->appendField("OwnField", FieldType::Text, 1000);
    rs->open();
    for (size_t i = 0; i < w.headings.size(); ++i) {
        rs->addNew();
        // SeqNo is one-based, so it is i + 1.
        rs->setValue("SeqNo", Variant(static_cast<int32_t>(i + 1)));
        rs->setValue("XlsField", Variant(w.headings[i]));
        // An empty target leaves OwnField unset, which means the column is not mapped onto any
        // field.
        if (!w.targets[i].empty()) rs->setValue("OwnField", Variant(w.targets[i]));
        rs->update();
    }
    return rs;
}

// Builds the data part of the request. It has a Guid column named ZonID, one 255-character text
// column per heading named after the heading itself, and a ZonErr long text column that is left
// empty. It takes the workbook by non-const reference because it rewrites w.keys with fresh GUIDs,
// one per row, in row order.
Ref<Recordset> dataOf(Workbook& w) {
    auto rs = pelta::makeRef<Recordset>();
    rs->appendField("ZonID", FieldType::Guid);
    for (const std::string& h : w.headings)
        rs->appendField(h, FieldType::Text, 255);
    rs->appendField("ZonErr", FieldType::LongText);
    rs->open();
    // Clearing the keys first keeps keys[i] paired with rows[i] when the same workbook is imported
    // again.
    w.keys.clear();
    for (const auto& row : w.rows) {
        rs->addNew();
        w.keys.push_back(pelta::newGuidString());
        rs->setValue("ZonID", Variant(w.keys.back()));
        // Cells are set by position, so row[i] lands in the column named headings[i].
        for (size_t i = 0; i < row.size(); ++i)
            rs->setValue(w.headings[i], row[i]);
        rs->update();
    }
    return rs;
}

// Fixture that turns a Workbook into an ImportNomItems request through admin_ and reads the parts
// of the answer that the tests check. It relies on call, scalar, dump, path_ and dir_ from
// BllTest.
class ItemsImportTest : public BllTest {
protected:
    // Writes Columns, Database and Commit, then any extra properties such as Contragents,
    // ImagePath or Folders. A commit of false asks for the trial, which only checks the rows.
    // Because dataOf runs here, every call gives w new row keys.
    Reply import(Workbook& w, bool commit,
                 const std::vector<std::pair<std::string, Variant>>& extra = {}) {
        PropertyBag req;
        req.writeProperty("Columns", Variant(pelta::ObjectRef(columnsOf(w))));
        req.writeProperty("Database", Variant(pelta::ObjectRef(dataOf(w))));
        req.writeProperty("Commit", Variant(commit));
        for (const auto& [name, value] : extra)
            req.writeProperty(name, value);
        return call(*admin_, "ImportNomItems", &req);
    }
    // Reasons by row key, for the rows the answer rejects.
    static std::map<std::string, std::string> rejected(const Reply& r) {
        // Each record of the Items set is one rejected row. Its ID holds the row's ZonID and its
        // Err holds the reasons.
        std::map<std::string, std::string> out;
        auto items = r.rs("Items");
        // An empty Items set yields an empty map, and the tests read an empty map as "no row
        // rejected".
        if (items->recordCount() == 0) return out;
        for (items->moveFirst(); !items->eof(); items->moveNext())
            out[items->value("ID").toString()] = items->value("Err").toString();
        return out;
    }
    // Reads one count, such as ItemsNum or AttachmentsNum, from the property bag returned as
    // RetVal. The trial fills these counts as well as the commit does.
    static int32_t counter(const Reply& r, const char* name) {
        auto bag = pelta::query<PropertyBag>(r.get("RetVal").object());
        return bag->readProperty(name).toLong();
    }
    // When the query yields null, or no row at all, the result is the string "<null>", so an
    // absent row can be compared like any other value. content() tests for this string.
    std::string text(const std::string& sql, const std::vector<Variant>& params = {}) {
        Variant v = scalar(sql, params);
        return v.isNull() ? "<null>" : v.toString();
    }
    // Looks up the ID of the price list type named 'Дребно'. catalogue() uses it to build its
    // "PL:" target, and the field tree offers the same target.
    std::string retailId() {
        return text("SELECT ID FROM nom_pricelisttypes WHERE Name = 'Дребно'");
    }
    // Looks up the ID of the dimension whose Code is 'GRP'. It is used to build the "DV:" target
    // of the group column.
    std::string groupsId() { return text("SELECT ID FROM nom_dimensions WHERE Code = 'GRP'"); }

    // Two valid rows that map seven columns. The second row leaves VAT and barcode empty and gives
    // its measure as "Литър". It names its group as a path, "Групи продукти\\Битова химия"; the
    // commit test shows this path resolving to the value "Битова химия".
    Workbook catalogue() {
        Workbook w;
        w.headings = {"Код", "Артикул", "Мярка", "ДДС", "Цена", "EAN", "Група"};
        w.targets = {
            "Code", "Name", "Measure", "Vat", "PL:" + retailId(), "Barcode", "DV:" + groupsId()};
        w.rows = {
            {Variant("IMP-1"), Variant("Мед акациев 500 г"), Variant("бр"), Variant("9"),
             Variant("12,40"), Variant("3800000000017"), Variant("Храни")},
            {Variant("IMP-2"), Variant("Кана стъклена"), Variant("Литър"), Variant(), Variant("5"),
             Variant(), Variant("Групи продукти\\Битова химия")},
        };
        return w;
    }
};

// The field tree is one recordset of ID, P_ID, Name and OwnField. Group records carry an empty
// OwnField and are reached through the P_ID of their children.
TEST_F(ItemsImportTest, OffersTheFieldsInGroupsAndTheMediaFolders) {
    Reply r = call(*admin_, "GetNomItemsImport");
    ASSERT_TRUE(r.success);
    auto tree = r.rs("NomDocs");
    // After a find, the matching record is the current one. Every later find is preceded by
    // moveFirst, so that it searches the whole set again.
    ASSERT_TRUE(tree->find("OwnField = 'Name'"));
    const int32_t parent = tree->value("P_ID").toLong();
    EXPECT_EQ(tree->value("Name").toString(), "Име");
    tree->moveFirst();
    ASSERT_TRUE(tree->find("ID = " + std::to_string(parent)));
    EXPECT_EQ(tree->value("Name").toString(), "Продукт");
    EXPECT_EQ(tree->value("OwnField").toString(), "");  // a group: not to be chosen
    tree->moveFirst();
    EXPECT_TRUE(tree->find("OwnField = 'PL:" + retailId() + "'"));
    EXPECT_EQ(tree->value("Name").toString(), "Цена Дребно");
    tree->moveFirst();
    EXPECT_TRUE(tree->find("OwnField = 'DV:" + groupsId() + "'"));
    EXPECT_EQ(tree->value("Name").toString(), "Групи продукти");
    // Each of these targets must be present somewhere in the tree; the code in the failure message
    // names the missing one.
    for (const char* code : {"VE:Code", "VE:Name", "AT:Images", "AT:Files", "Code", "Barcode"}) {
        tree->moveFirst();
        EXPECT_TRUE(tree->find(std::string("OwnField = '") + code + "'")) << code;
    }
    auto folders = r.rs("Folders");
    // The answer also offers three media folders, and "Документи" comes first.
    ASSERT_EQ(folders->recordCount(), 3);
    folders->moveFirst();
    EXPECT_EQ(folders->value("Name").toString(), "Документи");
}

// Three more rows are added to the catalogue. Row 2 has four bad cells, row 3 repeats the code,
// name and barcode of row 0, and row 4 is blank. Comparing the database dump before and after
// shows that the trial wrote nothing. The trial still succeeds with bllError 0, because rejections
// come back as Items and not as an error.
TEST_F(ItemsImportTest, ATrialChecksEveryRowAndWritesNothing) {
    Workbook w = catalogue();
    w.rows.push_back({Variant("IMP-3"), Variant("Кафе на зърна"), Variant("торба"), Variant("120"),
                      Variant("-1"), Variant(), Variant("Плодове")});
    w.rows.push_back({Variant("IMP-1"), Variant("Мед акациев 500 г"), Variant(), Variant(),
                      Variant(), Variant("3800000000017"), Variant()});
    w.rows.push_back({Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant()});
    const std::string before = dump(path_);
    Reply r = import(w, false);
    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.bllError(), 0);
    EXPECT_EQ(dump(path_), before);
    auto errors = rejected(r);
    ASSERT_EQ(errors.size(), 3u);
    // The reasons follow column order: measure, VAT, price, then group. A VAT of "120" and a price
    // of "-1" are both refused.
    EXPECT_EQ(errors[w.keys[2]],
              "Няма мярка 'торба' в колона 'Мярка'.; Невалиден ДДС % '120' в колона 'ДДС'.; "
              "Невалидна цена '-1' в колона 'Цена'.; Няма стойност 'Плодове' в дименсия "
              "'Групи продукти'.");
    EXPECT_EQ(errors[w.keys[3]],
              "Кодът 'IMP-1' се повтаря във файла.; Името 'Мед акациев 500 г' се повтаря във "
              "файла.; Баркодът '3800000000017' се повтаря във файла.");
    // A blank row is told only that its name is missing; no other check is reported for it.
    EXPECT_EQ(errors[w.keys[4]], "Липсва име на продукта.");
    EXPECT_EQ(errors.count(w.keys[0]), 0u);
}

// A long import tells how far it has come: at its start, every 500 rows
// and at its end, the trial as the commit.
TEST_F(ItemsImportTest, ALongImportTellsHowFarItHasCome) {
    // Collects each progress report as the tuple (operation, done, total).
    std::vector<std::tuple<std::string, int64_t, int64_t>> told;
    admin_->setProgress([&](std::string_view operation, int64_t done, int64_t total) {
        told.emplace_back(std::string(operation), done, total);
    });
    Workbook w;
    w.headings = {"Артикул"};
    w.targets = {"Name"};
    // 1201 rows give reports at 0, 500 and 1000, plus the final 1201, which is not a multiple of
    // 500.
    for (int i = 1; i <= 1201; ++i)
        w.rows.push_back({Variant("Стока " + std::to_string(i))});
    // The trial runs first and the commit second. Both must report the same sequence, so told is
    // cleared before each pass.
    for (bool commit : {false, true}) {
        told.clear();
        Reply r = import(w, commit);
        ASSERT_TRUE(r.success);
        ASSERT_EQ(r.bllError(), 0);
        const std::vector<std::tuple<std::string, int64_t, int64_t>> expected = {
            {"ImportNomItems", 0, 1201},
            {"ImportNomItems", 500, 1201},
            {"ImportNomItems", 1000, 1201},
            {"ImportNomItems", 1201, 1201}};
        EXPECT_EQ(told, expected) << (commit ? "commit" : "trial");
    }
    // Only the commit wrote rows, so there are exactly 1201 of these items.
    EXPECT_EQ(text("SELECT COUNT(*) FROM nom_items WHERE Name LIKE 'Стока %'"), "1201");
    // Other operations tell nothing.
    told.clear();
    PropertyBag none;
    // An empty request bag goes to a different operation, and it must not report any progress.
    ASSERT_TRUE(call(*admin_, "GetNomItemsImport", &none).success);
    EXPECT_TRUE(told.empty());
    // Resetting the callback leaves admin_ holding no reference to the local vector told.
    admin_->setProgress({});
}

// The trial's counts are checked first: 2 items, 2 price list rows, 1 barcode (the second row has
// none) and 2 dimension values. After that, the commit and a re-import are checked.
TEST_F(ItemsImportTest, ACommitWritesTheItemsWithTheirListsAndReimportingUpdatesThem) {
    Workbook w = catalogue();
    const int64_t items = scalar("SELECT count(*) FROM nom_items").toInt64();
    Reply trial = import(w, false);
    ASSERT_TRUE(rejected(trial).empty());
    EXPECT_EQ(counter(trial, "ItemsNum"), 2);
    EXPECT_EQ(counter(trial, "PriceListsNum"), 2);
    EXPECT_EQ(counter(trial, "BarcodesNum"), 1);
    EXPECT_EQ(counter(trial, "DimValuesNum"), 2);
    // The trial added no items.
    EXPECT_EQ(scalar("SELECT count(*) FROM nom_items").toInt64(), items);

    Reply r = import(w, true);
    ASSERT_TRUE(r.success);
    ASSERT_TRUE(rejected(r).empty());
    EXPECT_EQ(counter(r, "ItemsNum"), 2);
    EXPECT_EQ(scalar("SELECT count(*) FROM nom_items").toInt64(), items + 2);
    const std::string honey = text("SELECT ID FROM nom_items WHERE Code = 'IMP-1'");
    EXPECT_EQ(text("SELECT Name FROM nom_items WHERE ID = ?1", {Variant(honey)}),
              "Мед акациев 500 г");
    // The measure "Литър" resolves to the measure whose code is "л".
    EXPECT_EQ(text("SELECT m.Code FROM nom_items i JOIN nom_measures m ON m.ID = i.Measure_ID "
                   "WHERE i.Code = 'IMP-2'"),
              "л");
    // VAT 9 as typed; the jug takes the default 20.
    EXPECT_EQ(text("SELECT Vat FROM nom_items WHERE Code = 'IMP-1'"), "90000");
    // VAT is stored times 10000, so 9 becomes 90000 and 20 becomes 200000.
    EXPECT_EQ(text("SELECT Vat FROM nom_items WHERE Code = 'IMP-2'"), "200000");
    // 12.40 with 9 % is 13.516, to the cent 13.52; 5.00 with 20 % is 6.00.
    EXPECT_EQ(text("SELECT BasePrice || '/' || BasePriceWithVat FROM nom_prices "
                   "WHERE Itm_ID = ?1",
                   {Variant(honey)}),
              "1240000000/1352000000");
    // Prices are stored times 10^8. The typed "12,40", read with a decimal comma, gives
    // 1240000000, and 13.52 gives 1352000000. For the jug, 5 with 20 % is 6.00, which gives
    // 600000000.
    EXPECT_EQ(text("SELECT p.BasePriceWithVat FROM nom_prices p JOIN nom_items i ON "
                   "i.ID = p.Itm_ID WHERE i.Code = 'IMP-2'"),
              "600000000");
    // The barcodes column is one text value in which each barcode sits between two \x7f
    // characters.
    EXPECT_EQ(text("SELECT BarCodes FROM nom_items WHERE ID = ?1", {Variant(honey)}),
              "\x7f"
              "3800000000017\x7f");
    EXPECT_EQ(text("SELECT v.Name FROM nom_items i JOIN nom_dimvalues v ON v.ID = i.DimValue_ID "
                   "WHERE i.Code = 'IMP-2'"),
              "Битова химия");

    // The same workbook again, with a new name and price: the same two items.
    w.rows[0][1] = Variant("Мед липов 500 г");
    // The code IMP-1 matches the item written above, so this import updates that item in place.
    w.rows[0][4] = Variant("13");
    Reply again = import(w, true);
    ASSERT_TRUE(rejected(again).empty());
    EXPECT_EQ(scalar("SELECT count(*) FROM nom_items").toInt64(), items + 2);
    EXPECT_EQ(text("SELECT Name FROM nom_items WHERE ID = ?1", {Variant(honey)}),
              "Мед липов 500 г");
    // The price is replaced rather than added: there is still one row, and 13 gives 1300000000.
    EXPECT_EQ(text("SELECT count(*) || '/' || max(BasePrice) FROM nom_prices WHERE Itm_ID = ?1",
                   {Variant(honey)}),
              "1/1300000000");
    // The barcode is not stored a second time.
    EXPECT_EQ(text("SELECT count(*) FROM nom_itemsbarcodes WHERE Itm_ID = ?1", {Variant(honey)}),
              "1");
}

// The added row takes the name of an existing item. That single rejection keeps the two valid rows
// out as well, and the unchanged dump proves it.
TEST_F(ItemsImportTest, ACommitWithOneRejectedRowWritesNothing) {
    Workbook w = catalogue();
    const std::string taken = text("SELECT Name FROM nom_items WHERE Code = '0000001'");
    w.rows.push_back(
        {Variant("IMP-9"), Variant(taken), Variant(), Variant(), Variant(), Variant(), Variant()});
    const std::string before = dump(path_);
    Reply r = import(w, true);
    ASSERT_TRUE(r.success);
    EXPECT_EQ(dump(path_), before);
    auto errors = rejected(r);
    ASSERT_EQ(errors.size(), 1u);
    // The reason names the code of the item that already holds the name.
    EXPECT_EQ(errors[w.keys[2]], "Вече има продукт с име '" + taken + "' (код 0000001).");
}

TEST_F(ItemsImportTest, AnItemWithoutCodeIsNumberedAfterTheGreatestCode) {
    Workbook w;
    w.headings = {"Име"};
    w.targets = {"Name"};
    w.rows = {{Variant("Първи внос")}, {Variant("Втори внос")}};
    // This line commits and checks in one step that no row was rejected.
    ASSERT_TRUE(rejected(import(w, true)).empty());
    // The demo's items are numbered 0000001 to 0000040.
    EXPECT_EQ(text("SELECT Code FROM nom_items WHERE Name = 'Първи внос'"), "41");
    EXPECT_EQ(text("SELECT Code FROM nom_items WHERE Name = 'Втори внос'"), "42");
    // With no measure column, the item takes the measure "бр".
    EXPECT_EQ(text("SELECT m.Code FROM nom_items i JOIN nom_measures m ON m.ID = i.Measure_ID "
                   "WHERE i.Name = 'Първи внос'"),
              "бр");
}

// Vendor columns make a row fail until the request names a vendor through Contragents. With the
// vendor named, the code and name are written for that vendor.
TEST_F(ItemsImportTest, VendorCodesNeedTheVendor) {
    Workbook w;
    w.headings = {"Име", "Код доставчик", "Име доставчик"};
    w.targets = {"Name", "VE:Code", "VE:Name"};
    w.rows = {{Variant("Винт М8"), Variant("V-100"), Variant("Screw M8")}};
    auto errors = rejected(import(w, true));
    EXPECT_EQ(errors[w.keys[0]], "Не е посочен доставчик за кода при доставчика.");
    // The vendor is the first contragent by code.
    const std::string vendor = text("SELECT ID FROM nom_contragents ORDER BY Code LIMIT 1");
    Reply r = import(w, true, {{"Contragents", Variant(vendor)}});
    ASSERT_TRUE(rejected(r).empty());
    EXPECT_EQ(counter(r, "VendorCodesNum"), 1);
    EXPECT_EQ(text("SELECT c.Code || '/' || c.Name FROM nom_cgitemscodes c JOIN nom_items i ON "
                   "i.ID = c.Itm_ID WHERE i.Name = 'Винт М8' AND c.Cg_ID = ?1",
                   {Variant(vendor)}),
              "V-100/Screw M8");
}

TEST_F(ItemsImportTest, PicturesComeOnlyFromBelowTheImportFolder) {
    // The import root lies under the test's own directory. Pictures sit in its photos subfolder,
    // and secret.jpg sits two levels above that subfolder.
    const auto root = dir_ / "import";
    std::filesystem::create_directories(root / "photos");
    std::ofstream(root / "photos" / "honey.jpg") << "jpeg";
    std::ofstream(dir_ / "secret.jpg") << "secret";
    Workbook w;
    w.headings = {"Име", "Снимка"};
    w.targets = {"Name", "AT:Images"};
    // Row 0 names a file that is present, row 1 a relative path that climbs out of the root, and
    // row 2 a file that does not exist.
    w.rows = {{Variant("Мед"), Variant("honey.jpg")},
              {Variant("Тайна"), Variant("../../secret.jpg")},
              {Variant("Липса"), Variant("none.jpg")}};
    // ImagePath is read below the import root, so "honey.jpg" is looked up as
    // root/photos/honey.jpg. ImageFolder is the folder name stored on the attachment.
    const std::vector<std::pair<std::string, Variant>> where = {
        {"ImagePath", Variant("photos")}, {"ImageFolder", Variant("Снимки на продукти")}};
    // No import folder set: nothing may be read.
    EXPECT_EQ(rejected(import(w, false, where))[w.keys[0]],
              "Не е настроена папка, от която се импортират файлове.");

    // ImportRoot is set here; every earlier import had no folder to read from.
    admin_->database().execute("UPDATE sys_settings SET Value = '" + root.string() +
                               "' WHERE Name = 'ImportRoot'");
    auto errors = rejected(import(w, true, where));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[w.keys[1]],
              "Файлът '../../secret.jpg' е извън папката, от която се импортират файлове.");
    EXPECT_EQ(errors[w.keys[2]], "Липсва файл 'none.jpg'.");

    // Only the honey row is kept for the rest of the test.
    w.rows.resize(1);
    // A trial keeps no file.
    ASSERT_TRUE(rejected(import(w, false, where)).empty());
    // Neither a media row nor the media directory exists after the trial.
    EXPECT_EQ(text("SELECT COUNT(*) FROM nom_mediafiles"), "0");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "media"));
    Reply r = import(w, true, where);
    ASSERT_TRUE(rejected(r).empty());
    EXPECT_EQ(counter(r, "AttachmentsNum"), 1);
    // The first picture is stored with IsDef 1 and has no URL. It is kept in the media store, read
    // back by its MediaFile_ID below.
    EXPECT_EQ(text("SELECT a.MediaFileName || '/' || a.FolderName || '/' || a.IsDef || '/' || "
                   "COALESCE(a.MediaFileUrl, '-') FROM nom_itemsattachments a JOIN nom_items i "
                   "ON i.ID = a.Itm_ID WHERE i.Name = 'Мед'"),
              "honey.jpg/Снимки на продукти/1/-")
        << "the picture is the media store's, no path on the server";
    const std::string file = text(
        "SELECT a.MediaFile_ID FROM nom_itemsattachments a JOIN nom_items i ON i.ID = a.Itm_ID "
        "WHERE i.Name = 'Мед'");
    // The stored bytes are the four bytes written into honey.jpg above.
    auto media = pelta::bll::findMedia(admin_->database(), file);
    ASSERT_TRUE(media.has_value());
    EXPECT_EQ(media->name, "honey.jpg");
    auto bytes = pelta::bll::readMedia(admin_->database(), *media);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "jpeg");

    // An item imported again by its code: its picture row is replaced and
    // the same bytes are one file.
    Workbook coded;
    coded.headings = {"Код", "Име", "Снимка"};
    coded.targets = {"Code", "Name", "AT:Images"};
    coded.rows = {{Variant("М-1"), Variant("Мед в буркан"), Variant("honey.jpg")}};
    // Importing twice by code leaves one attachment row for M-1 and one media file. The second
    // file has the same bytes, so no new file is added.
    ASSERT_TRUE(rejected(import(coded, true, where)).empty());
    ASSERT_TRUE(rejected(import(coded, true, where)).empty());
    EXPECT_EQ(text("SELECT COUNT(*) FROM nom_itemsattachments a JOIN nom_items i ON "
                   "i.ID = a.Itm_ID WHERE i.Code = 'М-1'"),
              "1");
    EXPECT_EQ(text("SELECT COUNT(*) FROM nom_mediafiles"), "1");
    // A picture changed on the computer replaces the old one, which goes
    // once no item refers to it.
    std::ofstream(root / "photos" / "honey.jpg") << "jpeg, newer";
    // The changed bytes give M-1 a new file of 11 bytes, the length of "jpeg, newer". The old file
    // stays because 'Мед' still refers to it.
    ASSERT_TRUE(rejected(import(coded, true, where)).empty());
    EXPECT_EQ(text("SELECT COUNT(*) FROM nom_mediafiles"), "2") << "'Мед' keeps the old one";
    EXPECT_EQ(
        text("SELECT m.Size FROM nom_mediafiles m JOIN nom_itemsattachments a ON "
             "a.MediaFile_ID = m.ID JOIN nom_items i ON i.ID = a.Itm_ID WHERE i.Code = 'М-1'"),
        "11");
    EXPECT_TRUE(pelta::bll::findMedia(admin_->database(), file).has_value());
    const std::string newer = text(
        "SELECT a.MediaFile_ID FROM nom_itemsattachments a JOIN nom_items i ON i.ID = a.Itm_ID "
        "WHERE i.Code = 'М-1'");
    // The next change gives M-1 another new file, and the file from the previous step goes because
    // no item refers to it any more.
    std::ofstream(root / "photos" / "honey.jpg") << "jpeg, newest";
    ASSERT_TRUE(rejected(import(coded, true, where)).empty());
    EXPECT_FALSE(pelta::bll::findMedia(admin_->database(), newer).has_value())
        << "nothing refers to the replaced picture";
    EXPECT_EQ(text("SELECT COUNT(*) FROM nom_mediafiles"), "2");
    size_t stored = 0;
    // The directory holds one entry per media row: the file of 'Мед' and the newest file of M-1.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_ / "media"))
        ++stored;
    EXPECT_EQ(stored, 2u);
}

// The SQL string ends in "i.Code = ", so each check appends a quoted code. Each result reads
// type/IsService/IsAccPr/IsAccQuo/PriceScale/store. The store part is "склад" when CgStore_ID
// equals the DefCgStore_ID setting.
TEST_F(ItemsImportTest, ANewItemTakesWhatTheItemsFormGivesANewOne) {
    Workbook w;
    w.headings = {"Код", "Име", "Тип"};
    w.targets = {"Code", "Name", "ItmType"};
    w.rows = {{Variant("DEF-1"), Variant("Лепило"), Variant()},
              {Variant("DEF-2"), Variant("Монтаж"), Variant("Услуга")}};
    ASSERT_TRUE(rejected(import(w, true)).empty());
    // The default type is the demo's "Стока"; a service type makes a service.
    const std::string sql =
        "SELECT COALESCE(t.Name, '-') || '/' || i.IsService || '/' || i.IsAccPr || '/' || "
        "i.IsAccQuo || '/' || i.PriceScale || '/' || CASE WHEN i.CgStore_ID = (SELECT Value FROM "
        "sys_settings WHERE Name = 'DefCgStore_ID') THEN 'склад' ELSE '-' END FROM nom_items i "
        "LEFT JOIN nom_itemtypes t ON t.ID = i.ItmType_ID WHERE i.Code = ";
    // An empty type cell takes the default type and leaves IsService at 0. A type named "Услуга"
    // sets IsService to 1, and all other defaults stay the same.
    EXPECT_EQ(text(sql + "'DEF-1'"), "Стока/0/1/1/2/склад");
    EXPECT_EQ(text(sql + "'DEF-2'"), "Услуга/1/1/1/2/склад");
}

// Files the person uploaded: "Name" and "Data".
Variant uploads(const std::vector<std::pair<std::string, std::string>>& files) {
    // Builds a Name and Binary Data recordset and wraps it as an object Variant, so it can be
    // passed as a request property.
    auto rs = pelta::makeRef<Recordset>();
    rs->appendField("Name", FieldType::Text, 255);
    rs->appendField("Data", FieldType::Binary);
    rs->open();
    for (const auto& [name, bytes] : files) {
        rs->addNew();
        rs->setValue("Name", Variant(name));
        rs->setValue("Data", Variant(pelta::Bytes(bytes.begin(), bytes.end())));
        rs->update();
    }
    return Variant(pelta::ObjectRef(rs));
}

// No import root is set. Pictures and files are taken from the uploaded sets ImageFiles and
// AttachFiles, and they are matched by file name. Row 0 names "снимки/honey.jpg" and is still
// accepted against the upload named "honey.jpg".
TEST_F(ItemsImportTest, UploadedPicturesAndFilesNeedNoImportFolder) {
    Workbook w;
    w.headings = {"Код", "Име", "Снимка", "Файл"};
    w.targets = {"Code", "Name", "AT:Images", "AT:Files"};
    w.rows = {{Variant("UP-1"), Variant("Мед"), Variant("снимки/honey.jpg"), Variant("info.txt")},
              {Variant("UP-2"), Variant("Кафе"), Variant("coffee.jpg"), Variant()},
              {Variant("UP-3"), Variant("Чай"), Variant("empty.jpg"), Variant()}};
    const std::vector<std::pair<std::string, Variant>> where = {
        {"ImageFolder", Variant("Снимки на продукти")},
        {"AttachFolder", Variant("Документи")},
        {"ImageFiles", uploads({{"honey.jpg", "jpeg"}, {"empty.jpg", ""}})},
        {"AttachFiles", uploads({{"info.txt", "Мед от Родопите"}})}};
    // No import folder is set: a name not uploaded is told as such.
    auto errors = rejected(import(w, true, where));
    // Row 1 names a file that was not uploaded, and row 2 names an upload with zero bytes.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[w.keys[1]], "Файлът 'coffee.jpg' не е сред качените файлове.");
    EXPECT_EQ(errors[w.keys[2]], "Файлът 'empty.jpg' е празен.");
    // Row 0 passed, but the rejected rows kept the whole commit out, so no UP- item was written.
    EXPECT_EQ(text("SELECT COUNT(*) FROM nom_items WHERE Code LIKE 'UP-%'"), "0");

    w.rows.resize(1);
    Reply trial = import(w, false, where);
    ASSERT_TRUE(rejected(trial).empty());
    // The trial counts the picture and the file of row 0 as two attachments.
    EXPECT_EQ(counter(trial, "AttachmentsNum"), 2);
    EXPECT_EQ(text("SELECT COUNT(*) FROM nom_mediafiles"), "0") << "a trial keeps no file";
    Reply r = import(w, true, where);
    ASSERT_TRUE(rejected(r).empty());
    // Sizes are counted in bytes. "jpeg" is 4 bytes. "Мед от Родопите" is 13 Cyrillic letters at 2
    // bytes each in UTF-8 plus 2 spaces, which makes 28. The picture gets IsDef 1 and the file
    // gets IsDef 0.
    EXPECT_EQ(text("SELECT group_concat(x, ' | ') FROM (SELECT a.MediaFileName || '/' || "
                   "a.FolderName || '/' || a.IsDef || '/' || m.Size AS x FROM "
                   "nom_itemsattachments a JOIN nom_items i ON i.ID = a.Itm_ID JOIN "
                   "nom_mediafiles m ON m.ID = a.MediaFile_ID WHERE i.Code = 'UP-1' "
                   "ORDER BY a.MediaFileName)"),
              "honey.jpg/Снимки на продукти/1/4 | info.txt/Документи/0/28");
    const std::string file = text(
        "SELECT a.MediaFile_ID FROM nom_itemsattachments a JOIN nom_items i ON i.ID = a.Itm_ID "
        "WHERE i.Code = 'UP-1' AND a.MediaFileName = 'info.txt'");
    auto media = pelta::bll::findMedia(admin_->database(), file);
    ASSERT_TRUE(media.has_value());
    auto bytes = pelta::bll::readMedia(admin_->database(), *media);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "Мед от Родопите");
}

// --- Dimensions of media content ---------------------------------------------

class ItemsImportMediaTest : public ItemsImportTest {
protected:
    // A dimension of items of value type 10; `type` 1 makes it partners'.
    std::string addMediaDimension(const std::string& name, bool active = true, int type = 2) {
        // The dimension is inserted directly into nom_dimensions with value type 10. Its new ID is
        // returned for use as a "DV:" target.
        const std::string id = pelta::newGuidString();
        auto st = admin_->database().prepare(
            "INSERT INTO nom_dimensions (ID, Name, IsActive, Type, ValueType) "
            "VALUES (?1, ?2, ?3, ?4, 10)");
        st->bindText(1, id);
        st->bindText(2, name);
        st->bindInt64(3, active ? 1 : 0);
        st->bindInt64(4, type);
        st->step();
        return id;
    }
    // What the item of `code` keeps for the dimension: its folder, the
    // file's name and the file's bytes ("-" when it keeps nothing).
    std::string content(const std::string& code, const std::string& dimension) {
        const std::string file = text(
            "SELECT d.MediaFile_ID FROM nom_itemsdimmedia d JOIN nom_items i ON "
            "i.ID = d.Itm_ID WHERE i.Code = ?1 AND d.Dimension_ID = ?2",
            {Variant(code), Variant(dimension)});
        // "<null>" from text() means the item keeps no content for this dimension.
        if (file == "<null>") return "-";
        auto media = pelta::bll::findMedia(admin_->database(), file);
        // A failed lookup returns a message instead of the content, so a failing comparison shows
        // which step came up empty.
        if (!media) return "no file " + file;
        auto bytes = pelta::bll::readMedia(admin_->database(), *media);
        if (!bytes) return "no bytes of " + media->name;
        // The result has the form "folder|file name|bytes".
        return text("SELECT FolderName FROM nom_itemsdimmedia WHERE MediaFile_ID = ?1",
                    {Variant(file)}) +
               "|" + media->name + "|" + std::string(bytes->begin(), bytes->end());
    }
    // Row 0 holds HTML, row 1 plain text with spaces around it, and row 2 an empty cell.
    Workbook described(const std::string& dimension) {
        Workbook w;
        w.headings = {"Код", "Име", "Описание"};
        w.targets = {"Code", "Name", "DV:" + dimension};
        w.rows = {{Variant("WEB-1"), Variant("Мед горски"), Variant("<p>Горски <b>мед</b></p>")},
                  {Variant("WEB-2"), Variant("Кафе арабика"), Variant("  Сто процента арабика ")},
                  {Variant("WEB-3"), Variant("Чай мента"), Variant()}};
        return w;
    }
    // Counts every row of the given table.
    std::string count(const char* table) {
        return text(std::string("SELECT COUNT(*) FROM ") + table);
    }
};

// Only active dimensions of type 2 are offered. Each is placed under the group "Дименсии" and
// carries its DimensionValueType. The group dimension is offered too, but with a value type other
// than 10.
TEST_F(ItemsImportMediaTest, OffersTheActiveMediaDimensionsOfItemsWithTheirValueType) {
    const std::string web = addMediaDimension("Описание");
    const std::string old = addMediaDimension("Старо описание", false);
    const std::string partners = addMediaDimension("Описание на клиента", true, 1);
    Reply r = call(*admin_, "GetNomItemsImport");
    ASSERT_TRUE(r.success);
    auto tree = r.rs("NomDocs");
    ASSERT_TRUE(tree->find("OwnField = 'DV:" + web + "'"));
    EXPECT_EQ(tree->value("Name").toString(), "Описание");
    EXPECT_EQ(tree->value("DimensionValueType").toLong(), 10);
    const int32_t parent = tree->value("P_ID").toLong();
    tree->moveFirst();
    ASSERT_TRUE(tree->find("ID = " + std::to_string(parent)));
    EXPECT_EQ(tree->value("Name").toString(), "Дименсии");
    // The group of products is a list: no media content.
    tree->moveFirst();
    ASSERT_TRUE(tree->find("OwnField = 'DV:" + groupsId() + "'"));
    EXPECT_NE(tree->value("DimensionValueType").toLong(), 10);
    for (const std::string& hidden : {old, partners}) {
        tree->moveFirst();
        EXPECT_FALSE(tree->find("OwnField = 'DV:" + hidden + "'")) << hidden;
        // Nor is it a target when a request names it.
        Workbook w;
        w.headings = {"Име", "Описание"};
        w.targets = {"Name", "DV:" + hidden};
        w.rows = {{Variant("Мед"), Variant("<p>Мед</p>")}};
        // Folders is given so that the content does not fail for want of a folder. The hidden
        // dimension's column is ignored: the item counts, but its content does not.
        Reply imported = import(w, false, {{"Folders", Variant("Продукти")}});
        ASSERT_TRUE(rejected(imported).empty());
        EXPECT_EQ(counter(imported, "ItemsNum"), 1);
        EXPECT_EQ(counter(imported, "MediaFilesNum"), 0) << hidden;
    }
}

TEST_F(ItemsImportMediaTest, ATrialCountsTheContentsAndTheCommitFilesThemInTheFolder) {
    const std::string web = addMediaDimension("Описание");
    Workbook w = described(web);
    const std::vector<std::pair<std::string, Variant>> folder = {
        {"Folders", Variant("{5D0A8C31-7E42-4B19-A6F3-2C8E1B9D4A70}")}};  // "Продукти"

    // The folder is given here by ID, while other tests give it by name. The content below shows
    // it stored as "Продукти".
    Reply trial = import(w, false, folder);
    ASSERT_TRUE(trial.success);
    ASSERT_TRUE(rejected(trial).empty());
    EXPECT_EQ(counter(trial, "ItemsNum"), 3);
    EXPECT_EQ(counter(trial, "MediaFilesNum"), 2) << "the empty cell is no content";
    // Content for this dimension counts as a media file, not as a dimension value.
    EXPECT_EQ(counter(trial, "DimValuesNum"), 0);
    EXPECT_EQ(count("nom_mediafiles"), "0");
    EXPECT_EQ(count("nom_itemsdimmedia"), "0");
    EXPECT_EQ(text("SELECT COUNT(*) FROM nom_items WHERE Code LIKE 'WEB-%'"), "0");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "media")) << "a trial writes no file";
    // The trial returns no Files, and the commit returns one per stored content.
    EXPECT_EQ(trial.rs("Files")->recordCount(), 0);

    Reply r = import(w, true, folder);
    ASSERT_TRUE(rejected(r).empty());
    EXPECT_EQ(counter(r, "MediaFilesNum"), 2);
    // Each file is named after the item's code and the dimension's name. HTML content gets .html;
    // plain text gets .txt and loses its surrounding spaces.
    EXPECT_EQ(content("WEB-1", web), "Продукти|WEB-1 Описание.html|<p>Горски <b>мед</b></p>");
    EXPECT_EQ(content("WEB-2", web), "Продукти|WEB-2 Описание.txt|Сто процента арабика");
    EXPECT_EQ(content("WEB-3", web), "-");
    EXPECT_EQ(count("nom_itemsdimmedia"), "2");
    EXPECT_EQ(r.rs("Files")->recordCount(), 2);
    // The other dimensions' values are not touched.
    EXPECT_EQ(text("SELECT COUNT(*) FROM nom_itemsdimvalues d JOIN nom_items i ON "
                   "i.ID = d.Itm_ID WHERE i.Code LIKE 'WEB-%'"),
              "0");

    // The items list shows the file in the dimension's column.
    PropertyBag req;
    // The items list is asked for its dimensions. The dimension's column shows the content's file
    // name and is null for an item without content.
    req.writeProperty("FetchDimensions", Variant(true));
    req.writeProperty("Sets", Variant("List;Dimensions"));
    Reply list = call(*admin_, "GetNomItems", &req);
    ASSERT_TRUE(list.success);
    auto dims = list.rs("Dimensions");
    ASSERT_TRUE(dims->find("Name = 'Описание'"));
    const std::string column = dims->value("FieldName").toString();
    EXPECT_EQ(column, "Dim1");
    auto rows = list.rs("List");
    ASSERT_TRUE(rows->find("Code = 'WEB-1'"));
    EXPECT_EQ(rows->value(column).toString(), "WEB-1 Описание.html");
    rows->moveFirst();
    ASSERT_TRUE(rows->find("Code = 'WEB-3'"));
    EXPECT_TRUE(rows->value(column).isNull());
}

// The content is imported by folder name and then imported again unchanged. Nothing is added the
// second time.
TEST_F(ItemsImportMediaTest, ImportingAgainReplacesTheItemsContentOfTheDimension) {
    const std::string web = addMediaDimension("Описание");
    const std::vector<std::pair<std::string, Variant>> folder = {{"Folders", Variant("Продукти")}};
    Workbook w = described(web);
    ASSERT_TRUE(rejected(import(w, true, folder)).empty());
    const std::string row = text(
        "SELECT d.ID FROM nom_itemsdimmedia d JOIN nom_items i ON i.ID = d.Itm_ID "
        "WHERE i.Code = 'WEB-1'");
    const std::string first = text(
        "SELECT d.MediaFile_ID FROM nom_itemsdimmedia d JOIN nom_items i ON i.ID = d.Itm_ID "
        "WHERE i.Code = 'WEB-1'");

    // The same workbook again: the same files, nothing added.
    ASSERT_TRUE(rejected(import(w, true, folder)).empty());
    EXPECT_EQ(count("nom_itemsdimmedia"), "2");
    EXPECT_EQ(count("nom_mediafiles"), "2");

    // A new text of the first item, none of the second: the first changes,
    // in the same row, and its old file goes; the second keeps its own.
    w.rows[0][2] = Variant("<p>Нов текст</p>");
    w.rows[1][2] = Variant();
    // Row 1's empty cell keeps that item's existing content. Only the changed row is counted, and
    // it moves to the folder "Документи".
    Reply r = import(w, true, {{"Folders", Variant("Документи")}});
    ASSERT_TRUE(rejected(r).empty());
    EXPECT_EQ(counter(r, "MediaFilesNum"), 1);
    EXPECT_EQ(content("WEB-1", web), "Документи|WEB-1 Описание.html|<p>Нов текст</p>");
    EXPECT_EQ(content("WEB-2", web), "Продукти|WEB-2 Описание.txt|Сто процента арабика");
    // The changed content keeps its nom_itemsdimmedia row and only points it at a new file.
    EXPECT_EQ(text("SELECT d.ID FROM nom_itemsdimmedia d JOIN nom_items i ON i.ID = d.Itm_ID "
                   "WHERE i.Code = 'WEB-1'"),
              row);
    EXPECT_EQ(count("nom_itemsdimmedia"), "2");
    EXPECT_FALSE(pelta::bll::findMedia(admin_->database(), first).has_value())
        << "nothing refers to the replaced content";
    EXPECT_EQ(count("nom_mediafiles"), "2");

    // Deleting the item takes its content's file.
    PropertyBag del;
    del.writeProperty("ID", Variant(text("SELECT ID FROM nom_items WHERE Code = 'WEB-1'")));
    // Deleting WEB-1 removes its content row and its file.
    ASSERT_TRUE(call(*admin_, "DelNomItems", &del).success);
    EXPECT_EQ(count("nom_itemsdimmedia"), "1");
    EXPECT_EQ(count("nom_mediafiles"), "1");

    // Deleting the dimension takes the files of its contents.
    Reply dims = call(*admin_, "GetNomDimensions");
    ASSERT_TRUE(dims.success);
    auto rows = dims.rs("Dimensions");
    ASSERT_TRUE(rows->find("ID = '" + web + "'"));
    // The dimension is deleted by saving the dimension set with its record removed. That removes
    // the content left in the dimension and the files behind it.
    rows->deleteRecord();
    PropertyBag save;
    save.writeProperty("Dimensions", Variant(pelta::ObjectRef(rows)));
    Reply saved = call(*admin_, "UpdNomDimensions", &save);
    ASSERT_EQ(saved.bllError(), 0);
    EXPECT_EQ(count("nom_itemsdimmedia"), "0");
    EXPECT_EQ(count("nom_mediafiles"), "0");
}

TEST_F(ItemsImportMediaTest, AFolderNotOfTheCatalogueIsRefusedAndNothingIsWritten) {
    const std::string web = addMediaDimension("Описание");
    Workbook w = described(web);
    auto errors = rejected(import(w, true));
    // Only the two rows with content need a folder, so the blank third row is not rejected.
    ASSERT_EQ(errors.size(), 2u) << "the row without content needs no folder";
    EXPECT_EQ(errors[w.keys[0]], "Не е посочена папка на медия каталога за колона 'Описание'.");
    // A name that is not a folder of the catalogue is refused. This includes names shaped like
    // paths.
    for (const char* folder : {"Архив", "../../tmp", "/etc"}) {
        errors = rejected(import(w, true, {{"Folders", Variant(folder)}}));
        ASSERT_EQ(errors.size(), 2u) << folder;
        EXPECT_EQ(errors[w.keys[1]], "Няма такава папка в медия каталога за колона 'Описание'.")
            << folder;
    }
    // A folder put out of use is no longer offered.
    admin_->database().execute("UPDATE nom_mediafolders SET IsActive = 0 WHERE Name = 'Документи'");
    EXPECT_EQ(rejected(import(w, true, {{"Folders", Variant("Документи")}})).size(), 2u);
    // None of these attempts wrote an item, a media file or the media directory.
    EXPECT_EQ(text("SELECT COUNT(*) FROM nom_items WHERE Code LIKE 'WEB-%'"), "0");
    EXPECT_EQ(count("nom_mediafiles"), "0");
    EXPECT_EQ(count("nom_itemsdimmedia"), "0");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "media"));
}

}  // namespace
}  // namespace bll_test
