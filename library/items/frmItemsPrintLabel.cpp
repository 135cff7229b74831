/*
 * Sends one product's label to a printer on a serial port, in a modal form. Init builds the form
 * once (pvInit: controls, footer, port list, kept settings), then reads the product by its key
 * (pvLoad) and shows the form modally. The footer's print or confirm runs pvPrint, which checks
 * the numbers, saves the settings, formats the message from the product's fields and writes it to
 * the port. A successful send ends the modal loop with m_bSent set, and that is Init's result.
 * Terminate drops the footer handler and the references; PrintItemLabel makes, shows and
 * terminates the form in one call.
 */
#include "library/items/frmItemsPrintLabel.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "library/items/mdPrintLabel.h"
#include "platform/automation/error.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"
#include "platform/system/serial_port.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObject = "frmItemsPrintLabel";
constexpr const char* kCaption = "Печат";
constexpr const char* kLayoutKey = "{6B1E2D47-9A3C-4E58-B7F0-1C2D3E4F5A67}";
constexpr const char* kBadNumber = "Невалидна числова стойност";
constexpr const char* kBadCopies = "Невалиден брой копия";
// %1 is filled with the port name when the send fails.
constexpr const char* kNotSent = "Етикетът не може да бъде изпратен на порт %1.";

// Each setting: its control, the name it is kept under and its default.
struct Setting {
    const char* Control;
    const char* Name;
    const char* Default;
};
// pvInit reads each entry into its control, falling back to the default. pvPrint writes it back
// from the control. A setting added here is therefore both loaded and kept.
constexpr Setting kSettings[] = {
    {"cboPort", "Port", "COM1"},
    {"txtSpeed", "Speed", "9600"},
    {"cboParity", "Parity", "N"},
    {"txtEncoding", "Encoding", "windows-1251"},
    {"txtLabel", "Label", "H01"},
    {"txtNameWidth", "NameWidth", "30"},
    {"txtNameHeight", "NameHeight", "2"},
    {"txtProducerWidth", "ProducerWidth", "30"},
    {"txtProducerHeight", "ProducerHeight", "4"},
    {"txtContentsWidth", "ContentsWidth", "30"},
    {"txtContentsHeight", "ContentsHeight", "4"},
    {"txtCopies", "Copies", "1"},
};

// Builds an in-memory ID/Name list for a combo, with one row per pair in the given order.
RecordsetRef choices(const std::vector<std::pair<std::string, std::string>>& Rows) {
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField("ID", pelta::FieldType::Text);
    rs->appendField("Name", pelta::FieldType::Text);
    rs->open();
    for (const auto& [id, name] : Rows) {
        rs->addNew();
        rs->setValue("ID", pelta::Variant(id));
        rs->setValue("Name", pelta::Variant(name));
        rs->update();
    }
    rs->updateBatch();
    return rs;
}

// Declares a control with no extra options in the given group.
ControlDecl field(const char* name, ControlKind kind, const char* caption, const char* group) {
    return Control(name, kind, caption, {}, group);
}

// A whole number written as one (spaces around it allowed); False otherwise.
bool WholeNumber(const std::string& Text, int& Value) {
    size_t from = Text.find_first_not_of(' '), to = Text.find_last_not_of(' ');
    if (from == std::string::npos) return false;
    std::string digits = Text.substr(from, to - from + 1);
    // At most six digits are allowed, so std::stoi cannot overflow. Only spaces are trimmed, so a
    // tab or any other non-digit makes it fail.
    if (digits.empty() || digits.size() > 6) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    Value = std::stoi(digits);
    return true;
}

}  // namespace

namespace {
const ClassCreator s_oRegistered = RegisterFormClass(
    kObject, [] { return pelta::ObjectRef(pelta::makeRef<frmItemsPrintLabel>()); });
}  // namespace

bool frmItemsPrintLabel::pvInit(IClientSite* Site) {
    // The form is built only on the first call. On a later Init the controls keep the values last
    // entered instead of reloading the saved settings.
    if (m_oForm) return true;
    Load();
    m_oSite = Site;
    m_oForm = CreateFormExtender(this, kCaption, kObject, 2260);
    if (!m_oForm) return false;
    m_oForm->SetClientSite(Site);
    m_oForm->SetLayoutKey(kLayoutKey);
    m_oForm->RemoveCommands({kCmdNew, kCmdOpen, kCmdCopyRecord, kCmdDelete, kCmdSave, kCmdSaveAs,
                             kCmdPrint, kCmdDeleteInactive, kCmdRefresh, kCmdExport, kCmdCopy,
                             kCmdProperties, kCmdFilter});
    const char* printer = "Принтер";
    const char* blocks = "Текстове (знаци и редове)";
    m_oForm->DeclareControls({
        field("cboPort", ControlKind::Combo, "Сериен порт:", printer),
        field("txtSpeed", ControlKind::Number, "Скорост (бода):", printer),
        field("cboParity", ControlKind::Combo, "Четност:", printer),
        field("txtEncoding", ControlKind::Text, "Кодиране на текста:", printer),
        field("txtLabel", ControlKind::Text, "Етикет:", printer),
        field("txtNameWidth", ControlKind::Text, "Име: ширина", blocks),
        field("txtNameHeight", ControlKind::Text, "Име: редове", blocks),
        field("txtProducerWidth", ControlKind::Text, "Производител: ширина", blocks),
        field("txtProducerHeight", ControlKind::Text, "Производител: редове", blocks),
        field("txtContentsWidth", ControlKind::Text, "Съдържание: ширина", blocks),
        field("txtContentsHeight", ControlKind::Text, "Съдържание: редове", blocks),
        field("txtCopies", ControlKind::Text, "Копия:", blocks),
    });
    m_oFooter = CreateFooterExtender(this, {"Печат"});
    if (!m_oFooter) return false;
    // The handler captures this; Terminate clears it before releasing the footer.
    m_oFooter->Events().Click = [this](int32_t Button) { m_oFooter_Click(Button); };
    // The ports the computer has, and the one kept when it is not among them.
    std::string kept = C2Str(m_oForm->GetSetting("Port", pelta::Variant("COM1")));
    std::vector<std::pair<std::string, std::string>> ports;
    // The variable's text, or an empty string when it is unset, is passed on to serialPorts.
    const char* extra = std::getenv("PELTA_SERIAL_PORTS");
    for (const std::string& p : pelta::serialPorts(extra ? extra : ""))
        ports.emplace_back(p, p);
    bool found = false;
    for (const auto& p : ports)
        found = found || p.first == kept;
    // A kept port that is not among those found goes first. Example: kept "COM7" with "COM1" and
    // "COM3" found gives the list COM7, COM1, COM3, so the saved choice can still be shown.
    if (!found) ports.insert(ports.begin(), {kept, kept});
    m_oForm->SetControlList("cboPort", choices(ports), "ID", {"Name"});
    m_oForm->SetControlList("cboParity",
                            choices({{"N", "Без четност"}, {"E", "Четна"}, {"O", "Нечетна"}}), "ID",
                            {"Name"});
    for (const Setting& s : kSettings)
        m_oForm->SetControlValue(s.Control, m_oForm->GetSetting(s.Name, pelta::Variant(s.Default)));
    return true;
}

void frmItemsPrintLabel::pvLoad(const std::string& Key) {
    pelta::PropertyBag request;
    request.writeProperty("ID", pelta::Variant(Key));
    auto connection = m_oSite ? m_oSite->Connection() : nullptr;
    // m_oItem is null when the call fails, and then Init returns without showing the form.
    m_oItem = CallBll(m_oForm.get(), connection.get(), "GetNomItemsPrintLabel", &request);
    std::string name;
    if (m_oItem)
        if (auto rows = RecordsetProperty(m_oItem.get(), "Item"); rows && rows->recordCount() > 0) {
            rows->moveFirst();
            name = C2Str(rows->value("ItemName"));
        }
    // With no Item row the caption shows empty quotes.
    m_oForm->SetCaption(Printf("Етикет на '%1'", name));
}

bool frmItemsPrintLabel::Init(IClientSite* Site, pelta::Object* Owner,
                              const pelta::Variant& Param) {
    (void)Owner;
    // Holds a reference to this object until Init returns, across the modal loop.
    pelta::Ref<frmItemsPrintLabel> keepAlive(this);
    try {
        if (!pvInit(Site)) return false;
        // Reset for each showing, so the result reflects only this one.
        m_bSent = false;
        m_oFooter->SetStatusText({});
        pvLoad(C2Str(Param));
        if (!m_oItem) return false;
        m_oForm->ShowModal();
        // True only when pvPrint sent a label before the form closed; cancelling or closing the
        // form otherwise gives false.
        return m_bSent;
    } catch (...) {
        ShowError("Init", kObject, kCaption);
        return false;
    }
}

// On a bad value the person is told and the control gets focus. Returning false makes pvPrint stop
// at the first bad field.
bool frmItemsPrintLabel::pvNumber(const char* Control, int& Value) {
    if (WholeNumber(C2Str(m_oForm->ControlValue(Control)), Value)) return true;
    m_oForm->MsgBox(kBadNumber, vbExclamation);
    m_oForm->SetFocus(Control);
    return false;
}

void frmItemsPrintLabel::pvPrint() {
    int nameW = 0, nameH = 0, prodW = 0, prodH = 0, contW = 0, contH = 0, copies = 0;
    // The block sizes may be zero. Only the copies must be positive, and they are checked
    // separately with their own message.
    if (!pvNumber("txtNameWidth", nameW) || !pvNumber("txtNameHeight", nameH) ||
        !pvNumber("txtProducerWidth", prodW) || !pvNumber("txtProducerHeight", prodH) ||
        !pvNumber("txtContentsWidth", contW) || !pvNumber("txtContentsHeight", contH))
        return;
    if (!WholeNumber(C2Str(m_oForm->ControlValue("txtCopies")), copies) || copies <= 0) {
        m_oForm->MsgBox(kBadCopies, vbExclamation);
        m_oForm->SetFocus("txtCopies");
        return;
    }
    // The settings are saved before the send, so they are kept even if the port fails.
    for (const Setting& s : kSettings)
        m_oForm->SaveSetting(s.Name, pelta::Variant(C2Str(m_oForm->ControlValue(s.Control))));

    m_oFooter->SetStatusText("Форматиране");
    auto rows = RecordsetProperty(m_oItem.get(), "Item");
    rows->moveFirst();
    auto text = [&](const char* f) { return C2Str(rows->value(f)); };
    LabelProducer producer{text("ProducerCountry"), text("ProducerCgName"),
                           text("ProducerAddress"), text("ImporterCgName"),
                           text("ImporterAddress"), text("ImporterPhone"),
                           text("WarrantyPeriod"),  text("WarrantyMeasure")};
    // The message joins the label form's name, three text blocks sized by the checked numbers, and
    // the copies. The producer block is built from the producer, importer and warranty fields of
    // the Item row.
    m_sMessage = LabelMessage(C2Str(m_oForm->ControlValue("txtLabel")),
                              LabelTextBlock(text("ItemName"), nameW, nameH),
                              LabelTextBlock(LabelProducerText(producer), prodW, prodH),
                              LabelTextBlock(text("OperatingDetails"), contW, contH), copies);

    pelta::SerialSettings port;
    port.port = C2Str(m_oForm->ControlValue("cboPort"));
    port.speed = C2Lng(m_oForm->ControlValue("txtSpeed"));
    const std::string parity = C2Str(m_oForm->ControlValue("cboParity"));
    // Only the first character of the parity is used, and N when it is empty; the combo offers N,
    // E and O.
    port.parity = parity.empty() ? 'N' : parity[0];
    std::string encoding = C2Str(m_oForm->ControlValue("txtEncoding"));
    if (encoding.empty()) encoding = "windows-1251";
    m_oFooter->SetStatusText("Изпращане");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    try {
        // The message is converted to the chosen encoding and written to the port. A pelta::Error
        // here logs the error and leaves the form open with m_bSent unchanged, so the person can
        // change the port and try again.
        pelta::writeSerial(port, pelta::encodeText(m_sMessage, encoding));
    } catch (const pelta::Error&) {
        PrintError("pvPrint", kObject);
        m_oFooter->SetStatusText({});
        m_oForm->MsgBox(Printf(kNotSent, port.port), vbExclamation);
        return;
    }
    m_oFooter->SetStatusText({});
    m_bSent = true;
    // Closing with true ends the modal loop in Init, which then returns m_bSent.
    m_oForm->EndModal(true);
}

void frmItemsPrintLabel::m_oFooter_Click(int32_t Button) {
    try {
        // kBtnPrint is the index of the footer's single "Печат" button. Confirm prints as well,
        // and cancel closes without sending.
        if (Button == kBtnPrint || Button == kFooterConfirm)
            pvPrint();
        else if (Button == kFooterCancel)
            m_oForm->EndModal(false);
    } catch (...) {
        ShowError("m_oFooter_Click", kObject, kCaption);
    }
}

void frmItemsPrintLabel::Terminate() {
    pelta::Ref<frmItemsPrintLabel> keepAlive(this);
    try {
        // The click handler is cleared first, so it cannot reach this object while the extenders
        // are being released.
        if (m_oFooter) m_oFooter->Events() = {};
        m_oFooter.reset();
        m_oItem.reset();
        m_oForm.reset();
        m_oSite.reset();
        Unload();
    } catch (...) {
        PrintError("Terminate", kObject);
    }
}

bool PrintItemLabel(IClientSite* Site, pelta::Object* Owner, const std::string& ItemKey) {
    // An empty key returns false before any form is made.
    if (ItemKey.empty()) return false;
    auto made = CreateRegisteredClass(kObject);
    auto form = pelta::queryRef<IZonModalForm>(made);
    if (!form) return false;
    const bool sent = form->Init(Site, Owner, pelta::Variant(ItemKey));
    // The form is terminated whatever Init returned, so each call makes and ends its own form.
    TerminateObject(made.get());
    return sent;
}

}  // namespace PeltaNom15
