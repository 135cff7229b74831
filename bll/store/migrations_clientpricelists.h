// Client price lists: the attributes of a price-list type (a second name,
// categories, conversion into the national currency, the landed cost of
// imported goods) and the open requests whose prices follow a price list.
// The requests stand in for the documents of the sales module: a request
// names its partner and the day it is to be fulfilled, its lines their
// product, measure, quantity and prices. Included by migrations.cpp only.
#pragma once

namespace pelta::bll {

inline constexpr const char* kMigrationClientPriceLists = R"sql(
ALTER TABLE nom_pricelisttypes ADD COLUMN Name2 VARCHAR(100);
ALTER TABLE nom_pricelisttypes ADD COLUMN Categories VARCHAR(255);
ALTER TABLE nom_pricelisttypes ADD COLUMN NoteRtf TEXT;
ALTER TABLE nom_pricelisttypes ADD COLUMN IsDefCurrency BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE nom_pricelisttypes ADD COLUMN ContainerMeasure_ID GUID
    REFERENCES nom_measures (ID) ON DELETE SET NULL;
ALTER TABLE nom_pricelisttypes ADD COLUMN ContainerInsurancePrc DECIMAL(9,4) NOT NULL DEFAULT 0;
ALTER TABLE nom_pricelisttypes ADD COLUMN ContainerOcean DECIMAL(18,4) NOT NULL DEFAULT 0;
ALTER TABLE nom_pricelisttypes ADD COLUMN ContainerLand DECIMAL(18,4) NOT NULL DEFAULT 0;
ALTER TABLE nom_pricelisttypes ADD COLUMN ContainerApplyDutyTariff BOOLEAN NOT NULL DEFAULT 0;

CREATE TABLE doc_requests (
    ID GUID NOT NULL PRIMARY KEY,
    DocNo VARCHAR(20) NOT NULL,
    Cg_ID GUID NOT NULL REFERENCES nom_contragents (ID) ON DELETE CASCADE,
    DeliveryDate DATE NOT NULL,
    IsCompleted BOOLEAN NOT NULL DEFAULT 0,
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME,
    LU GUID REFERENCES sec_users (ID),
    LD DATETIME
);
CREATE INDEX ix_doc_requests_cg ON doc_requests (Cg_ID);

CREATE TABLE doc_requestlines (
    ID GUID NOT NULL PRIMARY KEY,
    Request_ID GUID NOT NULL REFERENCES doc_requests (ID) ON DELETE CASCADE,
    Itm_ID GUID NOT NULL REFERENCES nom_items (ID),
    Measure_ID GUID NOT NULL REFERENCES nom_measures (ID),
    Quantity DECIMAL(18,6) NOT NULL DEFAULT 0,
    Price DECIMAL(18,8) NOT NULL DEFAULT 0,
    PriceWithVat DECIMAL(18,8) NOT NULL DEFAULT 0
);
CREATE INDEX ix_doc_requestlines_request ON doc_requestlines (Request_ID);
)sql";

}  // namespace pelta::bll
