// What the partner's own lists compute from a row: an address's name from
// its parts, the IBAN's check digits on its normalized form, an account's
// automatic name, and the duplicate conditions (quoted, never the row itself).
#include <gtest/gtest.h>

#include "library/partners/mdCgRows.h"
#include "platform/data/recordset.h"

using namespace PeltaNom15;

TEST(CgRows, AnAddressIsNamedFromTheGivenPartsInTheirOrder) {
    AddressParts p;
    p.StreetPrefix = "ул.";
    p.Street = " Шипка ";
    p.StreetNo = " 12 ";
    p.BlockNo = "3";
    p.Apartment = "7";
    EXPECT_EQ(ComposeAddressName(p), "ул. Шипка 12, бл. 3, ап. 7");
    p.Entrance = "А";
    p.FloorNo = "2";
    p.Place = "до пазара";
    EXPECT_EQ(ComposeAddressName(p), "ул. Шипка 12, бл. 3, вх. А, ет. 2, ап. 7, до пазара");
    // Without a street the name starts at the block: its leading ", " goes.
    AddressParts q;
    q.BlockNo = "114";
    q.Entrance = "Б";
    EXPECT_EQ(ComposeAddressName(q), "бл. 114, вх. Б");
    EXPECT_EQ(ComposeAddressName(AddressParts{}), "");
}

TEST(CgRows, TheIbanIsCheckedWithoutSpacesInUpperCase) {
    // BNBG96611020345678BG80: letters B=11 N=23 G=16; the remainder by 97 is 1.
    EXPECT_TRUE(IbanCheckDigitsValid("BG80BNBG96611020345678"));
    EXPECT_TRUE(IbanCheckDigitsValid("bg80 bnbg 9661 1020 3456 78"));
    EXPECT_TRUE(IbanCheckDigitsValid("GB82 WEST 1234 5698 7654 32"));
    EXPECT_EQ(NormalizedIban(" bg80 bnbg\t9661 "), "BG80BNBG9661");
    // One check digit off, two digits swapped, no country, a stray sign.
    EXPECT_FALSE(IbanCheckDigitsValid("BG81BNBG96611020345678"));
    EXPECT_FALSE(IbanCheckDigitsValid("BG80BNBG96611020345687"));
    EXPECT_FALSE(IbanCheckDigitsValid("8080BNBG96611020345678"));
    EXPECT_FALSE(IbanCheckDigitsValid("BG80-BNBG96611020345678"));
    EXPECT_FALSE(IbanCheckDigitsValid("BG80"));
}

TEST(CgRows, AnAccountIsNamedAfterItsBankTheIbansEndAndTheCurrency) {
    EXPECT_EQ(AutomaticAccountName("Уникредит Булбанк АД", "BG80 BNBG 9661 1020 3456 78", "EUR"),
              "Уникредит 5678 EUR");
    EXPECT_EQ(AutomaticAccountName("Банка ДСК ЕАД", "BG80BNBG96611020345678", ""), "ДСК 5678");
    EXPECT_EQ(AutomaticAccountName("Обединена българска банка АД", "BG80BNBG9661102034567Я", ""),
              "Обединена българска банка 567Я");
    EXPECT_EQ(AutomaticAccountName("", "BG80BNBG96611020345678", "BGN"), "5678 BGN");
    EXPECT_EQ(AutomaticAccountName("", "", ""), "");
}

TEST(CgRows, ADuplicateIsAnotherLiveRowWithTheQuotedValue) {
    auto rows = pelta::makeRef<pelta::Recordset>();
    rows->appendField("Name", pelta::FieldType::Text);
    rows->appendField("BankCode", pelta::FieldType::Text);
    rows->open();
    for (const char* name : {"О'Нийл", "Друг", "Изтрит"}) {
        rows->addNew();
        rows->setValue("Name", pelta::Variant(name));
        rows->update();
    }
    rows->updateBatch();
    rows->moveFirst();
    const pelta::Variant first = rows->bookmark();
    EXPECT_EQ(CellEquals("Name", pelta::Variant("О'Нийл")), "[Name] = 'О''Нийл'");
    EXPECT_EQ(CellEquals("BankCode", pelta::Variant::null()), "[BankCode] = NULL");
    EXPECT_EQ(CellEquals("BankCode", pelta::Variant("  ")), "[BankCode] = NULL");
    // The row itself is never its own duplicate; another row is, by any case.
    EXPECT_FALSE(OtherRowMeets(rows, CellEquals("Name", pelta::Variant("О'Нийл")), first));
    EXPECT_TRUE(OtherRowMeets(rows, CellEquals("Name", pelta::Variant("о'нийл")), {}));
    EXPECT_TRUE(OtherRowMeets(rows,
                              CellEquals("Name", pelta::Variant("друг")) + " AND " +
                                  CellEquals("BankCode", pelta::Variant()),
                              first));
    // A deleted row is gone.
    rows->moveLast();
    rows->deleteRecord();
    EXPECT_FALSE(OtherRowMeets(rows, CellEquals("Name", pelta::Variant("Изтрит")), first));
}
