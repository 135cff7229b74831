// The quantities sold to a partner beside its minimum and maximum
// quantities: the period asked in the filter (506), the quantities read with
// 207 per product and store, and the filter's description.
#include <tuple>

#include "framework/extenders.h"
#include "library/frame/Forms.h"
#include "library/partners/frmCgMinQuoFilter.h"
#include "partners_support.h"

namespace screentest {
namespace {

using pelta::Variant;
using pelta::fw::FormExtender;

// Fixture for the partner's minimum quantities node: a and b hold the IDs of the two products set
// up, and sold() reads a product's SellQuo cell from the node's grid.
class PartnerMinQuoTest : public PartnersScreenTest {
protected:
    // Sales to partner "1" of the first two products (A, B) from two stores
    // (N, S): A 3 from N on 05.03.2025 and 4 from S on 20.03.2025; B 2 from N
    // on 05.03.2025 and 5 from S on 10.04.2025. A's row is for N, B's for no store.
    void SetUp() override {
        PartnersScreenTest::SetUp();
        const std::string cg = partnerId("1");
        // The first two products by Code become a and b, and every sale and nom_cgminquo row below
        // refers to these IDs.
        a = text("SELECT ID FROM nom_items ORDER BY Code LIMIT 1");
        b = text("SELECT ID FROM nom_items ORDER BY Code LIMIT 1 OFFSET 1");
        exec(
            "INSERT INTO nom_stores (ID, Code, Name) VALUES ('{00000000-0000-4000-A000-"
            "0000000051A1}', 'МКС', 'Мин север'), ('{00000000-0000-4000-A000-0000000051A2}', "
            "'МКЮ', 'Мин юг')");
        const std::string n = "'{00000000-0000-4000-A000-0000000051A1}'",
                          s = "'{00000000-0000-4000-A000-0000000051A2}'";
        // A's row names store N, so only N's sales of A count for it; B's row has a NULL store, so
        // sales from every store count for B.
        exec(
            "INSERT INTO nom_cgminquo (ID, Cg_ID, Itm_ID, CgStore_ID, MinQuantity, MaxQuantity) "
            "VALUES ('{00000000-0000-4000-A000-0000000052A1}', '" +
            cg + "', '" + a + "', " + n +
            ", 1000000, 9000000), ('{00000000-0000-4000-A000-0000000052A2}', '" + cg + "', '" + b +
            "', NULL, 1000000, 9000000)");
        int no = 0;
        // The four tuples are the sales listed above, in that order, each given as store, product,
        // day and quantity.
        for (auto [store, item, day, quantity] :
             {std::tuple{n, a, "45721", "3000000"}, std::tuple{s, a, "45736", "4000000"},
              std::tuple{n, b, "45721", "2000000"}, std::tuple{s, b, "45757", "5000000"}}) {
            // ++no runs here, before the row insert reads no, so the first sale gets document
            // ...5301 and row ...5401, and the fourth gets ...5304 and ...5404.
            const std::string doc =
                "'{00000000-0000-4000-A000-00000000530" + std::to_string(++no) + "}'";
            exec("INSERT INTO trd_documents (ID, ModuleID, DocDate, Cg_ID, Store_ID) VALUES (" +
                 doc + ", 2, " + day + ", '" + cg + "', " + store + ")");
            exec(
                "INSERT INTO trd_docrows (ID, Doc_ID, Itm_ID, Quantity) VALUES "
                "('{00000000-0000-4000-A000-00000000540" +
                std::to_string(no) + "}', " + doc + ", '" + item + "', " + quantity + ")");
        }
    }
    // The sold quantity shown in the row of `item`.
    Variant sold(frmContragentsDetails* d, const std::string& item) {
        auto* g = grid(d->Grid("geCgMinQuo"));
        // find() runs on the object that clone() returns, and the bookmark it finds then picks the
        // cell from g.
        auto rows = g->Rows()->clone();
        // This is EXPECT, not ASSERT, so a missing product fails the test but the cell is still
        // read at whatever bookmark the search left.
        EXPECT_TRUE(rows->find("Itm_ID = '" + item + "'"));
        return g->cellValue(rows->bookmark(), "SellQuo");
    }

    std::string a, b;
};

TEST_F(PartnerMinQuoTest, SoldQuantitiesAreReadForTheRowsStoresInThePeriodChosen) {
    auto* d = openPartner("1");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Tree()->SelectNode(frmContragentsDetails::kMinQuoNode));
    // Selecting the node reads no quantities; they come only with the refresh below.
    EXPECT_TRUE(sold(d, a).isNull()) << "nothing read yet";
    d->FormExtender()->Execute(kCmdRefresh);
    // For A, N's 3 counts and S's 4 does not, since A's row is for N; for B, 2 from N plus 5 from
    // S gives 7.
    EXPECT_EQ(sold(d, a).toDouble(), 3) << "A from its store N only";
    EXPECT_EQ(sold(d, b).toDouble(), 7) << "B from every store";

    // March 2025 only.
    agent->answerModalForm(
        [&](FormExtender& f) {
            // The start is put after the end first, so the confirm below must leave the modal
            // open.
            f.userSetValue("dtpFD", Variant(pelta::makeDate(2025, 3, 31)));
            f.userSetValue("dtpTD", Variant(pelta::makeDate(2025, 3, 1)));
            auto footers = pelta::fw::services()->footersOfOwner(f.owner());
            ASSERT_FALSE(footers.empty());
            footers.front()->click(kFooterConfirm);
            EXPECT_FALSE(f.modalEnded()) << "a period ending before it starts";
            f.userSetValue("dtpFD", Variant(pelta::makeDate(2025, 3, 1)));
            f.userSetValue("dtpTD", Variant(pelta::makeDate(2025, 3, 31)));
            footers.front()->click(kFooterConfirm);
        },
        "Филтър");
    d->FormExtender()->Execute(kCmdFilter);
    EXPECT_EQ(sold(d, a).toDouble(), 3);
    // In March, B has only N's 2; S's 5 is April's. A keeps 3, because its S sale never counted.
    EXPECT_EQ(sold(d, b).toDouble(), 2) << "the April sale is out of the period";
    // Reading the quantities changes nothing of the partner.
    EXPECT_FALSE(form(d->FormExtender())->isModified());
}

TEST(CgMinQuoFilter, TheDescriptionTellsThePeriodOrEitherEndOrNone) {
    const Variant from(pelta::makeDate(2025, 3, 1)), to(pelta::makeDate(2025, 3, 31));
    EXPECT_EQ(frmCgMinQuoFilter::Description(from, to),
              "Продадено\nПериод: 01.03.2025 - 31.03.2025");
    EXPECT_EQ(frmCgMinQuoFilter::Description(from, Variant::null()),
              "Продадено\nОт дата: 01.03.2025");
    // A default Variant() and Variant::null() are both taken here as a missing date.
    EXPECT_EQ(frmCgMinQuoFilter::Description(Variant(), to), "Продадено\nДо дата: 31.03.2025");
    // With neither date, the second line reads (Няма).
    EXPECT_EQ(frmCgMinQuoFilter::Description(Variant(), Variant::null()), "Продадено\n(Няма)");
}

TEST_F(PartnerMinQuoTest, APresetGivesTheFilterItsDatesBackAndClearsTheOnesItLacks) {
    auto filter = pelta::queryRef<frmCgMinQuoFilter>(CreateRegisteredClass("frmCgMinQuoFilter"));
    ASSERT_TRUE(filter);
    auto preset = pelta::makeRef<pelta::PropertyBag>();
    preset->writeProperty("FD", Variant(pelta::makeDate(2025, 3, 1)));
    preset->writeProperty("TD", Variant(pelta::makeDate(2025, 3, 31)));
    filter->ReadParams(*preset);
    auto other = pelta::makeRef<pelta::PropertyBag>();
    other->writeProperty("FD", Variant(pelta::makeDate(2025, 4, 1)));
    // The second bag has only FD. Reading it replaces FD and clears TD instead of keeping March
    // 31, as WriteParams shows next.
    filter->ReadParams(*other);
    auto written = pelta::makeRef<pelta::PropertyBag>();
    filter->WriteParams(*written);
    EXPECT_EQ(pelta::formatDate(written->readProperty("FD").toDate(), "dd.mm.yyyy"), "01.04.2025");
    EXPECT_TRUE(written->readProperty("TD").isNull()) << "the preset had no end";
    filter->Terminate();
}

}  // namespace
}  // namespace screentest
