// The items import: the tree of fields a workbook's columns may be mapped
// onto, and the import of the workbook's rows. A trial checks every row as
// the commit does and writes nothing; the commit writes every row or, when
// one is rejected, nothing. A row whose code names an item already there
// updates that item. The text of a column mapped onto a dimension of media
// content becomes a file of the media store, filed under the folder chosen,
// and the item's value of that dimension.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "bll/operations/items.h"
#include "bll/operations/operations.h"
#include "bll/service.h"
#include "bll/store/media.h"
#include "platform/automation/guid.h"

namespace pelta::bll {

namespace {

namespace fs = std::filesystem;

// Both operations require this screen with the Create right before they read or write anything.
constexpr char kScreen[] = "ctxItems";
// How often a long import tells how far it has come, in rows.
constexpr int64_t kProgressRows = 500;

// --- The tree of target fields ------------------------------------------

struct TreeWriter {
    // This is the recordset answered as "NomDocs", with one row per group or field. IDs come from
    // `next` in the order rows are added (1, 2, 3 and so on), and every field row gives its
    // group's ID as P_ID.
    Ref<Recordset> rs = makeRef<Recordset>();
    int32_t next = 0;

    // Every row carries these columns. A group leaves P_ID and DimensionValueType unset, and a
    // field leaves DimensionValueType unset when its value type is zero.
    TreeWriter() {
        rs->appendField("ID", FieldType::Long, 0, false);
        rs->appendField("OwnField", FieldType::Text, 1000);
        rs->appendField("Level", FieldType::Long);
        rs->appendField("Name", FieldType::Text, 255);
        rs->appendField("P_ID", FieldType::Long);
        rs->appendField("Descr", FieldType::Text, 1000);
        rs->appendField("DimensionValueType", FieldType::Long);
        rs->open();
    }
    // Adds a top-level row with Level 0, an empty OwnField and Descr equal to Name. It returns the
    // new ID, which the fields added under it take as their parent.
    int32_t group(const std::string& name) {
        rs->addNew();
        rs->setValue("ID", Variant(++next));
        rs->setValue("OwnField", Variant(std::string()));
        rs->setValue("Level", Variant(int32_t{0}));
        rs->setValue("Name", Variant(name));
        rs->setValue("Descr", Variant(name));
        rs->update();
        return next;
    }
    // Adds a Level 1 row under `parent`. `own` is the field code that readMapping matches later,
    // so the codes written here must agree with its table and prefixes.
    void field(int32_t parent, const std::string& own, const std::string& name,
               const std::string& descr, int32_t valueType = 0) {
        rs->addNew();
        rs->setValue("ID", Variant(++next));
        rs->setValue("OwnField", Variant(own));
        rs->setValue("Level", Variant(int32_t{1}));
        rs->setValue("Name", Variant(name));
        rs->setValue("P_ID", Variant(parent));
        rs->setValue("Descr", Variant(descr));
        if (valueType) rs->setValue("DimensionValueType", Variant(valueType));
        rs->update();
    }
};

// Answers the tree of fields a workbook's columns may be mapped onto, together with the active
// media folders. The fixed groups hold the item's own fields, its barcode, the vendor's code and
// name, and its files. The price and dimension groups grow with the rows in the database.
void getNomItemsImport(OperationContext& ctx) {
    ctx.require(kScreen, rights::Create);
    TreeWriter t;
    const int32_t item = t.group("Продукт");
    t.field(item, "Name", "Име", "Име на продукта");
    t.field(item, "Code", "Код", "Код на продукта");
    t.field(item, "Name2", "Второ име", "Второ име на продукта");
    t.field(item, "ItmType", "Тип", "Тип на продукта");
    t.field(item, "Measure", "Мярка", "Основна мярка (код или име)");
    t.field(item, "Vat", "ДДС %", "Ставка на ДДС в проценти");
    t.field(item, "WeightNeto", "Нето тегло", "Нето тегло");
    t.field(item, "WeightBruto", "Бруто тегло", "Бруто тегло");
    t.field(item, "Note", "Забележка", "Забележка");

    const int32_t codes = t.group("Баркодове");
    t.field(codes, "Barcode", "Баркод", "Баркод на продукта в основната мярка");

    const int32_t prices = t.group("Цени");
    // Adds one field per active price-list type, coded "PL:" plus the list's ID, so readMapping
    // can take the ID back from the code.
    auto pl = ctx.db.prepare(
        "SELECT ID, Name FROM nom_pricelisttypes WHERE IsActive = 1 "
        "ORDER BY Name");
    while (pl->step())
        t.field(prices, "PL:" + std::string(pl->text(0)), "Цена " + std::string(pl->text(1)),
                "Цена в ценова листа '" + std::string(pl->text(1)) + "'");

    const int32_t dims = t.group("Дименсии");
    // Offers only item dimensions (Type 2) that either have a list of values or hold media
    // content. readMapping applies the same filter to "DV:" codes, and the value type is sent with
    // the field so the two kinds can be told apart.
    auto dm = ctx.db.prepare(
        "SELECT ID, Name, ValueType FROM nom_dimensions WHERE IsActive = 1 AND Type = 2 "
        "AND (DimList_ID IS NOT NULL OR ValueType = ?1) ORDER BY Name");
    dm->bindInt64(1, kMediaContentValueType);
    while (dm->step())
        t.field(dims, "DV:" + std::string(dm->text(0)), std::string(dm->text(1)),
                "Стойност на дименсия '" + std::string(dm->text(1)) + "'",
                static_cast<int32_t>(dm->int64(2)));

    const int32_t vendor = t.group("Доставчик");
    t.field(vendor, "VE:Code", "Код при доставчика", "Код на продукта при доставчика");
    t.field(vendor, "VE:Name", "Име при доставчика", "Име на продукта при доставчика");

    const int32_t files = t.group("Файлове");
    t.field(files, "AT:Images", "Снимки", "Снимки на продукта");
    t.field(files, "AT:Files", "Прикачени файлове", "Прикачени файлове на продукта");

    // Folders are answered as ID and Name, and the import's folder properties accept either one,
    // since folderName matches both.
    ctx.response.writeProperty("NomDocs", Variant(ObjectRef(t.rs)));
    ctx.response.writeProperty(
        "Folders",
        Variant(ObjectRef(readReferenceList(
            ctx.db, {"Folders",
                     "ID, Name",
                     "nom_mediafolders",
                     "IsActive = 1",
                     "Name",
                     {FieldDef{"ID", FieldType::Guid}, FieldDef{"Name", FieldType::Text, 255}}}))));
}

// --- The import --------------------------------------------------------------

enum class Target : uint8_t {
    // Each target is what one mapped column feeds. Price, DimValue and DimMedia may come from
    // several columns, one per price-list type or dimension. Every other target comes from a
    // single fixed field code, except Files, which any "AT:" code other than "AT:Images" reaches.
    Name,
    Code,
    Name2,
    ItmType,
    Measure,
    Vat,
    WeightNeto,
    WeightBruto,
    Note,
    Barcode,
    Price,
    DimValue,
    DimMedia,
    VendorCode,
    VendorName,
    Images,
    Files,
};

// Describes one workbook column taken into the import: the target it feeds and where its cell sits
// in each data row.
struct Mapped {
    Target target;
    int column = 0;       // in the data recordset
    std::string key;      // price-list type or dimension
    std::string heading;  // the workbook's column
    std::string dimName;  // a dimension's name
    std::string dimList;  // a dimension's list of values
};

// A file a row names: uploaded by the person (its bytes came with the
// request) or found below the import folder (its path).
struct SourceFile {
    // `mapped` points into mapped_, which only readMapping fills, before any row is read, so the
    // pointer holds for the whole import. `bytes` points at a value in one of the upload maps;
    // those entries keep their address because the maps are not changed once run has filled them.
    const Mapped* mapped = nullptr;
    std::string name;
    std::string path;
    const Bytes* bytes = nullptr;
};

// A dimension's media content of an item, kept in the media store once the
// import commits.
struct PendingContent {
    // Holds the item's ID, the dimension's ID, the file name to store the content under, and the
    // cell's text as given.
    std::string item, dimension, name, content;
};

// These counts are taken as the rows are written. In a trial the rows are written and then rolled
// back, so the counts still report what a commit would have written.
struct Counters {
    int32_t items = 0, measures = 0, barcodes = 0, vendorCodes = 0, attachments = 0, priceLists = 0,
            dimValues = 0, mediaFiles = 0;
};

// An empty or null cell gives "", and any other cell gives its trimmed text. Callers read "" as no
// value.
std::string cellText(const Variant& v) {
    if (v.isEmpty() || v.isNull()) return {};
    return trimmed(v);
}

// A number as the workbook holds it: a number cell, or text with "." or ","
// as the decimal point.
std::optional<Decimal> cellNumber(const Variant& v) {
    // A cell that is not text is converted directly. One that cannot be converted counts as no
    // number, and the caller reports it as invalid.
    if (v.isEmpty() || v.isNull()) return std::nullopt;
    if (!v.isString()) {
        try {
            return v.toDecimal();
        } catch (const Error&) {
            return std::nullopt;
        }
    }
    // Commas become points only when the text has no point. So "12,50" parses as 12.50, while
    // "1,234.5" keeps its comma and goes to Decimal::parse unchanged.
    std::string s = trimmed(v);
    if (s.find('.') == std::string::npos)
        for (char& c : s)
            if (c == ',') c = '.';
    return Decimal::parse(s);
}

// Looks a value up once per text.
class Lookup {
public:
    // The statement gets the first key as ?1 and, when one is given, the second key as ?2.
    Lookup(Database& db, const char* sql) : st_(db.prepare(sql)) {}
    // The first column of the first row for `key` (and `key2`), or "".
    const std::string& find(const std::string& key, const std::string& key2 = {}) {
        // The \x01 keeps apart pairs that would join into the same text, such as ("ab","c") and
        // ("a","bc"), so each pair gets its own cache entry.
        const std::string k = key + '\x01' + key2;
        auto it = cache_.find(k);
        if (it != cache_.end()) return it->second;
        // Empty results are cached as well, so a missing value is queried only once however many
        // rows name it.
        st_->reset();
        st_->bindText(1, key);
        if (!key2.empty()) st_->bindText(2, key2);
        std::string found;
        if (st_->step()) found = std::string(st_->text(0));
        // The returned reference points into the map, whose entries keep their address as it
        // grows, so a caller may hold it while further lookups run.
        return cache_.emplace(k, std::move(found)).first->second;
    }

private:
    std::unique_ptr<Statement> st_;
    std::unordered_map<std::string, std::string> cache_;
};

// Runs one ImportNomItems request. run reads the mapping, the request's folders and the settings,
// then prepares the statements. It feeds each data row to importRow inside a savepoint. After a
// commit, keepFiles stores the queued files once the savepoint has been released.
class Importer {
public:
    explicit Importer(OperationContext& ctx) : ctx_(ctx), db_(ctx.db) {}

    void run();

private:
    void readMapping(Recordset& columns, Recordset& data);
    void prepareStatements();
    // Checks and writes one row; its reasons for rejection go to `errors`.
    void importRow(Recordset& data, std::vector<std::string>& errors);
    std::string resolveFile(const std::string& folder, const std::string& name,
                            std::vector<std::string>& errors);
    // The pictures or files the person uploaded ("ImageFiles", "AttachFiles":
    // "Name" and "Data"), by name.
    void readUploads(const char* property, std::unordered_map<std::string, Bytes>& into);
    // Binds the user to parameter `first` and the current time to `first + 1`. The statements
    // reuse those two numbers for both the created and the last-updated columns.
    void audit(Statement& st, int first);
    // Keeps the files of the attachment rows written in the media store.
    void keepFiles();

    OperationContext& ctx_;
    Database& db_;
    std::vector<Mapped> mapped_;
    Counters n_;
    // vendor_ is the vendor's ID, checked in run. imageFolder_ and attachFolder_ are media-folder
    // names resolved by folderName. imagePath_ and attachPath_ are the disk folders that files are
    // looked for in, below importRoot_.
    std::string vendor_, imageFolder_, attachFolder_, imagePath_, attachPath_;
    // The folder of the media content of dimensions: as the request names
    // it, and the name of the folder of the catalogue that is ("": none).
    std::string mediaFolderAsked_, mediaFolder_;
    std::vector<PendingContent> pendingContent_;
    // defMeasure_ is given to new items whose row names no measure, and defCurrency_ is used for
    // every price written. groupDimension_ is the dimension whose value is set on the item itself.
    // importRoot_ is the only place on disk that files may be read from.
    std::string defMeasure_, defCurrency_, groupDimension_, importRoot_;
    Decimal defVat_;
    // The next number a new item without a code receives. run seeds it from the database, and
    // importRow steps past any number that a row of the file has claimed.
    int64_t nextCode_ = 1;
    // Codes, names and barcodes met in earlier rows of this file. A repeat is a row error even
    // when the database check alone would pass.
    std::unordered_set<std::string> seenCodes_, seenNames_, seenBarcodes_;
    std::unordered_map<std::string, Bytes> uploadedImages_, uploadedFiles_;
    // Files of the attachment rows written, kept in the media store once the
    // import commits (a trial keeps none): row key and file; and the files
    // of the rows they replace.
    std::vector<std::pair<std::string, SourceFile>> pendingFiles_;
    std::vector<std::string> replacedFiles_;
    // The media files written, answered as "Files".
    Ref<Recordset> created_;

    // These are prepared once in prepareStatements and reset before each use, so every row reuses
    // the same statements.
    std::unique_ptr<Statement> byCode_, byName_, insItem_, updItem_, barcodeOwner_, insBarcode_,
        delPrice_, insPrice_, delDim_, insDim_, setGroup_, delVendor_, insVendor_, delAttach_,
        insAttach_, replacedAttach_;
    std::unique_ptr<Lookup> measure_, itemType_, isService_, dimValue_, priceType_;
    // What a new item takes when the row does not say: as the item's form
    // fills a new one.
    std::string defItemType_, defStore_;
    int64_t defPriceScale_ = 2;
};

void Importer::audit(Statement& st, int first) {
    st.bindText(first, ctx_.userId);
    st.bind(first + 1, Variant(ctx_.now));
}

// Turns each row of `columns` into a Mapped entry; OwnField holds the field code from the tree and
// XlsField the workbook heading. A field code given twice refuses the whole import before anything
// is written. A heading the data lacks, an unknown code, or a dimension that is not offered is
// skipped without error.
void Importer::readMapping(Recordset& columns, Recordset& data) {
    std::set<std::string> used;
    if (columns.recordCount() == 0) return;
    for (columns.moveFirst(); !columns.eof(); columns.moveNext()) {
        const std::string own = cellText(columns.value("OwnField"));
        const std::string heading = cellText(columns.value("XlsField"));
        if (own.empty()) continue;
        if (!used.insert(own).second)
            throw Refusal(bllerr::DuplicateValues).with("BllColumn", Variant(own));
        // Matches the heading against the data recordset's field names; -1 means the workbook has
        // no such column.
        const int column = data.fieldIndex(heading);
        if (column < 0) continue;
        Mapped m{Target::Name, column, {}, heading, {}, {}};
        // "AT:Images" is listed here so it is caught before the "AT:" prefix below, which sends
        // every other "AT:" code, "AT:Files" among them, to Files.
        static const std::pair<const char*, Target> plain[] = {{"Name", Target::Name},
                                                               {"Code", Target::Code},
                                                               {"Name2", Target::Name2},
                                                               {"ItmType", Target::ItmType},
                                                               {"Measure", Target::Measure},
                                                               {"Vat", Target::Vat},
                                                               {"WeightNeto", Target::WeightNeto},
                                                               {"WeightBruto", Target::WeightBruto},
                                                               {"Note", Target::Note},
                                                               {"Barcode", Target::Barcode},
                                                               {"VE:Code", Target::VendorCode},
                                                               {"VE:Name", Target::VendorName},
                                                               {"AT:Images", Target::Images}};
        bool known = false;
        for (const auto& [code, target] : plain)
            if (own == code) {
                m.target = target;
                known = true;
            }
        if (!known && own.starts_with("PL:")) {
            m.target = Target::Price;
            m.key = own.substr(3);
            known = true;
        } else if (!known && own.starts_with("DV:")) {
            m.target = Target::DimValue;
            m.key = own.substr(3);
            // Only a dimension of items that is offered.
            auto st = db_.prepare(
                "SELECT Name, DimList_ID, ValueType FROM nom_dimensions WHERE ID = ?1 AND "
                "IsActive = 1 AND Type = 2");
            st->bindText(1, m.key);
            // A dimension that is missing, inactive or not an item dimension is dropped without
            // error.
            if (!st->step()) continue;
            m.dimName = std::string(st->text(0));
            m.dimList = std::string(st->text(1));
            // Media content needs no list. Any other dimension without a list has no values to
            // match a cell against, so it is dropped.
            if (st->int64(2) == kMediaContentValueType)
                m.target = Target::DimMedia;
            else if (m.dimList.empty())
                continue;
            known = true;
        } else if (!known && own.starts_with("AT:")) {
            m.target = Target::Files;
            known = true;
        }
        if (known) mapped_.push_back(std::move(m));
    }
}

// Runs once, before the first row. importRow resets each statement before binding it, so one
// statement serves every row.
void Importer::prepareStatements() {
    byCode_ = db_.prepare("SELECT ID FROM nom_items WHERE Code = ?1");
    // `ID <> ?2` lets an existing item keep its own name. A new item's fresh GUID matches no row,
    // so any item already holding the name conflicts.
    byName_ = db_.prepare("SELECT Code FROM nom_items WHERE Name = ?1 AND ID <> ?2 LIMIT 1");
    insItem_ = db_.prepare(
        "INSERT INTO nom_items (ID, Code, Name, Name2, ItmType_ID, Measure_ID, Vat, WeightNeto, "
        "WeightBruto, Note, IsActive, CU, CD, LU, LD, IsService, IsAccPr, IsAccQuo, CgStore_ID, "
        "PriceScale) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 1, ?11, ?12, ?11, ?12, ?13, 1, 1, ?14, "
        "?15)");
    // ?13 and ?14 are flags: Name2 and Note are overwritten, even with null, only when their
    // columns are mapped. The other fields go through COALESCE, so a blank cell keeps the stored
    // value.
    updItem_ = db_.prepare(
        "UPDATE nom_items SET Name = ?2, Name2 = CASE WHEN ?13 <> 0 THEN ?3 ELSE Name2 END, "
        "ItmType_ID = COALESCE(?4, ItmType_ID), Measure_ID = COALESCE(?5, Measure_ID), "
        "Vat = COALESCE(?6, Vat), WeightNeto = COALESCE(?7, WeightNeto), "
        "WeightBruto = COALESCE(?8, WeightBruto), Note = CASE WHEN ?14 <> 0 THEN ?9 ELSE Note END, "
        "LU = ?10, LD = ?11 WHERE ID = ?1");
    barcodeOwner_ = db_.prepare(
        "SELECT b.Itm_ID, i.Code FROM nom_itemsbarcodes b JOIN nom_items i ON i.ID = b.Itm_ID "
        "WHERE b.BarCode = ?1 LIMIT 1");
    insBarcode_ = db_.prepare(
        "INSERT INTO nom_itemsbarcodes (ID, Itm_ID, BarCode, Measure_ID, IsDef, Type, CU, CD, LU, "
        "LD) VALUES (?1, ?2, ?3, ?4, 0, 0, ?5, ?6, ?5, ?6)");
    // Only the general price is replaced, meaning the one with no contragent, in the default
    // currency and the item's measure. Prices for other contragents, currencies or measures stay.
    delPrice_ = db_.prepare(
        "DELETE FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID IS NULL AND Itm_ID = ?2 AND "
        "Currency_ID = ?3 AND Measure_ID = ?4");
    insPrice_ = db_.prepare(
        "INSERT INTO nom_prices (ID, PlType_ID, Itm_ID, Currency_ID, Measure_ID, BasePrice, "
        "BasePriceWithVat, CU, CD, LU, LD) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?8, ?9)");
    delDim_ = db_.prepare("DELETE FROM nom_itemsdimvalues WHERE Itm_ID = ?1 AND Dimension_ID = ?2");
    insDim_ = db_.prepare(
        "INSERT INTO nom_itemsdimvalues (ID, Itm_ID, Dimension_ID, ListValue_ID, CU, CD, LU, LD) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, ?6)");
    setGroup_ = db_.prepare("UPDATE nom_items SET DimValue_ID = ?2 WHERE ID = ?1");
    // Only the vendor's code row that has no measure is replaced for the item.
    delVendor_ = db_.prepare(
        "DELETE FROM nom_cgitemscodes WHERE Cg_ID = ?1 AND Itm_ID = ?2 AND Measure_ID IS NULL");
    insVendor_ = db_.prepare(
        "INSERT INTO nom_cgitemscodes (ID, Cg_ID, Itm_ID, Code, Name, CU, CD, LU, LD) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?6, ?7)");
    // The media files of attachments about to be replaced are gathered first, so keepFiles can
    // release them after a commit.
    replacedAttach_ = db_.prepare(
        "SELECT MediaFile_ID FROM nom_itemsattachments WHERE Itm_ID = ?1 AND MediaFileName = ?2 "
        "AND FolderName = ?3 AND MediaFile_ID IS NOT NULL");
    delAttach_ = db_.prepare(
        "DELETE FROM nom_itemsattachments WHERE Itm_ID = ?1 AND MediaFileName = ?2 AND "
        "FolderName = ?3");
    insAttach_ = db_.prepare(
        "INSERT INTO nom_itemsattachments (ID, Itm_ID, SeqNo, MediaFileUrl, MediaFileName, "
        "FolderName, IsDef, CU, CD, LU, LD) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?8, ?9)");
    // A measure matches by code or by name. A code match sorts first, so when one measure's code
    // equals another's name, the code wins.
    measure_ = std::make_unique<Lookup>(
        db_,
        "SELECT ID FROM nom_measures WHERE IsActive = 1 AND (Code = ?1 OR Name = ?1) "
        "ORDER BY Code = ?1 DESC LIMIT 1");
    itemType_ = std::make_unique<Lookup>(db_, "SELECT ID FROM nom_itemtypes WHERE Name = ?1");
    isService_ = std::make_unique<Lookup>(
        db_,
        "SELECT CASE WHEN IsService <> 0 THEN '1' ELSE '0' END FROM nom_itemtypes WHERE ID = ?1");
    // Used only to confirm that the price-list ID taken from a "PL:" code still exists.
    priceType_ = std::make_unique<Lookup>(db_, "SELECT ID FROM nom_pricelisttypes WHERE ID = ?1");
    // A value by its name or its full name; two of the same name are not told apart.
    dimValue_ = std::make_unique<Lookup>(
        db_,
        "SELECT CASE WHEN count(*) = 1 THEN max(ID) ELSE '' END FROM nom_dimvalues "
        "WHERE DimList_ID = ?2 AND IsActive = 1 AND (FullName = ?1 OR Name = ?1)");
}

// Finds `name` in `folder` below the import root and returns its full path. On failure it returns
// "" and adds the reason to `errors`. A relative folder is taken below the root, and an absolute
// one must still lie below it.
std::string Importer::resolveFile(const std::string& folder, const std::string& name,
                                  std::vector<std::string>& errors) {
    if (importRoot_.empty()) {
        errors.push_back("Не е настроена папка, от която се импортират файлове.");
        return {};
    }
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(importRoot_), ec);
    fs::path dir = fs::path(folder);
    if (dir.is_relative()) dir = root / dir;
    // Example: with root /data/import, folder pics and name ../../etc/x, the path becomes
    // /data/etc/x. It does not start with "/data/import/", so it is refused. The "/" added to the
    // root also refuses a sibling such as /data/import2.
    const fs::path file = fs::weakly_canonical(dir / name, ec);
    const std::string rootText = root.string() + "/";
    if (ec || !file.string().starts_with(rootText)) {
        errors.push_back("Файлът '" + name + "' е извън папката, от която се импортират файлове.");
        return {};
    }
    if (!fs::is_regular_file(file, ec)) {
        errors.push_back("Липсва файл '" + name + "'.");
        return {};
    }
    return file.string();
}

// First checks every cell of the current row, collecting each problem in `errors`, and writes only
// when none was found. The writes then run in order: insert or update the item, then its barcode,
// prices, dimension values and vendor code. Media content and attachment files are queued for
// keepFiles.
void Importer::importRow(Recordset& data, std::vector<std::string>& errors) {
    // Returns the first mapping of target `t`, or null when the column is not mapped. For
    // single-column targets there is at most one, because readMapping refuses a repeated field
    // code.
    auto cell = [&](Target t) -> const Mapped* {
        for (const Mapped& m : mapped_)
            if (m.target == t) return &m;
        return nullptr;
    };
    auto text = [&](const Mapped* m) {
        return m ? cellText(data.value(m->column)) : std::string();
    };
    // Reports a rejected value together with the workbook heading it came from.
    auto bad = [&](const Mapped& m, const std::string& value, const char* what) {
        errors.push_back(std::string(what) + " '" + value + "' в колона '" + m.heading + "'.");
    };

    const std::string name = text(cell(Target::Name));
    if (name.empty()) errors.push_back("Липсва име на продукта.");
    if (name.size() > 250) errors.push_back("Името на продукта е по-дълго от 250 знака.");

    // The item: by its code, or a new one numbered after the greatest code.
    std::string code = text(cell(Target::Code));
    // Holds the existing item's ID when the code is found in the database, and a fresh GUID
    // otherwise. The name and barcode checks below compare against this ID.
    std::string id;
    if (code.size() > 50) errors.push_back("Кодът '" + code + "' е по-дълъг от 50 знака.");
    if (!code.empty()) {
        if (!seenCodes_.insert(code).second)
            errors.push_back("Кодът '" + code + "' се повтаря във файла.");
        byCode_->reset();
        byCode_->bindText(1, code);
        if (byCode_->step()) id = std::string(byCode_->text(0));
    }
    const bool isNew = id.empty();
    if (isNew) id = newGuidString();

    // The name must be unique both within the file and among the other items in the database.
    if (!name.empty()) {
        if (!seenNames_.insert(name).second)
            errors.push_back("Името '" + name + "' се повтаря във файла.");
        byName_->reset();
        byName_->bindText(1, name);
        byName_->bindText(2, id);
        if (byName_->step())
            errors.push_back("Вече има продукт с име '" + name + "' (код " +
                             std::string(byName_->text(0)) + ").");
    }

    std::string measure;
    // A non-blank cell must name a measure. An unmapped or blank cell leaves `measure` empty,
    // which an update keeps as it is and an insert fills from the default.
    if (const Mapped* m = cell(Target::Measure)) {
        const std::string t = text(m);
        if (!t.empty()) {
            measure = measure_->find(t);
            if (measure.empty()) bad(*m, t, "Няма мярка");
        }
    }
    std::string itemType;
    if (const Mapped* m = cell(Target::ItmType)) {
        const std::string t = text(m);
        if (!t.empty()) {
            itemType = itemType_->find(t);
            if (itemType.empty()) bad(*m, t, "Няма тип");
        }
    }
    std::optional<Decimal> vat;
    // VAT must be a number from 0 to 100 inclusive. An invalid value is reported and then dropped,
    // so it is not used.
    if (const Mapped* m = cell(Target::Vat)) {
        const Variant v = data.value(m->column);
        if (!isBlank(v)) {
            vat = cellNumber(v);
            if (!vat || *vat < Decimal() || *vat > Decimal(100)) {
                bad(*m, cellText(v), "Невалиден ДДС %");
                vat.reset();
            }
        }
    }
    // Reads a weight. It is null when the column is unmapped or the cell is blank, and otherwise a
    // non-negative number. A negative or unreadable value is reported and becomes null.
    auto number = [&](Target t) -> Variant {
        const Mapped* m = cell(t);
        if (!m) return Variant::null();
        const Variant v = data.value(m->column);
        if (isBlank(v)) return Variant::null();
        auto d = cellNumber(v);
        if (!d || *d < Decimal()) {
            bad(*m, cellText(v), "Невалидно число");
            return Variant::null();
        }
        return Variant(*d);
    };
    const Variant neto = number(Target::WeightNeto), bruto = number(Target::WeightBruto);

    // The sub-lists, checked before anything of the row is written.
    std::vector<std::pair<const Mapped*, Decimal>> prices;
    std::vector<std::pair<const Mapped*, std::string>> dimValues;
    std::vector<std::pair<const Mapped*, std::string>> contents;
    std::vector<SourceFile> files;
    std::string barcode;
    // Checks the columns that may repeat or list several values; a blank cell is skipped for every
    // target. Values that pass are gathered so the writes below need no further checks.
    for (const Mapped& m : mapped_) {
        const std::string t = cellText(data.value(m.column));
        if (t.empty()) continue;
        if (m.target == Target::Price) {
            auto d = cellNumber(data.value(m.column));
            // The price list is checked before the number, so an unknown list is reported even
            // when the price is also unreadable.
            if (priceType_->find(m.key).empty())
                bad(m, t, "Няма ценова листа за цена");
            else if (!d || *d < Decimal())
                bad(m, t, "Невалидна цена");
            else
                prices.emplace_back(&m, *d);
        } else if (m.target == Target::DimValue) {
            // Matches the cell by name or full name within the dimension's list. A text that
            // matches two values counts as missing, as dimValue_'s query shows.
            const std::string& value = dimValue_->find(t, m.dimList);
            if (value.empty())
                errors.push_back("Няма стойност '" + t + "' в дименсия '" + m.dimName + "'.");
            else
                dimValues.emplace_back(&m, value);
        } else if (m.target == Target::DimMedia) {
            // Media content needs a folder that resolved. The message differs between no folder
            // asked for and a folder asked for but not found.
            if (mediaFolder_.empty())
                errors.push_back((mediaFolderAsked_.empty()
                                      ? "Не е посочена папка на медия каталога"
                                      : "Няма такава папка в медия каталога") +
                                 std::string(" за колона '") + m.heading + "'.");
            else if (static_cast<int64_t>(t.size()) > kMaxMediaSize)
                errors.push_back("Съдържанието в колона '" + m.heading + "' е по-голямо от " +
                                 std::to_string(kMaxMediaSize >> 20) + " MB.");
            else
                contents.emplace_back(&m, t);
        } else if (m.target == Target::Barcode) {
            // A barcode already on this very item is cleared so it is not inserted twice. One held
            // by another item rejects the row.
            barcode = t;
            if (t.size() > 50) bad(m, t, "Твърде дълъг баркод");
            if (!seenBarcodes_.insert(t).second)
                errors.push_back("Баркодът '" + t + "' се повтаря във файла.");
            barcodeOwner_->reset();
            barcodeOwner_->bindText(1, t);
            if (barcodeOwner_->step()) {
                if (barcodeOwner_->text(0) != id)
                    errors.push_back("Баркодът '" + t + "' вече е на продукт с код " +
                                     std::string(barcodeOwner_->text(1)) + ".");
                else
                    barcode.clear();  // the item has it already
            }
        } else if (m.target == Target::Images || m.target == Target::Files) {
            const bool image = m.target == Target::Images;
            const std::string& folder = image ? imageFolder_ : attachFolder_;
            // With no folder for images or files, the row is rejected once for the column,
            // whatever the cell lists.
            if (folder.empty()) {
                errors.push_back("Не е посочена папка на медия каталога за колона '" + m.heading +
                                 "'.");
                continue;
            }
            // Splits the cell on ';' and trims each part, skipping empty ones: "a.jpg; ;b.jpg"
            // gives a.jpg and b.jpg. The loop runs while start <= size, so the part after the last
            // ';' is read too.
            size_t start = 0;
            while (start <= t.size()) {
                size_t end = t.find(';', start);
                if (end == std::string::npos) end = t.size();
                std::string one = trimmed(Variant(t.substr(start, end - start)));
                if (!one.empty()) {
                    const auto& uploaded = image ? uploadedImages_ : uploadedFiles_;
                    // Only the file-name part is kept as the name, so "pics/a.jpg" is matched and
                    // stored as "a.jpg". resolveFile still receives the whole text.
                    SourceFile file{&m, fs::path(one).filename().string(), {}, nullptr};
                    std::error_code ec;
                    int64_t size = -1;
                    // An uploaded file of that name wins. When there are uploads but no import
                    // root, a name that was not uploaded is an error. Otherwise the file is looked
                    // for on disk.
                    if (auto up = uploaded.find(file.name); up != uploaded.end()) {
                        file.bytes = &up->second;
                        size = static_cast<int64_t>(up->second.size());
                    } else if (importRoot_.empty() && !uploaded.empty()) {
                        errors.push_back("Файлът '" + one + "' не е сред качените файлове.");
                    } else {
                        file.path = resolveFile(image ? imagePath_ : attachPath_, one, errors);
                        if (!file.path.empty()) {
                            size = static_cast<int64_t>(fs::file_size(file.path, ec));
                            if (ec) size = -1;
                        }
                    }
                    // A size of -1 (unknown) passes both checks. The file is kept when it came
                    // with bytes or its path resolved.
                    if (size > kMaxMediaSize)
                        errors.push_back("Файлът '" + one + "' е по-голям от " +
                                         std::to_string(kMaxMediaSize >> 20) + " MB.");
                    else if (size == 0)
                        errors.push_back("Файлът '" + one + "' е празен.");
                    else if (file.bytes || !file.path.empty())
                        files.push_back(std::move(file));
                }
                start = end + 1;
            }
        }
    }
    // A vendor's code or name needs the vendor, and a name needs a code. The name alone is never
    // written.
    const std::string vendorCode = text(cell(Target::VendorCode));
    const std::string vendorName = text(cell(Target::VendorName));
    if ((!vendorCode.empty() || !vendorName.empty()) && vendor_.empty())
        errors.push_back("Не е посочен доставчик за кода при доставчика.");
    else if (vendorCode.empty() && !vendorName.empty())
        errors.push_back("Липсва код при доставчика за името '" + vendorName + "'.");

    // Any problem stops the row here, before anything of it is written.
    if (!errors.empty()) return;

    // The row is sound: it is written.
    if (isNew) {
        if (code.empty()) {
            // A number no row of the file claims.
            do
                code = std::to_string(nextCode_++);
            while (seenCodes_.contains(code));
            seenCodes_.insert(code);
        }
        if (measure.empty()) measure = defMeasure_;
        // A new item needs a measure. If neither the row nor the default gives one, the row is
        // rejected here, still before any write.
        if (measure.empty()) {
            errors.push_back("Липсва мярка на продукта.");
            return;
        }
        insItem_->reset();
        insItem_->bindText(1, id);
        insItem_->bindText(2, code);
        insItem_->bindText(3, name);
        const std::string name2 = text(cell(Target::Name2));
        name2.empty() ? insItem_->bindNull(4) : insItem_->bindText(4, name2);
        if (itemType.empty()) itemType = defItemType_;
        itemType.empty() ? insItem_->bindNull(5) : insItem_->bindText(5, itemType);
        // IsService follows the item type: 1 when the type's lookup answers "1", and 0 otherwise,
        // including when there is no type at all.
        insItem_->bindInt64(13, !itemType.empty() && isService_->find(itemType) == "1" ? 1 : 0);
        defStore_.empty() ? insItem_->bindNull(14) : insItem_->bindText(14, defStore_);
        insItem_->bindInt64(15, defPriceScale_);
        insItem_->bindText(6, measure);
        static const ColumnType vatType = ColumnType::parse("DECIMAL(9,4)").value();
        static const ColumnType weight = ColumnType::parse("DECIMAL(18,6)").value();
        // A row without VAT takes the "Vat" setting.
        insItem_->bind(7, Variant(vat.value_or(defVat_)), vatType);
        insItem_->bind(8, neto, weight);
        insItem_->bind(9, bruto, weight);
        const std::string note = text(cell(Target::Note));
        note.empty() ? insItem_->bindNull(10) : insItem_->bindText(10, note);
        audit(*insItem_, 11);
        insItem_->step();
    } else {
        static const ColumnType vatType = ColumnType::parse("DECIMAL(9,4)").value();
        static const ColumnType weight = ColumnType::parse("DECIMAL(18,6)").value();
        updItem_->reset();
        updItem_->bindText(1, id);
        updItem_->bindText(2, name);
        const std::string name2 = text(cell(Target::Name2));
        name2.empty() ? updItem_->bindNull(3) : updItem_->bindText(3, name2);
        itemType.empty() ? updItem_->bindNull(4) : updItem_->bindText(4, itemType);
        measure.empty() ? updItem_->bindNull(5) : updItem_->bindText(5, measure);
        vat ? updItem_->bind(6, Variant(*vat), vatType) : updItem_->bindNull(6);
        updItem_->bind(7, neto, weight);
        updItem_->bind(8, bruto, weight);
        const std::string note = text(cell(Target::Note));
        note.empty() ? updItem_->bindNull(9) : updItem_->bindText(9, note);
        audit(*updItem_, 10);
        // These set the flags read by updItem_'s ?13 and ?14.
        updItem_->bindInt64(13, cell(Target::Name2) ? 1 : 0);
        updItem_->bindInt64(14, cell(Target::Note) ? 1 : 0);
        updItem_->step();
        // The measure and VAT the prices below follow are the item's own.
        auto st = db_.prepare("SELECT Measure_ID, Vat FROM nom_items WHERE ID = ?1");
        st->bindText(1, id);
        st->step();
        measure = std::string(st->text(0));
        static const ColumnType vatCol = ColumnType::parse("DECIMAL(9,4)").value();
        vat = st->value(1, vatCol).toDecimal();
    }
    ++n_.items;

    // Set when a barcode or a dimension value is written. refreshItemCodeLists then runs once for
    // the item, at the end of the row.
    bool codeLists = false;
    if (!barcode.empty()) {
        insBarcode_->reset();
        insBarcode_->bindText(1, newGuidString());
        insBarcode_->bindText(2, id);
        insBarcode_->bindText(3, barcode);
        insBarcode_->bindText(4, measure);
        audit(*insBarcode_, 5);
        insBarcode_->step();
        ++n_.barcodes;
        codeLists = true;
    }
    // Example: a price of 10 with VAT 20 is stored with VAT as 10 × 120 / 100 = 12.00, rounded to
    // 2 places.
    const Decimal itemVat = vat.value_or(defVat_);
    for (const auto& [m, price] : prices) {
        delPrice_->reset();
        delPrice_->bindText(1, m->key);
        delPrice_->bindText(2, id);
        delPrice_->bindText(3, defCurrency_);
        delPrice_->bindText(4, measure);
        delPrice_->step();
        static const ColumnType priceType = ColumnType::parse("DECIMAL(18,8)").value();
        insPrice_->reset();
        insPrice_->bindText(1, newGuidString());
        insPrice_->bindText(2, m->key);
        insPrice_->bindText(3, id);
        insPrice_->bindText(4, defCurrency_);
        insPrice_->bindText(5, measure);
        insPrice_->bind(6, Variant(price), priceType);
        insPrice_->bind(7, Variant((price * (Decimal(100) + itemVat) / Decimal(100)).round(2)),
                        priceType);
        audit(*insPrice_, 8);
        insPrice_->step();
        ++n_.priceLists;
    }
    for (const auto& [m, value] : dimValues) {
        // The dimension named by the DefItmDimension_ID setting sets the item's own DimValue_ID
        // instead of adding a row to nom_itemsdimvalues.
        if (m->key == groupDimension_) {
            setGroup_->reset();
            setGroup_->bindText(1, id);
            setGroup_->bindText(2, value);
            setGroup_->step();
        } else {
            // Any earlier value of this dimension for the item is deleted first, so the item keeps
            // one value per dimension.
            delDim_->reset();
            delDim_->bindText(1, id);
            delDim_->bindText(2, m->key);
            delDim_->step();
            insDim_->reset();
            insDim_->bindText(1, newGuidString());
            insDim_->bindText(2, id);
            insDim_->bindText(3, m->key);
            insDim_->bindText(4, value);
            audit(*insDim_, 5);
            insDim_->step();
        }
        ++n_.dimValues;
        codeLists = true;
    }
    if (!vendorCode.empty()) {
        delVendor_->reset();
        delVendor_->bindText(1, vendor_);
        delVendor_->bindText(2, id);
        delVendor_->step();
        insVendor_->reset();
        insVendor_->bindText(1, newGuidString());
        insVendor_->bindText(2, vendor_);
        insVendor_->bindText(3, id);
        insVendor_->bindText(4, vendorCode);
        vendorName.empty() ? insVendor_->bindNull(5) : insVendor_->bindText(5, vendorName);
        audit(*insVendor_, 6);
        insVendor_->step();
        ++n_.vendorCodes;
    }
    // Content is only queued here and stored by keepFiles after a commit, so a trial stores
    // nothing.
    for (const auto& [m, content] : contents) {
        // Text beginning with a tag is HTML; any other is plain text.
        const bool html = content.front() == '<' && content.find('>') != std::string::npos;
        pendingContent_.push_back(
            {id, m->key, code + " " + m->dimName + (html ? ".html" : ".txt"), content});
        ++n_.mediaFiles;
    }
    // seq numbers the row's files 1, 2, 3 across images and files together. IsDef is 1 only when
    // the row's first file is an image.
    int32_t seq = 0;
    for (const SourceFile& file : files) {
        const bool image = file.mapped->target == Target::Images;
        const std::string& fileName = file.name;
        const std::string& folder = image ? imageFolder_ : attachFolder_;
        // The media files of the attachment rows being replaced are remembered for release after a
        // commit. In a trial the list is built but never used.
        replacedAttach_->reset();
        replacedAttach_->bindText(1, id);
        replacedAttach_->bindText(2, fileName);
        replacedAttach_->bindText(3, folder);
        while (replacedAttach_->step())
            replacedFiles_.emplace_back(replacedAttach_->text(0));
        delAttach_->reset();
        delAttach_->bindText(1, id);
        delAttach_->bindText(2, fileName);
        delAttach_->bindText(3, folder);
        delAttach_->step();
        insAttach_->reset();
        const std::string row = newGuidString();
        insAttach_->bindText(1, row);
        insAttach_->bindText(2, id);
        insAttach_->bindInt64(3, ++seq);
        // MediaFileUrl stays null. keepFiles later sets this row's MediaFile_ID once the file is
        // stored.
        insAttach_->bindNull(4);
        pendingFiles_.emplace_back(row, file);
        insAttach_->bindText(5, fileName);
        insAttach_->bindText(6, folder);
        insAttach_->bindInt64(7, image && seq == 1 ? 1 : 0);
        audit(*insAttach_, 8);
        insAttach_->step();
        ++n_.attachments;
    }
    if (codeLists) refreshItemCodeLists(db_, id);
}

// Runs only after a committed import. It stores each queued attachment from its uploaded bytes or
// from disk, and links it to its row. Each dimension's content is then stored as a file, listed in
// created_, and linked to the item. The replaced media files are released last.
void Importer::keepFiles() {
    auto link = db_.prepare("UPDATE nom_itemsattachments SET MediaFile_ID = ?2 WHERE ID = ?1");
    for (const auto& [row, source] : pendingFiles_) {
        MediaFile file;
        if (source.bytes) {
            file = storeMedia(ctx_, source.name, *source.bytes);
        } else {
            std::ifstream in(source.path, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
            // A stream that failed for any reason other than reaching the end aborts with
            // FileNotFound.
            if (!in.good() && !in.eof())
                raise(errc::FileNotFound, "Файлът '" + source.name + "' не може да бъде прочетен.",
                      "Bll");
            file = storeMedia(ctx_, source.name, bytes);
        }
        link->reset();
        link->bindText(1, row);
        link->bindText(2, file.id);
        link->step();
    }
    // A dimension's content replaces the item's earlier one of that dimension.
    auto before = db_.prepare(
        "SELECT ID, MediaFile_ID FROM nom_itemsdimmedia WHERE Itm_ID = ?1 AND Dimension_ID = ?2");
    auto update = db_.prepare(
        "UPDATE nom_itemsdimmedia SET MediaFile_ID = ?2, FolderName = ?3, LU = ?4, LD = ?5 "
        "WHERE ID = ?1");
    auto insert = db_.prepare(
        "INSERT INTO nom_itemsdimmedia (ID, Itm_ID, Dimension_ID, MediaFile_ID, FolderName, CU, "
        "CD, LU, LD) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?6, ?7)");
    for (const PendingContent& c : pendingContent_) {
        const MediaFile file = storeMedia(
            ctx_, c.name,
            std::span(reinterpret_cast<const uint8_t*>(c.content.data()), c.content.size()));
        created_->addNew();
        created_->setValue("ID", Variant(file.id));
        created_->setValue("FileName", Variant(file.name));
        created_->update();
        before->reset();
        before->bindText(1, c.item);
        before->bindText(2, c.dimension);
        // An existing row for the item and dimension is pointed at the new file, and its old file
        // is queued for release. Otherwise a new row is added.
        if (before->step()) {
            const std::string row(before->text(0));
            replacedFiles_.emplace_back(before->text(1));
            update->reset();
            update->bindText(1, row);
            update->bindText(2, file.id);
            update->bindText(3, mediaFolder_);
            audit(*update, 4);
            update->step();
        } else {
            insert->reset();
            insert->bindText(1, newGuidString());
            insert->bindText(2, c.item);
            insert->bindText(3, c.dimension);
            insert->bindText(4, file.id);
            insert->bindText(5, mediaFolder_);
            audit(*insert, 6);
            insert->step();
        }
    }
    // Runs only after every new file is linked, so nothing still points at a released file.
    releaseMedia(db_, replacedFiles_);
}

// Only the file-name part of each upload's Name becomes the key. Two uploads with the same file
// name keep the later one. Data that is not bytes becomes empty and is later reported as an empty
// file.
void Importer::readUploads(const char* property, std::unordered_map<std::string, Bytes>& into) {
    Ref<Recordset> rows = ctx_.recordset(property);
    if (!rows || rows->recordCount() == 0) return;
    const int name = rows->fieldIndex("Name"), data = rows->fieldIndex("Data");
    // Without both a Name and a Data column, nothing is read.
    if (name < 0 || data < 0) return;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        const std::string file =
            fs::path(cellText(rows->value(static_cast<size_t>(name)))).filename().string();
        const Variant bytes = rows->value(static_cast<size_t>(data));
        if (!file.empty()) into[file] = bytes.isBytes() ? bytes.bytes() : Bytes();
    }
}

// The name of a media folder given by its key or its name; "" when there is none.
std::string folderName(Database& db, const std::string& folder) {
    // Matches an active folder by ID or by name.
    if (folder.empty()) return {};
    auto st = db.prepare(
        "SELECT Name FROM nom_mediafolders WHERE IsActive = 1 AND (ID = ?1 OR Name = ?1)");
    st->bindText(1, folder);
    return st->step() ? std::string(st->text(0)) : std::string();
}

// Reads the request and settings and prepares the statements. It then passes each data row through
// importRow inside a savepoint, keeps the writes only for a commit without rejections, and answers
// the counts, the rejected rows, the stored files and a log line.
void Importer::run() {
    ctx_.require(kScreen, rights::Create);
    Ref<Recordset> columns = ctx_.recordset("Columns");
    Ref<Recordset> data = ctx_.recordset("Database");
    if (!columns || !data)
        raise(errc::InvalidProcedureCall, "ImportNomItems needs Columns and Database", "Bll");
    readMapping(*columns, *data);

    // A vendor ID that is not found is cleared, so any row with a vendor code is then rejected.
    vendor_ = ctx_.text("Contragents");
    if (!vendor_.empty()) {
        auto st = db_.prepare("SELECT ID FROM nom_contragents WHERE ID = ?1");
        st->bindText(1, vendor_);
        if (!st->step()) vendor_.clear();
    }
    imagePath_ = ctx_.text("ImagePath");
    attachPath_ = ctx_.text("AttachPath");
    imageFolder_ = folderName(db_, ctx_.text("ImageFolder"));
    attachFolder_ = folderName(db_, ctx_.text("AttachFolder"));
    mediaFolderAsked_ = ctx_.text("Folders");
    mediaFolder_ = folderName(db_, mediaFolderAsked_);
    importRoot_ = setting(db_, "ImportRoot");
    readUploads("ImageFiles", uploadedImages_);
    readUploads("AttachFiles", uploadedFiles_);
    defCurrency_ = setting(db_, "DefCurrency_ID");
    groupDimension_ = setting(db_, "DefItmDimension_ID");
    // An unreadable "Vat" setting leaves defVat_ at its default value.
    if (auto d = Decimal::parse(setting(db_, "Vat"))) defVat_ = *d;
    {
        // Prefers the measure flagged as default, and then the lowest code.
        auto st = db_.prepare(
            "SELECT ID FROM nom_measures WHERE IsActive = 1 "
            "ORDER BY IsDef DESC, Code LIMIT 1");
        if (st->step()) defMeasure_ = std::string(st->text(0));
        auto type = db_.prepare("SELECT ID FROM nom_itemtypes WHERE IsDef <> 0 LIMIT 1");
        if (type->step()) defItemType_ = std::string(type->text(0));
        auto store = db_.prepare("SELECT ID FROM nom_stores WHERE ID = ?1");
        store->bindText(1, setting(db_, "DefCgStore_ID"));
        if (store->step()) defStore_ = std::string(store->text(0));
        // Example: "4" sets the scale to 4, while "100", "-1" or "" leave it at 2. Only one or two
        // digits are accepted.
        const std::string scale = setting(db_, "DefPriceScale");
        if (!scale.empty() && scale.find_first_not_of("0123456789") == std::string::npos &&
            scale.size() < 3)
            defPriceScale_ = std::stoll(scale);
    }
    nextCode_ = std::stoll(nextNumericCode(db_, "nom_items"));
    prepareStatements();

    // Gets one row per rejected data row, holding that row's ZonID when the data has that column
    // and all its errors joined by "; ".
    auto results = makeRef<Recordset>();
    results->appendField("ID", FieldType::Guid);
    results->appendField("Err", FieldType::LongText);
    results->open();

    // Everything the rows write is undone after a trial or a rejected row.
    db_.execute("SAVEPOINT items_import");
    // Rows are written inside the savepoint as they pass, so a later row's checks see the earlier
    // rows in the database.
    int64_t rejected = 0, row = 0;
    try {
        if (data->recordCount() > 0) {
            const int idField = data->fieldIndex("ZonID");
            const int64_t total = data->recordCount();
            for (data->moveFirst(); !data->eof(); data->moveNext()) {
                // Progress is reported before rows 0, 500, 1000 and so on, then once more with the
                // full count.
                if (row % kProgressRows == 0) ctx_.reportProgress(row, total);
                ++row;
                std::vector<std::string> errors;
                try {
                    importRow(*data, errors);
                } catch (const DbError& e) {
                    // A busy or read-only database aborts the whole import through the outer
                    // catch. Any other database error rejects only this row, and later rows still
                    // run so that all errors are reported.
                    if (e.failure() == DbFailure::Busy || e.failure() == DbFailure::ReadOnly) throw;
                    errors.push_back("Редът не може да бъде записан: " + e.description());
                }
                if (errors.empty()) continue;
                ++rejected;
                std::string joined;
                for (const std::string& e : errors)
                    joined += (joined.empty() ? "" : "; ") + e;
                results->addNew();
                if (idField >= 0)
                    results->setValue("ID", data->value(static_cast<size_t>(idField)));
                results->setValue("Err", Variant(joined));
                results->update();
            }
        }
        if (row > 0) ctx_.reportProgress(row, row);
    } catch (...) {
        db_.execute("ROLLBACK TO items_import");
        db_.execute("RELEASE items_import");
        throw;
    }
    // The writes stay only when Commit is set and no row was rejected.
    const bool commit = ctx_.flag("Commit") && rejected == 0;
    if (!commit) db_.execute("ROLLBACK TO items_import");
    db_.execute("RELEASE items_import");
    // Made after the release and before keepFiles, which fills it. In a trial or rejected import
    // it is answered empty.
    created_ = makeRef<Recordset>();
    created_->appendField("ID", FieldType::Guid);
    created_->appendField("FileName", FieldType::Text, 1000);
    created_->open();
    if (commit) keepFiles();

    // The counts come from n_. In a trial they describe what was written and then rolled back.
    auto counters = makeRef<PropertyBag>();
    counters->writeProperty("ItemsNum", Variant(n_.items));
    counters->writeProperty("MeasuresNum", Variant(n_.measures));
    counters->writeProperty("BarcodesNum", Variant(n_.barcodes));
    counters->writeProperty("VendorCodesNum", Variant(n_.vendorCodes));
    counters->writeProperty("AttachmentsNum", Variant(n_.attachments));
    counters->writeProperty("PriceListsNum", Variant(n_.priceLists));
    counters->writeProperty("DimValuesNum", Variant(n_.dimValues));
    counters->writeProperty("MediaFilesNum", Variant(n_.mediaFiles));
    ctx_.response.writeProperty("RetVal", Variant(ObjectRef(counters)));
    ctx_.response.writeProperty("Items", Variant(ObjectRef(results)));
    ctx_.response.writeProperty("Files", Variant(ObjectRef(created_)));
    // Reports the number of rows read, the number rejected, and whether anything was kept.
    ctx_.response.writeProperty(
        "Log", Variant(std::to_string(row) + " реда, отхвърлени " + std::to_string(rejected) +
                       (commit ? ", записани." : ", нищо не е записано.")));
}

// Each request gets its own Importer, so no state carries over from one import to the next.
void importNomItems(OperationContext& ctx) {
    Importer(ctx).run();
}

}  // namespace

// GetNomItemsImport answers the tree of fields, and ImportNomItems runs the Importer.
void registerItemImportOperations(OperationRegistry& r) {
    r.add("GetNomItemsImport", &getNomItemsImport, false);
    r.add("ImportNomItems", &importNomItems, true);
}

}  // namespace pelta::bll
