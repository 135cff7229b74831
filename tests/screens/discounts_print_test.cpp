// The printed list of a trade discount schema over the service: the heading,
// the schema's name, its products with their discounts, a dimension value's
// line bold, and a schema without rows printing an empty body.
#include "library/reports/arDiscounts.h"
#include "platform/automation/guid.h"
#include "screen_support.h"
#include "tests/pdf_text.h"

namespace screentest {
namespace {

using pelta::Variant;

class DiscountsPrintTest : public ScreenTest {
protected:
    std::string text(const std::string& sql) {
        Variant v = scalar(sql);
        // A NULL result comes back as an empty string, so a missing row reads as "" and the
        // ASSERT_FALSE checks below catch it.
        return v.isNull() ? std::string() : v.toString();
    }
    // The fonts of a PDF, as poppler lists them.
    std::string fonts(const std::string& pdf) { return pdftest::run("pdffonts '" + pdf + "'"); }
    std::string pdf() const { return (dir_ / "discounts.pdf").string(); }
};

TEST_F(DiscountsPrintTest, ProductsPrintRegularAndADimensionValueBold) {
    const std::string schema =
        text("SELECT ID FROM nom_discountschemas WHERE Name = 'Лоялни клиенти'");
    ASSERT_FALSE(schema.empty());
    // Both kinds of rows of the schema are cleared first, so the printed body holds only the rows
    // this test inserts.
    execute("DELETE FROM nom_discountitems WHERE Schema_ID = ?1", Variant(schema));
    execute("DELETE FROM nom_discountdimvalues WHERE Disc_ID = ?1", Variant(schema));
    const std::string item = text("SELECT ID FROM nom_items WHERE Code = '0000002'");
    const std::string name = text("SELECT Name FROM nom_items WHERE Code = '0000002'");
    // 12.5 % kept as 125000 (scaled by 10^4).
    execute("INSERT INTO nom_discountitems (ID, Schema_ID, Itm_ID, Discount) VALUES ('" +
            pelta::newGuidString() + "', '" + schema + "', '" + item + "', 125000)");
    ASSERT_EQ(PrintDiscounts(nullptr, connection.get(), schema, "Лоялни клиенти", pdf()), 1);
    std::string t = pdftest::text(pdf());
    for (const std::string& shown :
         {std::string("ТЪРГОВСКИ ОТСТЪПКИ"), std::string("Схема: Лоялни клиенти"),
          std::string("ТО %"), name + " 12.50", std::string("Търговски отстъпки"),
          std::string("Стр. 1 от 1")})
        EXPECT_NE(t.find(shown), std::string::npos) << shown << "\n" << t;
    // With only product rows printed, no bold face should be embedded; pdffonts lists every font
    // in the file.
    EXPECT_EQ(fonts(pdf()).find("Bold"), std::string::npos) << fonts(pdf());

    const std::string drinks = text("SELECT ID FROM nom_dimvalues WHERE Name = 'Напитки'");
    // 75000 scaled by 10^4 is 7.5, which the list prints with two decimals as "Напитки 7.50".
    execute("INSERT INTO nom_discountdimvalues (ID, Disc_ID, ListValue_ID, Discount) VALUES ('" +
            pelta::newGuidString() + "', '" + schema + "', '" + drinks + "', 75000)");
    ASSERT_EQ(PrintDiscounts(nullptr, connection.get(), schema, "Лоялни клиенти", pdf()), 1);
    t = pdftest::text(pdf());
    const size_t group = t.find("Напитки 7.50"), product = t.find(name + " 12.50");
    ASSERT_NE(group, std::string::npos) << t;
    EXPECT_LT(group, product);  // the dimension values first
    // Once a dimension value's line is printed, the bold DejaVu face appears among the embedded
    // fonts.
    EXPECT_NE(fonts(pdf()).find("DejaVuSans-Bold"), std::string::npos) << fonts(pdf());
}

TEST_F(DiscountsPrintTest, ASchemaWithoutRowsPrintsAnEmptyBody) {
    // A new schema with a fresh GUID and no discount rows of either kind.
    const std::string schema = pelta::newGuidString();
    execute("INSERT INTO nom_discountschemas (ID, Name) VALUES ('" + schema + "', 'Празна')");
    ASSERT_EQ(PrintDiscounts(nullptr, connection.get(), schema, "Празна", pdf()), 1);
    std::string t = pdftest::text(pdf());
    EXPECT_NE(t.find("Схема: Празна"), std::string::npos);
    EXPECT_NE(t.find("Търговски отстъпки"), std::string::npos);
    // "12.50" could only come from a product row, so its absence shows the body printed empty
    // while the heading and footer still appear.
    EXPECT_EQ(t.find("12.50"), std::string::npos);
}

}  // namespace
}  // namespace screentest
