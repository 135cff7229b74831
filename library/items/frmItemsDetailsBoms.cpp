// The item's bills of materials (recipes): one tree node each under
// "Производство и придобиване", their rows in one grid, and the commands
// that add, edit, copy, import, export and delete them and recalculate their
// prices.
#include <filesystem>
#include <fstream>

#include "library/contracts/Constants.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/items/frmItemsBomsModify.h"
#include "library/items/frmItemsBomsSelector.h"
#include "library/items/frmItemsDetails.h"
#include "library/items/mdLiveRows.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

// Must stay equal to the caption of the group in the tree definition, because every bill node is
// added under this key and the tree falls back to it after a bill is deleted.
constexpr const char* kBomsNode = "Производство и придобиване";
// Prefix of every bill's node key: a bill with ID "x" gets the node "Bom:x", and pvBomOfNode
// strips the prefix back off.
constexpr const char* kBomPrefix = "Bom:";
constexpr const char* kBomTitle = "Рецепта";

// The bill commands handled in pvBomCommand; import and export use the class's own constants
// kCmdImportBom and kCmdExportBom.
enum BomCommand : int32_t {
    kCmdNewBom = 117,
    kCmdEditBom = 243,
    kCmdCopyBom = 310,
    kCmdBomPrices = 340,
    kCmdBomPartPrices = 323,
};

}  // namespace

// Returns false when there are no rows or no Name field. Otherwise any row that ForLiveRows visits
// under the name filter makes the name taken, unless its ID equals Except. This lets a rename keep
// the bill's own name.
bool frmItemsDetails::BomNameTaken(const RecordsetRef& Boms, const std::string& Name,
                                   const std::string& Except) {
    if (!Boms || Boms->fieldIndex("Name") < 0) return false;
    bool taken = false;
    // The flag only ever goes from false to true, so one other row with that name is enough.
    ForLiveRows(
        Boms, [&](pelta::Recordset& b) { taken = taken || C2Str(b.value("ID")) != Except; },
        FilterEquals("Name", Name));
    return taken;
}

// The rfind at position 0 is a starts-with test. "Bom:abc" gives "abc", while "PriceList" or the
// group node gives an empty string. Callers treat the empty string as "no bill chosen".
std::string frmItemsDetails::pvBomOfNode(const std::string& Key) const {
    return Key.rfind(kBomPrefix, 0) == 0 ? Key.substr(std::string_view(kBomPrefix).size())
                                         : std::string();
}

// One node "Рецепта %1" per bill, the active ones first, then by name.
void frmItemsDetails::pvBomNodes() {
    auto boms = Rows("Boms");
    // Nothing is added when there are no rows or no Name field, so the group node stays without
    // children.
    if (!boms || boms->recordCount() == 0 || boms->fieldIndex("Name") < 0) return;
    // The sort is set on a clone rather than on the rows the grids and other methods use.
    auto b = boms->clone();
    b->setSort("IsActive DESC, Name");
    for (b->moveFirst(); !b->eof(); b->moveNext()) {
        // Deleted bills stay in the recordset until the item is saved, so they are skipped here.
        if (b->status() == pelta::RowStatus::Deleted) continue;
        // The parent key kBomsNode must already exist, which is why pvBuildTree calls this after
        // the fixed nodes.
        m_oTreeExt->AddNode(kBomsNode, kBomPrefix + C2Str(b->value("ID")),
                            Printf("Рецепта %1", C2Str(b->value("Name"))));
    }
}

void frmItemsDetails::pvEnableBomCommands() {
    // Edit, copy, both price commands and export need a chosen bill. New and import are not
    // touched here.
    const bool onBom = !pvBomOfNode(m_sNode).empty();
    for (int32_t id : {int32_t(kCmdEditBom), int32_t(kCmdCopyBom), int32_t(kCmdBomPrices),
                       int32_t(kCmdBomPartPrices), kCmdExportBom})
        m_oForm->EnableCommand(id, onBom);
}

// Returns true when the command was a bill command, and false for any other ID without doing
// anything.
bool frmItemsDetails::pvBomCommand(int32_t CommandID) {
    switch (CommandID) {
        case kCmdNewBom:
            pvNewBom();
            return true;
        case kCmdEditBom:
            pvRenameBom();
            return true;
        case kCmdCopyBom:
            pvCopyBom();
            return true;
        case kCmdBomPrices:
            pvBomPrices(false);
            return true;
        case kCmdBomPartPrices:
            pvBomPrices(true);
            return true;
        case kCmdImportBom:
            pvImportBom();
            return true;
        case kCmdExportBom:
            pvExportBom();
            return true;
        default:
            return false;
    }
}

namespace {

// The name the person types for a bill, unique among the item's bills;
// empty when the person gave up.
std::string AskBomName(IFormExtender& Form, const RecordsetRef& Boms, std::string Default,
                       const std::string& Except) {
    // Asks again until the name is unique or the person cancels or leaves it blank. Either of
    // those gives an empty result, which callers treat as giving up.
    for (;;) {
        pelta::Variant value(Default);
        if (!Form.InputBox("Име на рецепта:", kBomTitle, value)) return {};
        std::string name = C2Str(value);
        // Only spaces are trimmed from both ends: "  Торта  " becomes "Торта", and a name of
        // spaces only becomes empty.
        const auto b = name.find_first_not_of(' ');
        name = b == std::string::npos ? std::string()
                                      : name.substr(b, name.find_last_not_of(' ') - b + 1);
        if (name.empty()) return {};
        // Except is the bill being edited, so its own name does not count as taken.
        if (!frmItemsDetails::BomNameTaken(Boms, name, Except)) return name;
        Form.MsgBox(Printf("Вече съществува рецепта с име '%1'.", name), vbExclamation, kBomTitle);
        // The rejected name is offered again as the default, so the person can change it rather
        // than retype it.
        Default = name;
    }
}

}  // namespace

void frmItemsDetails::pvNewBom() {
    auto boms = Rows("Boms");
    if (!boms || boms->fieldIndex("Name") < 0) return;
    // A new bill has no ID yet, so no bill is excepted from the name check.
    const std::string name = AskBomName(*m_oForm, boms, {}, {});
    if (name.empty()) return;
    // The item's first live bill becomes its default. Later ones are added as not default.
    const bool first = LiveBookmarks(boms).empty();
    const std::string id = pelta::newGuidString();
    // Fields missing from the rows are skipped rather than written.
    auto set = [&](const char* field, const pelta::Variant& v) {
        if (boms->fieldIndex(field) >= 0) boms->setValue(field, v);
    };
    boms->addNew();
    set("ID", pelta::Variant(id));
    set("Itm_ID", pelta::Variant(C2Str(m_rsHead->value("ID"))));
    set("Name", pelta::Variant(name));
    set("IsActive", pelta::Variant(true));
    set("IsDefault", pelta::Variant(first));
    set("Quantity", pelta::Variant(pelta::Decimal(1)));
    set("NumRows", pelta::Variant(0));
    set("CU", pelta::Variant(m_oConnection->CurrentUserID()));
    set("CD", pelta::Variant(pelta::now()));
    boms->update();
    // Setting the node before the rebuild makes pvBuildTree choose the new bill, since it keeps
    // m_sNode.
    m_sNode = kBomPrefix + id;
    pvBuildTree();
}

// The bill's head in its own dialog: name, quantity, active, default.
void frmItemsDetails::pvRenameBom() {
    const std::string bom = pvBomOfNode(m_sNode);
    auto boms = Rows("Boms");
    if (bom.empty() || !boms) return;
    // The dialog may fail to be created, and then nothing happens.
    auto dialog = pelta::queryRef<frmItemsBomsModify>(CreateRegisteredClass("frmItemsBomsModify"));
    if (!dialog) return;
    // Edit reports whether the person changed the bill's head.
    const bool changed = dialog->Edit(m_oForm->ClientSite().get(), boms, bom);
    // The dialog is terminated whether or not anything changed.
    dialog->Terminate();
    if (!changed) return;
    // A new name or active flag changes the node captions and their order, so the tree is rebuilt.
    // A new quantity changes the unit price in the totals line.
    pvBuildTree();
    pvBomTotals();
}

// A copy of the chosen bill with its rows, under a name of its own.
void frmItemsDetails::pvCopyBom() {
    const std::string bom = pvBomOfNode(m_sNode);
    auto boms = Rows("Boms");
    if (bom.empty() || !boms) return;
    // The source is found on a clone, so it can still be read while boms moves to the added row.
    auto source = boms->clone();
    if (!source->find(FilterEquals("ID", bom))) return;
    // The copy's name defaults to the source's name with " (2)": "Торта" is offered as "Торта
    // (2)".
    const std::string name = AskBomName(*m_oForm, boms, C2Str(source->value("Name")) + " (2)", {});
    if (name.empty()) return;
    const std::string id = pelta::newGuidString();
    boms->addNew();
    // Every field but LU and LD is copied from the source. The ID, name, default flag and creator
    // fields are then written anew, so the copy is never the default bill.
    for (size_t i = 0; i < boms->fieldCount(); ++i) {
        const std::string& field = boms->fieldDef(i).name;
        if (field == "LU" || field == "LD") continue;
        boms->setValue(field, source->value(field));
    }
    boms->setValue("ID", pelta::Variant(id));
    boms->setValue("Name", pelta::Variant(name));
    if (boms->fieldIndex("IsDefault") >= 0) boms->setValue("IsDefault", pelta::Variant(false));
    if (boms->fieldIndex("CU") >= 0)
        boms->setValue("CU", pelta::Variant(m_oConnection->CurrentUserID()));
    if (boms->fieldIndex("CD") >= 0) boms->setValue("CD", pelta::Variant(pelta::now()));
    boms->update();
    // Rows are copied only when the detail rows carry Bom_ID.
    if (auto details = Rows("BomsDetails"); details && details->fieldIndex("Bom_ID") >= 0) {
        auto d = details->clone();
        // The bookmarks of the source rows are taken before any row is added, so the copies are
        // not copied again. The clone d reads each source row while details adds its copy.
        for (const pelta::Variant& mark : LiveBookmarks(details, FilterEquals("Bom_ID", bom))) {
            d->setBookmark(mark);
            details->addNew();
            for (size_t i = 0; i < details->fieldCount(); ++i) {
                const std::string& field = details->fieldDef(i).name;
                if (field != "LU" && field != "LD") details->setValue(field, d->value(field));
            }
            // Each copied row gets an ID of its own and points to the new bill.
            details->setValue("ID", pelta::Variant(pelta::newGuidString()));
            details->setValue("Bom_ID", pelta::Variant(id));
            details->update();
        }
    }
    m_sNode = kBomPrefix + id;
    pvBuildTree();
}

// A bill of another product chosen in the bills' selector becomes a new
// bill of this item with copies of its rows (saved with the item).
void frmItemsDetails::pvImportBom() {
    auto boms = Rows("Boms");
    auto details = Rows("BomsDetails");
    if (!boms || !details || boms->fieldIndex("Name") < 0 || details->fieldIndex("Bom_ID") < 0)
        return;
    // The bills' selector is created on first use and kept in m_oBomsSelector for later imports.
    if (!MakeSelector(m_oForm->ClientSite().get(), m_oBomsSelector,
                      [] { return CreateRegisteredClass("frmItemsBomsSelector"); }))
        return;
    auto* selector = dynamic_cast<frmItemsBomsSelector*>(m_oBomsSelector.get());
    pelta::Variant result;
    RecordsetRef source, rows;
    // Nothing is imported when the selector is not of the expected class, is cancelled, or gives
    // no info. GetInfo yields the chosen bill's head in source and its rows in rows.
    if (!selector || !ShowSelector(m_oBomsSelector.get(), "Рецепти", result) ||
        !selector->GetInfo(source, rows))
        return;
    std::string name = C2Str(source->value("Name"));
    // The person is asked for a name only when the source's name is already used by one of this
    // item's bills. The source's name is the default.
    if (BomNameTaken(boms, name)) {
        name = AskBomName(*m_oForm, boms, name, {});
        if (name.empty()) return;
    }
    const bool first = LiveBookmarks(boms).empty();
    const std::string id = pelta::newGuidString();
    // One user and one time are shared by the bill and all of its copied rows.
    const pelta::Variant user(m_oConnection->CurrentUserID()), now(pelta::now());
    auto set = [](pelta::Recordset& rs, const char* field, const pelta::Variant& v) {
        if (rs.fieldIndex(field) >= 0) rs.setValue(field, v);
    };
    boms->addNew();
    set(*boms, "ID", pelta::Variant(id));
    set(*boms, "Itm_ID", pelta::Variant(C2Str(m_rsHead->value("ID"))));
    set(*boms, "Name", pelta::Variant(name));
    set(*boms, "IsActive", pelta::Variant(true));
    set(*boms, "IsDefault", pelta::Variant(first));
    set(*boms, "Quantity", source->value("Quantity"));
    set(*boms, "NumRows", pelta::Variant(static_cast<int32_t>(rows->recordCount())));
    set(*boms, "Note", source->value("Note"));
    set(*boms, "CU", user);
    set(*boms, "CD", now);
    boms->update();
    // The loop runs only when there are rows to copy.
    if (rows->recordCount() > 0)
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            details->addNew();
            for (size_t i = 0; i < details->fieldCount(); ++i) {
                const std::string& field = details->fieldDef(i).name;
                // Only fields the source rows also have are copied. The audit fields are excluded
                // and set below to this user and time.
                if (field != "CU" && field != "CD" && field != "LU" && field != "LD" &&
                    rows->fieldIndex(field) >= 0)
                    details->setValue(field, rows->value(field));
            }
            // Each row gets a new ID and is tied to the new bill. Other source fields such as the
            // component's item are copied as they are.
            details->setValue("ID", pelta::Variant(pelta::newGuidString()));
            details->setValue("Bom_ID", pelta::Variant(id));
            set(*details, "CU", user);
            set(*details, "CD", now);
            details->update();
        }
    m_sNode = kBomPrefix + id;
    pvBuildTree();
}

namespace {

// A value as the file has it: numbers with "." and no grouping, dates as
// the suite writes them, text as it is (tabs and line ends made spaces).
std::string FileText(const pelta::Variant& Value) {
    // Tabs and line ends become spaces, so a value can never split a column or a line of the file.
    std::string text = C2Str(Value);
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace

// The chosen bill as a text file: its head, then one line per row with its
// columns separated by tabs.
void frmItemsDetails::pvExportBom() {
    const std::string bom = pvBomOfNode(m_sNode);
    auto boms = Rows("Boms");
    if (bom.empty() || !boms) return;
    auto b = boms->clone();
    if (!b->find(FilterEquals("ID", bom))) return;
    // The proposed file name is the bill's name with ".txt", with slashes turned into "_": "A/B"
    // becomes "A_B.txt".
    std::string path = C2Str(b->value("Name")) + ".txt";
    for (char& c : path)
        if (c == '/' || c == '\\') c = '_';
    // The folder of the last export, read from the form's settings.
    const std::string folder = C2Str(m_oForm->GetSetting("InitialDir", pelta::Variant("")));
    // The dialog writes the chosen path back into path. Cancelling, or choosing no path, writes
    // nothing.
    if (!m_oForm->SaveFileDialog("Експорт на рецепта",
                                 "Текстови файлове (*.txt)|*.txt|Всички файлове (*.*)|*.*", folder,
                                 path) ||
        path.empty())
        return;
    auto measures = Reference("Measure");
    // Gives the code of a measure ID from the Measure reference. It gives an empty string when the
    // reference is empty or missing, the ID is blank, or no measure matches.
    auto measureCode = [&](const pelta::Variant& id) {
        if (!measures || measures->recordCount() == 0 || C2Str(id).empty()) return std::string();
        auto m = measures->clone();
        return m->find(FilterEquals("ID", C2Str(id))) ? C2Str(m->value("Code")) : std::string();
    };
    std::string out;
    // Three head lines come first (item code and name, bill name, bill quantity), then the column
    // heads, all with "\r\n" line ends.
    out += "Продукт/материал\t" + FileText(m_rsHead->value("Code")) + "\t" +
           FileText(m_rsHead->value("Name")) + "\r\n";
    out += "Рецепта\t" + FileText(b->value("Name")) + "\r\n";
    out += "За количество\t" + FileText(b->value("Quantity")) + "\r\n";
    out += "No.\tКод\tПродукт/материал\tМярка\tКоличество\tЦена\tОбща стойност\tЗабележка\r\n";
    if (auto details = Rows("BomsDetails"); details && details->recordCount() > 0) {
        // Only the chosen bill's rows are written, in RowNo order.
        auto d = RowsWhere(details, FilterEquals("Bom_ID", bom));
        if (d->recordCount() > 0) {
            d->setSort("RowNo");
            for (d->moveFirst(); !d->eof(); d->moveNext()) {
                // The row's total is quantity times price, rounded to 8 decimals: 2.5 × 1.2 gives
                // 3.
                const pelta::Decimal total = C2Dec(d->value("Quantity")) * C2Dec(d->value("Price"));
                out += FileText(d->value("RowNo")) + "\t" + FileText(d->value("ItemCode")) + "\t" +
                       FileText(d->value("ItemName")) + "\t" + measureCode(d->value("Measure_ID")) +
                       "\t" + FileText(d->value("Quantity")) + "\t" + FileText(d->value("Price")) +
                       "\t" + FileText(pelta::Variant(total.round(8))) + "\t" +
                       FileText(d->value("Note")) + "\r\n";
            }
        }
    }
    // Binary mode writes the "\r\n" line ends as they are, and trunc replaces any existing file.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    file.close();
    // The stream is checked after close, so a failure to open, write or close all end in the same
    // message and leave the folder setting as it was.
    if (!file) {
        m_oForm->MsgBox(Printf("Файлът '%1' не може да бъде записан.", path), vbExclamation);
        return;
    }
    // The folder of the written file is remembered for the next export. A bare file name has no
    // parent folder and leaves the setting alone.
    const std::filesystem::path chosen = std::filesystem::path(path).parent_path();
    if (!chosen.empty()) m_oForm->SaveSetting("InitialDir", pelta::Variant(chosen.string()));
}

void frmItemsDetails::pvDeleteBom() {
    const std::string bom = pvBomOfNode(m_sNode);
    auto boms = Rows("Boms");
    if (bom.empty() || !boms) return;
    auto b = boms->clone();
    if (!b->find(FilterEquals("ID", bom))) return;
    // Nothing is deleted unless the person answers yes.
    if (m_oForm->AskYesNo(Printf("Желаете ли да изтриете '%1'?", C2Str(b->value("Name")))) != vbYes)
        return;
    // The bill's rows are deleted first. Their bookmarks are collected before any deletion.
    if (auto details = Rows("BomsDetails"); details && details->fieldIndex("Bom_ID") >= 0) {
        auto d = details->clone();
        for (const pelta::Variant& mark : LiveBookmarks(details, FilterEquals("Bom_ID", bom))) {
            d->setBookmark(mark);
            d->deleteRecord();
        }
    }
    b->deleteRecord();
    // The last bill shown is forgotten, so the production planning filter does not use a deleted
    // bill.
    if (m_sBom == bom) m_sBom.clear();
    // The group node is chosen after the rebuild, in place of the deleted bill's node.
    m_sNode = kBomsNode;
    pvBuildTree();
}

// The service prices the chosen bill of a saved item: its rows' totals from
// their prices as they stand (340), or its rows priced anew from their
// components' current prices first (323). Unsaved edits are saved first, and
// the item is read again afterwards; a refusal is told and reads nothing.
void frmItemsDetails::pvBomPrices(bool Components) {
    // A new item (empty key) or one with unsaved edits is saved first. If the save is refused,
    // nothing is priced.
    if (Key().empty() || pvModified()) {
        if (!m_oForm->SaveDocument()) return;
    }
    const std::string bom = pvBomOfNode(m_sNode);
    // The bill is read only after the save has run, and nothing is sent without both the item key
    // and a bill.
    if (Key().empty() || bom.empty()) return;
    auto request = CreatePropertyBag(m_oForm.get());
    request->writeProperty("Itm_ID", pelta::Variant(Key()));
    request->writeProperty("Bom_ID", pelta::Variant(bom));
    request->writeProperty("Components", pelta::Variant(Components));
    auto response =
        CallBll(m_oForm.get(), m_oConnection.get(), "UpdNomItemsBomPrices", request.get());
    // A missing response, or one carrying an error (shown to the person), leaves the item as it
    // is.
    if (!response || ShowBllError(m_oForm.get(), response.get()) != 0) return;
    // Reads the item again, so the grids show the prices the service wrote.
    m_oForm->Refresh();
}

// The totals line of the chosen bill: its quantity, the value of its rows
// (quantity times price) and the value of one unit of it.
void frmItemsDetails::pvBomTotals() {
    const std::string bom = pvBomOfNode(m_sNode);
    // The three values stay empty unless a bill is found, so choosing a node that is not a bill
    // clears the totals line.
    pelta::Variant quantity, unitPrice, value;
    auto boms = Rows("Boms");
    if (!bom.empty() && boms && boms->recordCount() > 0) {
        auto b = boms->clone();
        if (b->find(FilterEquals("ID", bom))) {
            const pelta::Decimal billQuantity = C2Dec(b->value("Quantity"));
            pelta::Decimal sum;
            ForLiveRows(
                Rows("BomsDetails"),
                [&](pelta::Recordset& r) {
                    // Example: a bill for 10 with rows 2 × 3 and 4 × 1.5 gives a sum of 12 and a
                    // unit price of 1.2.
                    sum = sum + C2Dec(r.value("Quantity")) * C2Dec(r.value("Price"));
                },
                FilterEquals("Bom_ID", bom));
            quantity = pelta::Variant(billQuantity);
            value = pelta::Variant(sum.round(8));
            // A bill quantity of zero leaves the unit price empty instead of dividing by zero.
            if (!billQuantity.isZero()) unitPrice = pelta::Variant((sum / billQuantity).round(8));
        }
    }
    m_oForm->SetControlValue("txtBomQuantity", quantity);
    m_oForm->SetControlValue("txtBomUnitPrice", unitPrice);
    m_oForm->SetControlValue("txtBomValue", value);
}

}  // namespace PeltaNom15
