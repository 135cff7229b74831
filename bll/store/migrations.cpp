// The schema, created and upgraded by numbered migrations. Each migration runs
// in one transaction together with its row in sys_migrations, so a database is
// always at a whole version. Migrations are only ever appended.
//
// One text serves both engines. A statement that only fixes rows of file
// databases created before it (or that changes SQLite's own schema) is
// preceded by the comment "-- (file databases only)" and is passed over on a
// server database, which is always built from the first migration; what a
// server does in its own way is in the migration's serverSql.
#include <span>

#include "bll/service.h"
#include "bll/store/database.h"
#include "bll/store/migrations_base.h"
#include "bll/store/migrations_clientpricelists.h"
#include "bll/store/migrations_couriers.h"
#include "bll/store/migrations_details.h"
#include "bll/store/migrations_dimensions.h"
#include "bll/store/migrations_dimvalues.h"
#include "bll/store/migrations_discounts.h"
#include "bll/store/migrations_filters.h"
#include "bll/store/migrations_items_import.h"
#include "bll/store/migrations_itemsdimmedia.h"
#include "bll/store/migrations_locks.h"
#include "bll/store/migrations_media.h"
#include "bll/store/migrations_partners.h"
#include "bll/store/migrations_pricelists.h"
#include "bll/store/migrations_reads.h"
#include "bll/store/migrations_reference.h"
#include "bll/store/migrations_reserved.h"
#include "bll/store/migrations_revisions.h"
#include "bll/store/migrations_server.h"
#include "bll/store/migrations_trade.h"

namespace pelta::bll {

namespace {

struct Migration {
    int version;
    const char* name;
    const char* sql;
    const char* serverSql = nullptr;  // run before sql on a server database
};

constexpr Migration kMigrations[] = {
    {1, "users, groups, rights and settings", kMigration1, kMigrationServerFunctions},
    {2, "currencies, banks and currency rates", kMigration2},
    {3, "items, measures, stores, price lists, balances and discounts", kMigration3},
    {4, "business partners", kMigration4},
    {5, "item details: defaults, scales and store", kMigration5},
    {6, "item details: every attribute and sub-list, bills of materials, lots, generated prices",
     kMigration6},
    {7,
     "partner details: countries, settlements, streets, positions, loyalty programmes and the "
     "partner's lists",
     kMigration7},
    {8, "reference lists of the flat editor: a table for every kind", kMigrationReferenceLists},
    {9, "categories, functionalities, document types and working periods",
     kMigrationCategoriesAndLocks},
    {10, "price lists: heads, promotions, averages of the rows, retail stores",
     kMigrationPriceLists},
    {11, "discounts by dimension value and the lists of loyalty programmes",
     kMigrationDiscountsAndBonuses},
    {12, "dimensions of every kind of record and the lists of their values", kMigrationDimensions,
     kMigrationDimensionsServer},
    {13, "partner lists: consignees' stores, banks' BIC", kMigrationPartnerLists},
    {14, "items import: media folders and the folder files are imported from",
     kMigrationItemsImport},
    {16, "courier codes of settlements and streets, couriers' service configuration",
     kMigrationCouriers, kMigrationCouriersServer},
    {17, "dimension values: the default value and the order of a list", kMigrationDimValues},
    {19, "client price lists: attributes, landed cost, open requests", kMigrationClientPriceLists},
    {21, "persons of partners: position and address", kMigrationFilters},
    {22, "documents of the other modules: partners' counts, sold and purchased quantities",
     kMigrationTradeDocuments},
    {23, "user accounts: a password kept as a salted slow hash",
     "ALTER TABLE sec_users ADD COLUMN PasswordHash VARCHAR(200);"},
    {24, "documents of the other modules: the price of a row (the last delivery prices)",
     kMigrationTradePrices},
    {25, "large reads: a product's prices, barcodes and supplier codes in the order read",
     kMigrationReads},
    {27, "media store: the files attachments refer to", kMigrationMedia},
    {28, "lots: the serial number; partner types: the plural of the name",
     "ALTER TABLE nom_itemlots ADD COLUMN SerialNo VARCHAR(50);\n"
     "ALTER TABLE nom_cgtypes ADD COLUMN NamePlural VARCHAR(100);"},
    {29, "reserved quantities of items per store, partner, document and lot", kMigrationReserved},
    {30, "items' values of dimensions of media content", kMigrationItemsDimMedia},
    {31, "large reads: the prices a price list is formed on, from the indexes alone",
     kMigrationReadsCovering},
    {32, "large reads: what a price list's rows show of their products, from an index",
     kMigrationReadsItems},
    {33, "revisions of the items list, so that an unchanged list is not read again",
     kMigrationRevisions},
    {34, "large reads: the latest delivery prices of a type in the order of the products",
     kMigrationReadsTypeItems},
    {35, "revisions of the items list: the names of stores, partners and directions it shows",
     kMigrationRevisionsNames},
    {36, "the rows of the items list that changed, so that only those are read again",
     kMigrationRevisionRows},
    {37, "revisions of the price lists' rows, so that a large one is read in two parts at once",
     kMigrationRevisionsPrices},
    {38, "revisions of the items list: only a change of a name or code it shows reads it again",
     kMigrationRevisionsShown},
    {39, "revisions of the items list: a name it shows changed reads the items that show it",
     kMigrationRevisionsReferred},
};

// sys_migrations exists: migrate() creates it first.
int currentVersion(Database& db) {
    auto v = db.prepare("SELECT COALESCE(MAX(Version), 0) FROM sys_migrations");
    v->step();
    return static_cast<int>(v->int64(0));
}

}  // namespace

int schemaVersion() {
    return std::span(kMigrations).back().version;
}

static void migrate(Database& db, bool server) {
    db.begin(true);
    try {
        db.execute(
            "CREATE TABLE IF NOT EXISTS sys_migrations (Version INTEGER NOT NULL PRIMARY KEY, "
            "Name VARCHAR(200) NOT NULL, AppliedOn DATETIME NOT NULL)");
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
    for (const Migration& m : kMigrations) {
        Transaction tx(db, true);
        // Checked inside the write lock: another process may have applied it.
        int have = currentVersion(db);
        if (have > schemaVersion())
            raise(errc::Fail,
                  "The database is of schema version " + std::to_string(have) +
                      ", newer than this program knows (" + std::to_string(schemaVersion()) + ")",
                  "Database");
        // Each version is looked up by itself: a version numbered below one
        // already applied (branches merged in another order) still runs.
        auto applied = db.prepare("SELECT 1 FROM sys_migrations WHERE Version = ?1");
        applied->bind(1, Variant(m.version));
        if (applied->step()) continue;
        applied.reset();
        if (server && m.serverSql) db.execute(m.serverSql);
        db.execute(m.sql);
        auto st =
            db.prepare("INSERT INTO sys_migrations (Version, Name, AppliedOn) VALUES (?1, ?2, ?3)");
        st->bind(1, Variant(m.version));
        st->bind(2, Variant(m.name));
        st->bind(3, Variant(now()));
        st->step();
        tx.commit();
    }
}

std::unique_ptr<Database> openDatabase(const std::string& path) {
    bool server = isServerDatabase(path);
    auto db = server ? openPostgres(path) : openSqlite(path);
    migrate(*db, server);
    return db;
}

}  // namespace pelta::bll
