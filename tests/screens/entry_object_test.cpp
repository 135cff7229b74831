// The library's public objects and the entry object's name table as a host
// reaches them: by programmatic identifier and by name, creatable as soon as
// the screen of that name registers itself, and not before.
#include "library/frame/Forms.h"
#include "screen_support.h"

namespace screentest {
namespace {

// A screen that does nothing but exist.
class Probe final : public LibForm {
public:
    explicit Probe(std::string name) : name_(std::move(name)) {}
    std::string typeName() const override { return name_; }

private:
    std::string name_;
};

// Registers `name` for the scope, as a screen's static initialiser would,
// and puts back what was there.
class ScopedScreen {
public:
    explicit ScopedScreen(std::string name) : name_(std::move(name)) {
        previous_ = RegisterFormClass(
            name_, [n = name_] { return pelta::ObjectRef(pelta::makeRef<Probe>(n)); });
    }
    ~ScopedScreen() { RegisterFormClass(name_, previous_); }

private:
    std::string name_;
    ClassCreator previous_;
};

using EntryObjectTest = ScreenTest;

TEST_F(EntryObjectTest, EveryPublicListIsCreatableOnceItsScreenExists) {
    for (const char* name : {"ctxDocTypes", "ctxAccAccounts", "ctxCostCenters", "ctxRoutes",
                             "ctxFinStruct", "ctxMedia", "ctxMachines"}) {
        const std::string progId = std::string("PeltaNom15.") + name;
        EXPECT_THROW(pelta::createObject(progId), pelta::Error) << name << " is not there yet";
        {
            ScopedScreen screen(name);
            pelta::ObjectRef made = pelta::createObject(progId);
            ASSERT_TRUE(made) << name;
            EXPECT_EQ(made->typeName(), name);
        }
        EXPECT_THROW(pelta::createObject(progId), pelta::Error) << name << " is gone again";
    }
    // The lists that exist are made as ever.
    for (const char* name :
         {"ctxItems", "ctxContragents", "ctxRatios", "ctxFlat", "ctxLocks", "ctxDiscounts",
          "ctxBonuses", "ctxDimensions", "ctxPriceLists", "ctxItemsReserved"})
        EXPECT_TRUE(pelta::queryRef<IZonListControl>(
            pelta::createObject(std::string("PeltaNom15.") + name)))
            << name;
}

TEST_F(EntryObjectTest, EveryNameOfTheTableIsCreatableOnceItsScreenExists) {
    auto dispatcher =
        pelta::queryRef<IZonFormDispatcher>(pelta::createObject("PeltaNom15.cFormDispatcher"));
    ASSERT_TRUE(dispatcher);
    for (const char* name : {"arPriceListWithAvailability"}) {
        std::string asked = name;
        EXPECT_FALSE(dispatcher->GetForm(asked)) << name << " is not there yet";
        ScopedScreen screen(name);
        pelta::ObjectRef made = dispatcher->GetForm(asked);
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(made->typeName(), name);
        if (auto* form = pelta::query<LibForm>(made.get())) form->Unload();
    }
    for (const char* name :
         {"frmContragentsDetails", "frmItemsDetails", "frmCategoriesMasterList", "frmLocksDetails",
          "frmDimValuesSelector", "cRepPriceListPrint", "frmPrintSortOrder", "frmItemsBomsSelector",
          "frmItemsLotsSelector", "cRepLabelsPrint", "arItemsMinMaxQuantity", "arBomsCost",
          "arRepItemsReserved", "frmDocItemsReserved"}) {
        std::string asked = name;
        auto form = pelta::queryRef<IZonTerminate>(dispatcher->GetForm(asked));
        ASSERT_TRUE(form) << name;
        form->Terminate();
    }
}

}  // namespace
}  // namespace screentest
