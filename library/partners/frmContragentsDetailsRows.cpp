// The partner's own lists: delivery addresses (a name made of their parts,
// settlements of the row's country and streets of its settlement), bank
// accounts (the IBAN's check digits, the automatic name), persons and
// departments (codes and names unique in the list, the identification
// number, the consignee's stores). A row another row links to is not
// deleted; links of rows not saved yet count as well.
#include <algorithm>
#include <set>

#include "library/contracts/Constants.h"
#include "library/frame/IDetailForm.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/partners/frmCgSelectors.h"
#include "library/partners/frmContragentsDetails.h"
#include "library/partners/mdCgChecks.h"
#include "library/partners/mdCgRows.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

// Passed to ShowError by every guarded handler in this file as the object and caption of the error
// report.
constexpr const char* kObjectName = "frmContragentsDetails";
constexpr const char* kCaption = "Контрагент";
// Shown as the extra hint of the message that refuses a person whose code repeats another row's
// code.
constexpr const char* kCodeHint =
    "Използвайте текстовото поле, за да модифицирате кода или го оставете празно за автоматична "
    "генерация на пореден уникален номер.";
// The ID of the only quick-find field each extender gets; the FilterClause handler leaves any
// other filter ID unhandled.
constexpr int32_t kFind = 1;

// Strips only spaces and tabs, from both ends; empty or all-blank text gives an empty string.
// Example: "  ab \t" has its first non-blank at 2 and its last at 3, so substr(2, 2) gives "ab".
std::string Trim(const std::string& Text) {
    const auto b = Text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return Text.substr(b, Text.find_last_not_of(" \t") - b + 1);
}

// Changes only the ASCII letters a–z; every other byte, including those of multibyte text, is kept
// as it is.
std::string Upper(std::string Text) {
    for (char& c : Text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return Text;
}

// A list of a drop-down made of rows: key, shown name and a second text.
RecordsetRef Choices() {
    // The recordset is opened with no rows; callers add them with AddChoice and then call
    // updateBatch before handing the list to a grid.
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField("ID", pelta::FieldType::Text);
    rs->appendField("Name", pelta::FieldType::Text);
    rs->appendField("Detail", pelta::FieldType::Text);
    rs->open();
    return rs;
}

// Each call adds one committed row; an empty Detail is stored as null rather than as empty text.
void AddChoice(const RecordsetRef& Rows, const std::string& ID, const std::string& Name,
               const std::string& Detail) {
    Rows->addNew();
    Rows->setValue("ID", pelta::Variant(ID));
    Rows->setValue("Name", pelta::Variant(Name));
    Rows->setValue("Detail", Detail.empty() ? pelta::Variant::null() : pelta::Variant(Detail));
    Rows->update();
}

// Gives an empty string when the recordset has no such field, so optional reference columns such
// as NamePrefix or Municipality need no check of their own.
std::string Field(pelta::Recordset& Row, const char* Name) {
    return Row.fieldIndex(Name) >= 0 ? C2Str(Row.value(Name)) : std::string();
}

}  // namespace

// Wires the handlers of the four list grids, the two quick filters, the attribute format and the
// list commands. It returns false only when a quick-find extender cannot be made; the commands are
// then not added.
bool frmContragentsDetails::pvCreateRowRules() {
    // Wraps a handler so that an exception shows an error under the given procedure name instead
    // of leaving the handler. The body is copied into the closure, and any value it returns is
    // dropped.
    auto guard = [this](const char* procedure, auto&& Body) {
        return [this, procedure, Body](auto&&... Args) {
            try {
                Body(Args...);
            } catch (...) {
                ShowError(procedure, kObjectName, kCaption);
            }
        };
    };
    // Before a row is accepted: the first failing check refuses it. A new
    // row has its key from then on, so that other rows can link to it.
    auto accept = [&](const char* grid, bool (frmContragentsDetails::*Check)()) {
        // The grid name is a string literal and the check is a member pointer, so both stay valid
        // inside the stored handler.
        m_oGrids[grid]->Events().BeforeUpdate = [this, grid, Check](bool& Cancel) {
            try {
                auto* g = m_oGrids[grid].get();
                if (C2Str(g->CurrentValue("ID")).empty())
                    g->SetCurrentValue("ID", pelta::Variant(pelta::newGuidString()));
                // Cg_ID is taken from the head record only when one is loaded; without m_rsHead it
                // stays empty.
                if (C2Str(g->CurrentValue("Cg_ID")).empty() && m_rsHead)
                    g->SetCurrentValue("Cg_ID", m_rsHead->value("ID"));
                // The required fields are checked first, and because of short-circuiting the
                // list's own check runs only when they pass. The ID and Cg_ID just written stay in
                // the row even when the update is cancelled.
                if (!g->CheckRequired() || !(this->*Check)()) Cancel = true;
            } catch (...) {
                // An exception also cancels the update, so a row whose checks did not finish is
                // never accepted.
                Cancel = true;
                ShowError("m_oGridExt_BeforeUpdate", kObjectName, kCaption);
            }
        };
    };
    // Each check reads the current values of its own grid and shows its own message when it
    // refuses.
    accept("geAddresses", &frmContragentsDetails::pvAddressAccepted);
    accept("geBankAcc", &frmContragentsDetails::pvBankAccountAccepted);
    accept("gePersons", &frmContragentsDetails::pvPersonAccepted);
    accept("geDepartments", &frmContragentsDetails::pvDepartmentAccepted);

    // A row a department links to stays.
    auto linked = [&](const char* grid, const char* field, const char* text) {
        // The handler gets every selected bookmark at once, so one linked row cancels the deletion
        // of the whole selection.
        m_oGrids[grid]->Events().BeforeDeleteEX =
            [this, grid, field, text](const std::vector<pelta::Variant>& Bookmarks, bool& Cancel) {
                try {
                    if (pvDeleteRefused(grid, field, text, Bookmarks)) Cancel = true;
                } catch (...) {
                    Cancel = true;
                    ShowError("m_oGridExt_BeforeDelete", kObjectName, kCaption);
                }
            };
    };
    // The second argument is the department column that holds the key of this list's row; %1
    // becomes the linking department's name through Printf.
    linked("geAddresses", "DeliveryAddress_ID",
           "Невъзможно изтриване на адрес на доставка, защото е свързана с поделение '%1'.");
    linked("geBankAcc", "BankAcc_ID",
           "Невъзможно изтриване на банкова сметка, защото е свързана с поделение '%1'.");
    linked("gePersons", "PrsMol_ID",
           "Невъзможно изтриване на персона, защото е свързана с поделение '%1'.");

    // Settlements of the row's country, streets of its settlement.
    auto& addresses = m_oGrids["geAddresses"]->Events();
    // The drop-down lists depend on the current row's country and settlement, so they are rebuilt
    // on every move.
    addresses.RowColChange =
        guard("m_oGridAddresses_RowColChange",
              [this](const pelta::Variant&, const std::string&) { pvAddressLists(); });
    // Once a column changes, the values that depend on it and no longer fit are cleared.
    addresses.AfterColUpdate =
        guard("m_oGridAddresses_AfterColUpdate", [this](const std::string& Column) {
            auto* g = m_oGrids["geAddresses"].get();
            // True when the value is empty or the reference is missing or empty. Otherwise the
            // reference row must exist and, when the current row's link is set, must carry the
            // same link. Example: a settlement of country A fails once Country_ID becomes B.
            auto belongs = [&](const char* reference, const char* link, const char* column) {
                const std::string value = C2Str(g->CurrentValue(column));
                auto rows = Reference(reference);
                if (value.empty() || !rows || rows->recordCount() == 0) return true;
                auto r = rows->clone();
                return r->find(FilterEquals("ID", value)) &&
                       (C2Str(g->CurrentValue(link)).empty() ||
                        C2Str(r->value(link)) == C2Str(g->CurrentValue(link)));
            };
            if (Column == "Country_ID" && !belongs("Cities", "Country_ID", "City_ID"))
                g->SetCurrentValue("City_ID", pelta::Variant::null());
            // A country change also rechecks the street. When City_ID was just cleared its link is
            // empty, so the street is kept for as long as it exists in Streets.
            if ((Column == "Country_ID" || Column == "City_ID") &&
                !belongs("Streets", "City_ID", "Street_ID"))
                g->SetCurrentValue("Street_ID", pelta::Variant::null());
            // The lists are rebuilt after the clearing so that the drop-downs match the new
            // country and settlement.
            if (Column == "Country_ID" || Column == "City_ID") pvAddressLists();
        });

    // The automatic name of an account follows its IBAN, BIC and currency.
    auto& banks = m_oGrids["geBankAcc"]->Events();
    // BeforeColUpdate runs while the old values are still in the row and records whether the name
    // is automatic; AfterColUpdate then uses that flag. Both need the same column filter inside
    // pvBankColumnChanged.
    banks.BeforeColUpdate = guard("m_oGridBankAcc_BeforeColUpdate",
                                  [this](const std::string& Column, const pelta::Variant&, bool&) {
                                      pvBankColumnChanged(Column, true);
                                  });
    banks.AfterColUpdate =
        guard("m_oGridBankAcc_AfterColUpdate",
              [this](const std::string& Column) { pvBankColumnChanged(Column, false); });

    // The department's person is shown by name and chosen among the partner's persons.
    m_oGrids["geDepartments"]->Events().FetchData =
        [this](const pelta::Variant& Bookmark, const std::string& Column, pelta::Variant& Value) {
            // PrsMolName is filled for each painted row; a failure leaves an empty value rather
            // than showing an error for every cell.
            try {
                if (Column == "PrsMolName") Value = pvPersonName(Bookmark);
            } catch (...) {
                Value = pelta::Variant();
            }
        };
    m_oGrids["geDepartments"]->Events().BeforeShowSelector = guard(
        "m_oGridDepartments_BeforeShowSelector", [this](const std::string& Column, bool& Cancel) {
            // The standard selector is cancelled for every column; only PrsMolName opens the
            // selector over the partner's own persons, which is why false is passed.
            Cancel = true;
            if (Column == "PrsMolName") pvPickOwnRow(*m_oGrids["geDepartments"], false);
        });
    // The generate-store command depends on the current department row, so its state is recomputed
    // after each move and after each save of a row.
    m_oGrids["geDepartments"]->Events().RowColChange =
        guard("m_oGridDepartments_RowColChange",
              [this](const pelta::Variant&, const std::string&) { pvEnableListCommands(); });
    m_oGrids["geDepartments"]->Events().AfterUpdate =
        guard("m_oGridDepartments_AfterUpdate", [this] { pvEnableListCommands(); });

    // Quick find: "/" and "//" look in further fields.
    auto find = [&](const char* grid, const char* hint, const char* one, const char* two) {
        // When the extender cannot be made, find returns false and pvCreateRowRules fails.
        auto q = CreateQuickFilterExtender(this, m_oGrids[grid].get(), hint);
        if (!q) return false;
        q->AddField(kFind, "Търсене", {"Name"});
        // "//" is tested before "/" because "//x" also starts with "/". Example: "//abc" gives
        // FilterLike(two, "abc"), "/ 0888" gives FilterLike(one, "0888"), and "/" alone gives an
        // empty clause. one and two are literals captured as pointers.
        q->Events().FilterClause = [one, two](int32_t FilterID, const std::string& Text,
                                              std::string& Clause, bool& Handled) {
            if (FilterID != kFind) return;
            Handled = true;
            if (Text.rfind("//", 0) == 0)
                Clause = Trim(Text.substr(2)).empty() ? "" : FilterLike(two, Trim(Text.substr(2)));
            else if (Text.rfind("/", 0) == 0)
                Clause = Trim(Text.substr(1)).empty() ? "" : FilterLike(one, Trim(Text.substr(1)));
            else
                Clause = Trim(Text).empty() ? "" : FilterLike("Name", Trim(Text));
        };
        // Each extender is kept in m_oQuickFilters together with the others.
        m_oQuickFilters.push_back(q);
        return true;
    };
    // When the persons' filter fails, the departments' filter is not attempted.
    if (!find("gePersons", "(префикс '/' за мобилен, '//' за ел. пощи)", "PhoneMobile", "Email") ||
        !find("geDepartments", "(префикс '/' за адрес, '//' за GLN)", "Address",
              "GlobalLocationNumber"))
        return false;

    // A department is required only of a partner that has departments: the
    // attribute shows so, and follows the list as departments come and go.
    m_oAttribExt->Events().RowFormat = [this](const std::string& Field, std::string&,
                                              std::string& Style) {
        // Only the IsDepRequired attribute is styled. The loop stops at the first department row
        // that is not deleted, and with none the attribute is shown as inactive.
        if (Field != "IsDepRequired") return;
        bool any = false;
        if (auto rows = Rows("Departments"); rows && rows->recordCount() > 0) {
            auto r = rows->clone();
            for (r->moveFirst(); !r->eof() && !any; r->moveNext())
                any = r->status() != pelta::RowStatus::Deleted;
        }
        if (!any) Style = "Inactive";
    };

    // kCmdFilter is handled by pvMinQuoCommand only while the minimum/maximum node is selected;
    // pvEnableListCommands shows it only there.
    m_oForm->AddCommand(kCmdDeleteRow, "Изтриване на ред\tCtrl+Del", "Списъци");
    m_oForm->AddCommand(kCmdGenerateStore, "Генериране на склад\tCtrl+D", "Поделения");
    m_oForm->AddCommand(kCmdFilter, "Период на продаденото", "Мин/Макс количества");
    return true;
}

// ---- delivery addresses ------------------------------------------------------------

void frmContragentsDetails::pvAddressLists() {
    // Rebuilds the settlement and street drop-downs of the address grid from the Cities and
    // Streets references.
    auto* g = m_oGrids["geAddresses"].get();
    auto rows = Rows("CgAddresses");
    // What the rows hold already is offered too, so that every row shows it.
    std::set<std::string> usedCities, usedStreets;
    // Values of every row are gathered, deleted ones included, and then the current row's values
    // from the grid, which may differ from what the rows hold.
    if (rows && rows->recordCount() > 0) {
        auto r = rows->clone();
        for (r->moveFirst(); !r->eof(); r->moveNext()) {
            usedCities.insert(Field(*r, "City_ID"));
            usedStreets.insert(Field(*r, "Street_ID"));
        }
    }
    const std::string country = C2Str(g->CurrentValue("Country_ID"));
    const std::string city = C2Str(g->CurrentValue("City_ID"));
    usedCities.insert(city);
    usedStreets.insert(C2Str(g->CurrentValue("Street_ID")));
    // The settlement list is rebuilt only when the reference has a Country_ID column; otherwise
    // the column keeps the list it had.
    if (auto cities = Reference("Cities"); cities && cities->fieldIndex("Country_ID") >= 0) {
        auto offered = Choices();
        if (cities->recordCount() > 0) {
            auto c = cities->clone();
            for (c->moveFirst(); !c->eof(); c->moveNext()) {
                const std::string id = C2Str(c->value("ID"));
                // With no country chosen, every settlement is offered. Otherwise the offer is the
                // settlements of that country plus those any row already uses. Example: with
                // country B chosen, a row that still holds a settlement of A keeps seeing it.
                if (!country.empty() && C2Str(c->value("Country_ID")) != country &&
                    !usedCities.count(id))
                    continue;
                const std::string prefix = Field(*c, "NamePrefix");
                // Settlements of one name are told apart by their
                // municipality and region.
                std::string where;
                // Example: municipality "X" and region "Y" give "общ. X, обл. Y"; with only a
                // region the text is "обл. Y".
                if (const std::string m = Trim(Field(*c, "Municipality")); !m.empty())
                    where = "общ. " + m;
                if (const std::string r = Trim(Field(*c, "Region")); !r.empty())
                    where += (where.empty() ? "" : ", ") + std::string("обл. ") + r;
                // Trim drops the leading space that is left when the settlement has no prefix.
                AddChoice(
                    offered, id,
                    Trim(prefix + " " + Nz(Field(*c, "NameAndPostalCode"), Field(*c, "Name"))),
                    where);
            }
        }
        // The added rows are committed before the list is handed to the grid.
        offered->updateBatch();
        // ID is the stored key; Name and Detail are the columns the drop-down shows.
        g->SetColumnList("City_ID", offered, "ID", {"Name", "Detail"});
    }
    if (auto streets = Reference("Streets"); streets && streets->fieldIndex("City_ID") >= 0) {
        auto offered = Choices();
        if (streets->recordCount() > 0) {
            auto s = streets->clone();
            for (s->moveFirst(); !s->eof(); s->moveNext()) {
                const std::string id = C2Str(s->value("ID"));
                // Unlike settlements, an empty city does not widen the offer: it lists only
                // streets with an empty City_ID and streets already in use.
                if (C2Str(s->value("City_ID")) != city && !usedStreets.count(id)) continue;
                AddChoice(offered, id, Trim(Field(*s, "NamePrefix") + " " + Field(*s, "Name")), {});
            }
        }
        offered->updateBatch();
        g->SetColumnList("Street_ID", offered, "ID", {"Name"});
    }
}

bool frmContragentsDetails::pvAddressAccepted() {
    auto* g = m_oGrids["geAddresses"].get();
    auto text = [&](const char* column) { return C2Str(g->CurrentValue(column)); };
    // A reference row of `reference` by its key.
    auto row = [&](const char* reference, const std::string& id) -> RecordsetRef {
        auto rows = Reference(reference);
        if (id.empty() || !rows || rows->recordCount() == 0) return {};
        auto r = rows->clone();
        return r->find(FilterEquals("ID", id)) ? r : RecordsetRef();
    };
    // A blank name is made from the street and the address parts. When that composition is empty,
    // Name stays blank and the next check refuses the row.
    if (Trim(text("Name")).empty()) {
        AddressParts parts;
        if (auto street = row("Streets", text("Street_ID"))) {
            parts.StreetPrefix = Field(*street, "NamePrefix");
            parts.Street = Field(*street, "Name");
        }
        parts.StreetNo = text("StreetNo");
        parts.BlockNo = text("BlockNo");
        parts.Entrance = text("Entrance");
        parts.FloorNo = text("FloorNo");
        parts.Apartment = text("Apartment");
        parts.Place = text("Place");
        const std::string name = ComposeAddressName(parts);
        if (!name.empty()) g->SetCurrentValue("Name", pelta::Variant(name));
    }
    const std::string name = Trim(text("Name"));
    if (name.empty()) {
        m_oForm->ShowMessage("geAddresses", "Моля въведете име");
        return false;
    }
    // The current row is excluded through its bookmark, so saving a row again does not count it as
    // its own duplicate.
    if (OtherRowMeets(Rows("CgAddresses"), FilterEquals("Name", name), g->CurrentBookmark())) {
        m_oForm->ShowMessage("geAddresses", "Дублиране на име");
        return false;
    }
    // The postal code is copied from the settlement only when the row has none and the settlement
    // has one; an entered code is never overwritten.
    if (Trim(text("PostalCode")).empty())
        if (auto city = row("Cities", text("City_ID")))
            if (!Field(*city, "PostalCode").empty())
                g->SetCurrentValue("PostalCode", city->value("PostalCode"));
    return true;
}

// ---- bank accounts ---------------------------------------------------------------

void frmContragentsDetails::pvBankColumnChanged(const std::string& Column, bool Before) {
    // Only the IBAN, BIC and currency take part in the automatic name, so other columns leave the
    // flag and the name alone.
    if (Column != "AccountCode" && Column != "BankCode" && Column != "CurrencyCode") return;
    auto* g = m_oGrids["geBankAcc"].get();
    // Builds the name the account would get from the current values: the bank's name found by BIC,
    // then the IBAN and the currency.
    auto automatic = [&] {
        const std::string bic = Upper(Trim(C2Str(g->CurrentValue("BankCode"))));
        std::string bank;
        if (auto banks = Reference("Banks"); !bic.empty() && banks &&
                                             banks->fieldIndex("BankCode") >= 0 &&
                                             banks->recordCount() > 0) {
            auto b = banks->clone();
            // A branch's BIC (eleven characters) names the bank by its first eight.
            for (b->moveFirst(); !b->eof() && bank.empty(); b->moveNext()) {
                const std::string code = Upper(Trim(C2Str(b->value("BankCode"))));
                // The first match wins. Example: BIC "ABCDBGSF" matches a bank code "ABCDBGSFXXX"
                // because their first eight characters are equal.
                if (!code.empty() && (code == bic || code.substr(0, 8) == bic.substr(0, 8)))
                    bank = C2Str(b->value("Name"));
            }
        }
        return AutomaticAccountName(bank, C2Str(g->CurrentValue("AccountCode")),
                                    C2Str(g->CurrentValue("CurrencyCode")));
    };
    const std::string name = Trim(C2Str(g->CurrentValue("Name")));
    // Before the change, the name counts as automatic when it is blank or equal to what the old
    // values would make.
    if (Before) {
        m_bAutoAccountName = name.empty() || name == automatic();
        return;
    }
    // After the change, a name the user typed is kept. An automatic one is remade from the new
    // values and stored as null when it comes out empty.
    if (!m_bAutoAccountName) return;
    const std::string made = automatic();
    g->SetCurrentValue("Name", made.empty() ? pelta::Variant::null() : pelta::Variant(made));
}

bool frmContragentsDetails::pvBankAccountAccepted() {
    auto* g = m_oGrids["geBankAcc"].get();
    auto rows = Rows("BankAcc");
    const pelta::Variant self = g->CurrentBookmark();
    const std::string name = Trim(C2Str(g->CurrentValue("Name")));
    // A blank name skips the duplicate-name test.
    if (!name.empty() && OtherRowMeets(rows, FilterEquals("Name", name), self)) {
        m_oForm->ShowMessage("geBankAcc", "Дублиране на име");
        return false;
    }
    const pelta::Variant iban = g->CurrentValue("AccountCode");
    // Only the same IBAN together with the same BIC is refused; the same IBAN with another BIC
    // passes.
    if (OtherRowMeets(rows,
                      CellEquals("AccountCode", iban) + " AND " +
                          CellEquals("BankCode", g->CurrentValue("BankCode")),
                      self)) {
        m_oForm->ShowMessage("geBankAcc", "Тази сметка и банков код вече са въведени в списъка.",
                             "Дублиране на запис в банкови сметки",
                             "Използвайте текстовите полета, за да модифицирате IBAN и/или BIC.");
        return false;
    }
    const std::string normalized = NormalizedIban(C2Str(iban));
    // An IBAN that normalizes to nothing, or one with valid check digits, is accepted without
    // asking.
    if (normalized.empty() || IbanCheckDigitsValid(normalized)) return true;
    // Asked once for an IBAN: kept after Yes, as long as it stays the same.
    const double row = self.isEmpty() ? 0 : self.toDouble();
    if (auto kept = m_oKeptIbans.find(row);
        kept != m_oKeptIbans.end() && kept->second == normalized)
        return true;
    if (m_oForm->MsgBox("Невалидна контролна цифра на IBAN.\r\n\r\nЖелаете ли да продължите?",
                        vbYesNo | vbQuestion) != vbYes)
        return false;
    // The IBAN is remembered only after Yes; any other answer refuses the row.
    m_oKeptIbans[row] = normalized;
    return true;
}

// ---- persons and departments -------------------------------------------------------

bool frmContragentsDetails::pvPersonAccepted() {
    auto* g = m_oGrids["gePersons"].get();
    auto rows = Rows("Person");
    const pelta::Variant self = g->CurrentBookmark();
    const std::string code = Trim(C2Str(g->CurrentValue("Code")));
    // Codes are compared only when one was given, so several rows may leave the code blank. Names
    // are always compared after trimming.
    if (!code.empty() && OtherRowMeets(rows, FilterEquals("Code", code), self)) {
        m_oForm->ShowMessage("gePersons", "Дублиране на код", {}, kCodeHint);
        return false;
    }
    if (OtherRowMeets(rows, FilterEquals("Name", Trim(C2Str(g->CurrentValue("Name")))), self)) {
        m_oForm->ShowMessage("gePersons", "Дублиране на име");
        return false;
    }
    return true;
}

// The main store of the partner when it is a consignee: its store that was
// made for none of its departments.
std::string frmContragentsDetails::pvConsigneeMainStore() {
    // The partner counts as a consignee only when its type text equals the consignee type
    // parameter. Without that, or when the store reference lacks Cg_ID or Dep_ID, no main store is
    // returned.
    const std::string consignee = C2Str(pvParameter("CgTypeConsig_ID"));
    auto stores = Reference("CgStore");
    if (consignee.empty() || pvText("cboCgType") != consignee || !stores ||
        stores->fieldIndex("Cg_ID") < 0 || stores->fieldIndex("Dep_ID") < 0 ||
        stores->recordCount() == 0)
        return {};
    const std::string partner = C2Str(m_rsHead->value("ID"));
    auto s = stores->clone();
    // The first store of this partner that has no Dep_ID is taken as its main store.
    for (s->moveFirst(); !s->eof(); s->moveNext())
        if (C2Str(s->value("Cg_ID")) == partner && C2Str(s->value("Dep_ID")).empty())
            return C2Str(s->value("ID"));
    return {};
}

// The checks run in order: code, name, identification number, store. The first that fails shows
// its message and refuses the row.
bool frmContragentsDetails::pvDepartmentAccepted() {
    auto* g = m_oGrids["geDepartments"].get();
    auto rows = Rows("Departments");
    const pelta::Variant self = g->CurrentBookmark();
    const std::string code = Trim(C2Str(g->CurrentValue("Code")));
    if (!code.empty() && OtherRowMeets(rows, FilterEquals("Code", code), self)) {
        m_oForm->ShowMessage("geDepartments", "Дублиране на код");
        return false;
    }
    if (OtherRowMeets(rows, FilterEquals("Name", Trim(C2Str(g->CurrentValue("Name")))), self)) {
        m_oForm->ShowMessage("geDepartments", "Дублиране на име");
        return false;
    }
    // CheckIdentNumber gives the reason text of the refusal; an empty reason means the number is
    // accepted.
    const std::string reason = CheckIdentNumber(C2Str(g->CurrentValue("Bulstat")));
    if (!reason.empty()) {
        m_oForm->ShowMessage("geDepartments", reason, "Невалиден Идент. No.",
                             "Ако желаете номерът да не се валидира въведете интервал в началото.");
        return false;
    }
    const std::string store = C2Str(g->CurrentValue("CgStore_ID"));
    // A department may not use the consignee's main store; with no main store, any store passes.
    if (!store.empty() && store == pvConsigneeMainStore()) {
        m_oForm->ShowMessage("geDepartments",
                             "Складът не може да бъде свързван с основния склад на консигнатора.",
                             "Невалиден склад",
                             "Изберете ред от списъка, който е тип склад или генерирайте "
                             "автоматично склада.");
        return false;
    }
    return true;
}

// ---- links from departments ---------------------------------------------------------

// The name of a department that links to `Key` through `Field`: the rows of
// the list, saved or not, and the row being edited in the grid.
std::string frmContragentsDetails::pvLinkingDepartment(const char* Field, const std::string& Key) {
    // An empty key is never linked.
    if (Key.empty()) return {};
    auto* g = m_oGrids["geDepartments"].get();
    const bool editing = g->HasCurrentRow();
    const pelta::Variant current = editing ? g->CurrentBookmark() : pelta::Variant();
    // The row being edited is checked through the grid first, because its unsaved values may
    // differ from the rows; that is how links that are not saved yet count.
    if (editing && C2Str(g->CurrentValue(Field)) == Key) return C2Str(g->CurrentValue("Name"));
    auto rows = Rows("Departments");
    if (!rows || rows->recordCount() == 0 || rows->fieldIndex(Field) < 0) return {};
    auto r = rows->clone();
    for (r->moveFirst(); !r->eof(); r->moveNext()) {
        // Deleted departments no longer link to anything.
        if (r->status() == pelta::RowStatus::Deleted) continue;
        if (editing && r->bookmark() == current) continue;  // as the grid holds it
        if (C2Str(r->value(Field)) == Key) return C2Str(r->value("Name"));
    }
    return {};
}

bool frmContragentsDetails::pvDeleteRefused(const char* Grid, const char* Field,
                                            const std::string& Text,
                                            const std::vector<pelta::Variant>& Bookmarks) {
    // The rows of the grid whose rows are being deleted; the bookmarks refer to these.
    auto rows = m_oGrids[Grid]->Rows();
    if (!rows) return false;
    auto r = rows->clone();
    // The bookmarks are checked in order. At the first row a department links to, the grid moves
    // to that row and the message names the department; rows without links are passed over.
    for (const pelta::Variant& mark : Bookmarks) {
        r->setBookmark(mark);
        const std::string department = pvLinkingDepartment(Field, C2Str(r->value("ID")));
        if (department.empty()) continue;
        m_oGrids[Grid]->SetCurrentBookmark(mark);
        m_oForm->ShowMessage(Grid, Printf(Text, department));
        return true;
    }
    return false;
}

// ---- commands of the lists -----------------------------------------------------------

void frmContragentsDetails::pvEnableListCommands() {
    // The generate-store command is shown only for a consignee. It is enabled only when the
    // current department has a name and no store yet.
    if (!m_oForm || !m_oTreeListsExt) return;
    const std::string consignee = C2Str(pvParameter("CgTypeConsig_ID"));
    const bool isConsignee = !consignee.empty() && pvText("cboCgType") == consignee;
    auto* g = m_oGrids["geDepartments"].get();
    m_oForm->ShowCommand(kCmdGenerateStore, isConsignee);
    m_oForm->ShowCommand(kCmdFilter, m_oTreeListsExt->SelectedKey() == kMinQuoNode);
    m_oForm->EnableCommand(kCmdGenerateStore, isConsignee && g->HasCurrentRow() &&
                                                  !C2Str(g->CurrentValue("Name")).empty() &&
                                                  C2Str(g->CurrentValue("CgStore_ID")).empty());
}

// The order matters: pvMinQuoCommand returns false unless its node is selected, and kCmdFilter
// would otherwise reach none of the branches. False is returned only for commands none of them
// handle.
bool frmContragentsDetails::pvListCommand(int32_t CommandID) {
    if (pvMinQuoCommand(CommandID)) return true;
    if (CommandID == kCmdGenerateStore) {
        pvGenerateStore();
        return true;
    }
    if (CommandID != kCmdDeleteRow) return false;
    static const std::pair<const char*, const char*> kNodes[] = {
        {kPersonsNode, "gePersons"},
        {kAddressesNode, "geAddresses"},
        {kBankAccNode, "geBankAcc"},
        {kDepartmentsNode, "geDepartments"}};
    // The deletion acts only on the grid of the selected node and only when it has a current row,
    // yet the command reports as handled even when nothing is deleted.
    const std::string node = m_oTreeListsExt ? m_oTreeListsExt->SelectedKey() : std::string();
    for (const auto& [key, grid] : kNodes)
        if (node == key && m_oGrids[grid]->HasCurrentRow()) m_oGrids[grid]->DeleteRows();
    return true;
}

// The chosen department gets a store of its own: the partner is saved first
// when it has edits, then the service makes the store, and the department
// and the partners' list show it.
void frmContragentsDetails::pvGenerateStore() {
    try {
        auto* g = m_oGrids["geDepartments"].get();
        if (!g->HasCurrentRow()) return;
        std::string id = C2Str(g->CurrentValue("ID"));
        // The department gets its key before the save, so it is sent to the service with that key
        // and can be found again after the refresh.
        if (id.empty()) {
            id = pelta::newGuidString();
            g->SetCurrentValue("ID", pelta::Variant(id));
        }
        // When the save fails, nothing is generated.
        if (pvModified() && !m_oForm->SaveDocument()) return;
        auto request = CreatePropertyBag(m_oForm.get());
        request->writeProperty("ID", pelta::Variant(id));
        request->writeProperty("NeedList", pelta::Variant("ctxContragents"));
        auto response = CallBll(m_oForm.get(), m_oConnection.get(), "GenerNomCgStoresFromConsigDep",
                                request.get());
        if (!response) return;
        // A nonzero error code shows the service's error and stops before any list is touched.
        if (BllErrorCode(response.get()) != 0) {
            ShowBllError(m_oForm.get(), response.get());
            return;
        }
        // The new store is among those the department chooses from.
        auto made = RecordsetProperty(response.get(), "Store");
        // The returned store is added to the CgStore reference only when no row there has its ID,
        // copying every field the two share.
        if (auto stores = Reference("CgStore"); made && stores && made->recordCount() > 0) {
            made->moveFirst();
            auto s = stores->clone();
            if (!s->find(FilterEquals("ID", C2Str(made->value("ID"))))) {
                s->addNew();
                for (size_t i = 0; i < s->fieldCount(); ++i)
                    if (made->fieldIndex(s->fieldDef(i).name) >= 0)
                        s->setValue(i, made->value(s->fieldDef(i).name));
                s->update();
                s->updateBatch();
            }
        }
        // After the refresh the grid is moved back to the department by its key.
        m_oForm->Refresh();
        m_oGrids["geDepartments"]->MoveToRow(FilterEquals("ID", id));
        // The partners' lists show the partner as the service answers it now.
        auto row = RecordsetProperty(response.get(), "ListResult");
        // Every list registered as ctxContragents gets the ListResult rows through DetailSaved.
        if (auto services = FrameworkServices())
            if (auto deletion = services->RecordDeletion())
                for (const pelta::ObjectRef& o : deletion->FindLists("ctxContragents"))
                    if (auto* list = pelta::query<IDetailList>(o.get())) list->DetailSaved(row);
    } catch (...) {
        ShowError("pvGenerateStore", kObjectName, kCaption);
    }
}

// The persons' (or departments') selector over the rows the editor holds,
// saved or not: the chosen row's key (and a department's name) go into the
// current row; a cleared choice empties it.
void frmContragentsDetails::pvPickOwnRow(IGridExtender& Grid, bool Department) {
    if (!Grid.HasCurrentRow()) return;
    // Each kind of selector is made once and then kept. When Init fails, the selector is
    // terminated and not stored, so the next call tries again.
    pelta::ObjectRef& selector = Department ? m_oDepartmentsSelector : m_oPersonsSelector;
    if (!selector) {
        pelta::Ref<cCgRowsSelector> made;
        if (Department)
            made = pelta::makeRef<frmDepartmentsSelector>();
        else
            made = pelta::makeRef<frmPersonsSelector>();
        if (!made->Init(this, m_sKey)) {
            made->Terminate();
            return;
        }
        selector = made;
    }
    auto* rows = pelta::query<cCgRowsSelector>(selector.get());
    if (!rows) return;
    // The rows are set on every call, so rows not saved yet are offered as well.
    rows->SetRows(Rows(Department ? "Departments" : "Person"));
    const std::vector<CellChoice> chosen =
        ChooseForCell(Grid, selector.get(), Department ? "Поделения" : "Персони");
    // An empty result means the choice was cancelled, and the row is left unchanged.
    if (chosen.empty()) return;
    // A choice with an empty ID clears the link; for a department, its name is cleared with it.
    const pelta::Variant id =
        C2Str(chosen.front().ID).empty() ? pelta::Variant::null() : chosen.front().ID;
    if (Department) {
        Grid.SetCurrentValue("Dep_ID", id);
        Grid.SetCurrentValue("DepName", id.isNull() ? id : chosen.front().Name);
    } else {
        Grid.SetCurrentValue("PrsMol_ID", id);
    }
}

// The name of the person a department row names, among the persons held.
pelta::Variant frmContragentsDetails::pvPersonName(const pelta::Variant& DepartmentBookmark) {
    // Gives an empty value when either list is missing, the department names no person, or no
    // person row has that key.
    auto departments = Rows("Departments");
    auto persons = Rows("Person");
    if (!departments || !persons) return {};
    auto department = departments->clone();
    department->setBookmark(DepartmentBookmark);
    const std::string person = C2Str(department->value("PrsMol_ID"));
    if (person.empty()) return {};
    auto row = persons->clone();
    if (!row->find(FilterEquals("ID", person))) return {};
    return row->value("Name");
}

}  // namespace PeltaNom15
