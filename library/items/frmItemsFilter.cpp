/*
 * Registers the items filter form with the class factory and builds it from one filter definition.
 * The definition holds the query GetNomItemsFilter and eleven entries, each pairing a control with
 * its caption, a key and a label. The combo entries also name a list, and some name the column to
 * show.
 */
#include "library/items/frmItemsFilter.h"

namespace PeltaNom15 {

namespace {

// Registration runs during static initialisation, so the factory can create the form by the name
// frmItemsFilter.
const ClassCreator s_oRegistered = RegisterFormClass(
    "frmItemsFilter", [] { return pelta::ObjectRef(pelta::makeRef<frmItemsFilter>()); });

FilterDefinition Definition() {
    return {"frmItemsFilter",
            "{5C2E8A41-7D93-4B6F-A0C5-2E9B4F71D836}",
            "GetNomItemsFilter",
            0,
            {
                {"txtCode", "Код:", "Code", "Код"},
                {"txtName", "Име:", "Name", "Име"},
                {"txtNote", "Забележка:", "Note", "Забележка"},
                {"cboType", "Тип:", "Type", "Тип", "Type"},
                {"cboStore", "Склад:", "Store", "Склад", "Store"},
                {"cboMeasure", "Мярка:", "Measure", "Мярка", "Measure", "Code"},
                {"cboCurrency", "Валута:", "Currency", "Валута", "Currency", "Code"},
                {"cboDimensions", "Дименсии:", "Dimensions", "Дименсии", "DimValues", "FullName"},
                {"cboNotDimensions", "Няма дименсии:", "NotDimensions", "Няма дименсии",
                 "DimValues", "FullName"},
                {"cboSupplier", "Доставчик:", "SupplCg_ID", "Доставчик", "Suppliers"},
                {"cboDimMedia", "Медия дименсии:", "DimMedia", "Медия дименсии", "DimValues",
                 "FullName"},
            }};
}

}  // namespace

// The behaviour all comes from cFilterForm; the constructor only hands it the definition.
frmItemsFilter::frmItemsFilter() : cFilterForm(Definition()) {}

}  // namespace PeltaNom15
