/*
 * Builds the fixed definition of the partners' filter form and registers a factory under
 * "frmContragentsFilter", so the framework can create the form by that name. The constructor hands
 * the definition to cFilterForm, which does all the work; this file adds no behaviour of its own.
 * Each entry of the definition describes one control and goes into one of four groups named by the
 * constants kPartner, kPriceList, kPerson and kAccount. Text boxes (names starting "txt") carry
 * nullptr where drop-down lists (names starting "cbo") name the list they offer.
 */
#include "library/partners/frmContragentsFilter.h"

namespace PeltaNom15 {

namespace {

// Runs during static initialisation, so the name is registered before any form is requested. The
// lambda returns a fresh instance on every call.
const ClassCreator s_oRegistered = RegisterFormClass("frmContragentsFilter", [] {
    return pelta::ObjectRef(pelta::makeRef<frmContragentsFilter>());
});

// Group captions shared by the entries below. An entry's group is matched by this text, so entries
// meant for the same group must use the same constant.
constexpr const char* kPartner = "Контрагент";
constexpr const char* kPriceList = "Ценова листа";
constexpr const char* kPerson = "Персона";
constexpr const char* kAccount = "Банкова сметка";

// Built anew on each call and passed by value to the base class. cboPriceList and cboPriceListType
// both draw on the "PriceListType" list.
FilterDefinition Definition() {
    return {
        "frmContragentsFilter",
        "{9A4D7E12-C5B8-4F30-8E6A-3B1D2C7F9E54}",
        "GetNomContragentsFilter",
        0,
        {
            {"txtName", "Име:", "Name", "Име", nullptr, "Name", kPartner},
            {"txtCode", "Код:", "Code", "Код", nullptr, "Name", kPartner},
            {"txtTaxNo", "ДДС No.:", "TaxNo", "ДДС No.", nullptr, "Name", kPartner},
            {"txtBulstat", "Идент. No.:", "Bulstat", "Идент. No.", nullptr, "Name", kPartner},
            {"txtNote", "Забележка:", "Note", "Забележка", nullptr, "Name", kPartner},
            {"cboType", "Тип:", "Type", "Тип", "Type", "Name", kPartner},
            {"cboPriceList", "Ценова листа по подразбиране:", "PriceList",
             "Ценова листа по подразбиране", "PriceListType", "Name", kPartner},
            {"cboDimensions", "Дименсии:", "Dimensions", "Дименсии", "CgDimValues", "FullName",
             kPartner},
            {"cboNotDimensions", "Няма дименсии:", "NotDimensions", "Няма дименсии", "CgDimValues",
             "FullName", kPartner},
            {"cboDimMedia", "Медия дименсии:", "DimMedia", "Медия дименсии", "CgDimValues",
             "FullName", kPartner},
            {"cboDiscountSchema", "Схема ТО:", "DiscountSchema", "Схема ТО", "DiscountSchema",
             "Name", kPartner},
            {"cboOsp", "Дилър:", "Osp", "Дилър", "Osp", "Name", kPartner},
            {"cboPriceListType", "Тип на ценова листа:", "PriceListType", "Тип", "PriceListType",
             "Name", kPriceList},
            {"cboPriceListItem", "Продукт на ценова листа:", "PriceListItem", "Продукт",
             "PriceListItem", "Name", kPriceList},
            {"cboPriceListCurrency", "Валута на ценова листа:", "PriceListCurrency", "Валута",
             "Currency", "Code", kPriceList},
            {"txtPersonName", "Име на персона:", "PersonName", "Име", nullptr, "Name", kPerson},
            {"cboPersonPosition", "Длъжност:", "PersonPosition", "Длъжност", "PersonPosition",
             "Name", kPerson},
            {"txtPersonEgn", "ЕГН:", "PersonEgn", "ЕГН", nullptr, "Name", kPerson},
            {"txtPersonAddress", "Адрес на персона:", "PersonAddress", "Адрес", nullptr, "Name",
             kPerson},
            {"txtBankAccNo", "No. на сметка:", "BankAccNo", "No.", nullptr, "Name", kAccount},
            {"txtBankAccBankNo", "Банков No.:", "BankAccBankNo", "Банков No.", nullptr, "Name",
             kAccount},
            {"txtBankAccName", "Име на сметка:", "BankAccName", "Име", nullptr, "Name", kAccount},
        },
        // The texts beside "Contents", the lists in it.
        true};
}

}  // namespace

// Everything the form needs comes from Definition(); no member is set here.
frmContragentsFilter::frmContragentsFilter() : cFilterForm(Definition()) {}

}  // namespace PeltaNom15
