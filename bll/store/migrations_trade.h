// The documents of the suite's other modules as far as the master data
// reads them: the module a document belongs to (`ModuleID`: 1 purchases,
// 2 sales, 3 requests, 4 accounting, 6 store documents, 7 inventories,
// 8 cash, 9 bank, and 12 warranty cards, 13 bills of lading, 14 work cards,
// 15 contracts), its date, partner and store, and the products it moves.
// The partner editor counts a partner's documents per module, the sold
// quantities of its minimum and maximum quantities come from the sales, and
// the printed price lists choose products by their purchases. A partner, a
// store or a product that documents name is not deleted. Included by
// migrations.cpp only.
#pragma once

namespace pelta::bll {

inline constexpr const char* kMigrationTradeDocuments = R"sql(
CREATE TABLE trd_documents (
    ID GUID NOT NULL PRIMARY KEY,
    ModuleID INTEGER NOT NULL,
    DocNo VARCHAR(20),
    DocDate DATE NOT NULL,
    Cg_ID GUID REFERENCES nom_contragents (ID),
    Store_ID GUID REFERENCES nom_stores (ID)
);
CREATE INDEX ix_trd_documents_cg ON trd_documents (Cg_ID, ModuleID);
CREATE INDEX ix_trd_documents_store ON trd_documents (Store_ID);

CREATE TABLE trd_docrows (
    ID GUID NOT NULL PRIMARY KEY,
    Doc_ID GUID NOT NULL REFERENCES trd_documents (ID) ON DELETE CASCADE,
    Itm_ID GUID NOT NULL REFERENCES nom_items (ID),
    Quantity DECIMAL(18,6) NOT NULL
);
CREATE INDEX ix_trd_docrows_doc ON trd_docrows (Doc_ID);
CREATE INDEX ix_trd_docrows_item ON trd_docrows (Itm_ID);
)sql";

// The unit price of a row in the national currency, in the row's product's
// base measure: the purchases' prices are the last delivery prices.
inline constexpr const char* kMigrationTradePrices = R"sql(
ALTER TABLE trd_docrows ADD COLUMN Price DECIMAL(18,8);
)sql";

}  // namespace pelta::bll
