// The screen of the printed price lists: the filter's fields (the view, the
// three price lists with their schemas, titles and stores, the products by
// choice, group, type and purchase period, the contragent, the options, the
// texts, the validity of the prices, the contragent's store and the logo
// uploaded from the person's computer), the rows shown by "Покажи" and the
// PDF printed by "Печат в PDF", which the host offers as a file.
#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "library/reports/cRepPriceListPrint.h"
#include "library/reports/frmRepPriceListPrint.h"
#include "library/reports/mdReportPickers.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObject = "cRepPriceListPrint";
constexpr const char* kCaption = "Печат на ценови листи";
// The screen's settings and the person's presets of its filter.
constexpr const char* kPresetKey = "{8E2D4B61-7C3A-4F59-9D1E-2A6B5C7D8E91}";

// The views offered, each with the option it sets.
constexpr std::pair<const char*, const char*> kViews[] = {
    {"obRWClientPL", "Клиентска ценова листа"},
    {"obRWClientOF", "Клиентска оферта"},
    {"obMarjPrice", "Ценообразуване"},
    {"obRWClientLogo", "Ценова листа с лого"},
    {"obWithAvailability", "Ценова листа с наличности"},
    {"obRWBillaPL", "Ценова листа за търговски вериги"},
};
constexpr const char* kMargins[] = {"Макс. средно-претеглена цена", "Макс. последна доставна цена",
                                    "Mаксимална цена"};

RecordsetRef numbered(const std::vector<std::string>& names) {
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField("ID", pelta::FieldType::Long);
    rs->appendField("Name", pelta::FieldType::Text);
    rs->open();
    for (size_t i = 0; i < names.size(); ++i) {
        rs->addNew();
        rs->setValue("ID", pelta::Variant(static_cast<int32_t>(i + 1)));
        rs->setValue("Name", pelta::Variant(names[i]));
        rs->update();
    }
    rs->updateBatch();
    return rs;
}

ControlDecl combo(const char* name, const char* caption, const char* group) {
    return Control(name, ControlKind::Combo, caption, {}, group);
}
ControlDecl text(const char* name, const char* caption, const char* group) {
    return Control(name, ControlKind::Text, caption, {}, group);
}
ControlDecl date(const char* name, const char* caption, const char* group) {
    return Control(name, ControlKind::Date, caption, {}, group);
}
ControlDecl picker(const char* name, const char* caption, const char* group, const char* prompt) {
    ControlDecl c = Control(name, ControlKind::Selector, caption, {}, group);
    c.Prompt = prompt;
    return c;
}
ControlDecl logo() {
    ControlDecl c = Control("selLogo", ControlKind::Text, "Лого:", {}, "Визуални елементи");
    c.Format = "upload";
    c.Hint = "PNG изображение|*.png";
    c.Prompt = "Изберете лого";
    return c;
}

// The texts of the contragent's store, each with the parameter it travels in.
constexpr std::pair<const char*, const char*> kStoreTexts[] = {
    {"txtCgStoreName", "FormName"},
    {"txtCgStorePerson", "PersonName"},
    {"txtCgStorePhones", "PersonAddress"},
    {"txtCgStoreEmails", "SerialNumbers"},
};
// The dates of the filter, each with its parameter.
constexpr std::pair<const char*, const char*> kDates[] = {
    {"dtpFD", "FD"},
    {"dtpTD", "TD"},
    {"dtpValidFrom", "DurationTimeFrom"},
    {"dtpValidTo", "DurationTimeTo"},
};

}  // namespace

bool cRepPriceListPrint::Init(IClientSite* Site, pelta::Object* Owner,
                              const pelta::Variant& Param) {
    (void)Owner, (void)Param;
    try {
        if (!Site) return false;
        if (!m_oForm) {
            if (!InitClientSite(Site)) return false;
            m_oForm = CreateFormExtender(this, kCaption, kObject, 6100);
            if (!m_oForm) return false;
            m_oForm->SetClientSite(Site);
            m_oForm->SetLayoutKey(kPresetKey);
            const char* lists = "Ценови листи";
            const char* options = "Опции";
            const char* items = "Продукти, услуги и материали";
            const char* store = "Склад на контрагента";
            const char* texts = "Текстове";
            m_oForm->DeclareControls({
                combo(cPresetControl::kControl, cPresetControl::kLabel, "Тип на справката"),
                combo("cboView", "Тип на справката", "Тип на справката"),
                combo("cboPriceList1", "Ценова листа 1:", lists),
                Control("txtPriceListName1", ControlKind::Text, "Заглавие 1:", {}, lists),
                combo("cboTO1", "Търговска отстъпка 1:", lists),
                combo("cboPriceList2", "Ценова листа 2:", lists),
                Control("txtPriceListName2", ControlKind::Text, "Заглавие 2:", {}, lists),
                combo("cboTO2", "Търговска отстъпка 2:", lists),
                combo("cboPriceList3", "Ценова листа 3:", lists),
                Control("txtPriceListName3", ControlKind::Text, "Заглавие 3:", {}, lists),
                combo("cboTO3", "Търговска отстъпка 3:", lists),
                combo("cboStore1", "Склад 1:", "Складове"),
                combo("cboStore2", "Склад 2:", "Складове"),
                combo("cboStore3", "Склад 3:", "Складове"),
                picker("selItems", "Продукти:", items, "Всички продукти"),
                combo("cboDimValue", "Група:", items),
                combo("cboItmType", "Тип:", items),
                date("dtpFD", "От дата", items),
                date("dtpTD", "До дата", items),
                picker("selContragents", "Контрагент:", lists, "Без контрагент"),
                Control("chkVat", ControlKind::CheckBox, "С ДДС", {}, options),
                Control("chkWithPromotions", ControlKind::CheckBox, "С промоции", {}, options),
                Control("chkWithDiffs", ControlKind::CheckBox, "Само с разлики", {}, options),
                Control("chkAddNames", ControlKind::CheckBox,
                        "Надписи на англ.език, данни от доп.наименования", {}, "Надписи & данни"),
                combo("cobMarj", "Марж върху:", options),
                text("txtCaption", "Заглавие:", texts),
                text("txtOfferNo", "Оферта No.:", texts),
                date("dtpValidFrom", "Валидност на цените от", texts),
                date("dtpValidTo", "Валидност на цените до", texts),
                text("txtCgStoreName", "Име на склада:", store),
                text("txtCgStorePerson", "Лице за контакт:", store),
                text("txtCgStorePhones", "Телефони:", store),
                text("txtCgStoreEmails", "Ел. поща:", store),
                logo(),
                Control("txtLogoDPI", ControlKind::Number, "Резолюция (DPI):", {},
                        "Визуални елементи"),
                Control("grdReport", ControlKind::Grid, "Редове"),
            });
            m_oForm->RemoveCommands({kCmdNew, kCmdSave, kCmdSaveAs, kCmdPrint, kCmdExport,
                                     kCmdCopyRecord, kCmdCopy, kCmdDelete, kCmdDeleteInactive,
                                     kCmdFilter, kCmdProperties});
            m_oForm->AddCommand(kCmdShowRows, "Покажи", "tools");
            m_oForm->AddCommand(kCmdPrintPdf, "Печат в PDF", "tools");
            m_oForm->AddCommand(kCmdOpen, "Отваряне на продукт", "grid");
            m_oForm->AddCommand(kCmdSavePreset, "Запис като готов", "tools");
            m_oForm->AddCommand(kCmdRenamePreset, "Преименуване на готов", "tools");
            m_oForm->AddCommand(kCmdDeletePreset, "Изтриване на готов", "tools");
            m_oItemsFieldExt = CreateFieldExtender(m_oForm.get(), "selItems");
            m_oCgFieldExt = CreateFieldExtender(m_oForm.get(), "selContragents");
            if (!m_oItemsFieldExt || !m_oCgFieldExt) return false;
            cPresetControl::Handlers presets;
            presets.Write = [this] { return pvPresetParams(); };
            presets.Read = [this](const pelta::Bytes& Params) { pvReadPreset(Params); };
            presets.Describe = [this] {
                // The view chosen, and the titles of its price lists.
                const int32_t view = C2Lng(m_oForm->ControlValue("cboView"));
                std::string text = view >= 1 && view <= static_cast<int32_t>(std::size(kViews))
                                       ? kViews[view - 1].second
                                       : "";
                for (const char* n : {"1", "2", "3"}) {
                    std::string title =
                        C2Str(m_oForm->ControlValue(std::string("txtPriceListName") + n));
                    if (!title.empty()) text += (text.empty() ? "" : "; ") + title;
                }
                return text;
            };
            if (!m_oPresets.Init(this, m_oForm.get(), kPresetKey, kObject, kCaption,
                                 std::move(presets)))
                return false;
            m_oItemsFieldExt->Events().Click = [this] {
                try {
                    pvPickItems();
                } catch (...) {
                    ShowError("m_oItemsFieldExt_Click", kObject, kCaption);
                }
            };
            m_oCgFieldExt->Events().Click = [this] {
                try {
                    pvPickContragent();
                } catch (...) {
                    ShowError("m_oCgFieldExt_Click", kObject, kCaption);
                }
            };
            auto& e = m_oForm->Events();
            e.Fetch = [this](int32_t Step, bool& Cancel) {
                if (Step == 1 && !Filter()) Cancel = true;
            };
            e.FillControls = [this] { m_oForm_FillControls(); };
            e.IsModified = [](bool& Modified) { Modified = false; };
            e.BeforeExecute = [this](int32_t Id, bool& Handled) {
                m_oForm_BeforeExecute(Id, Handled);
            };
            // The report's grid is the screen's.
            m_oReport->Grid();
        }
        return m_oForm->ShowDocument("PriceListPrint");
    } catch (...) {
        ShowError("Init", kObject, kCaption);
        return false;
    }
}

void cRepPriceListPrint::m_oForm_FillControls() {
    try {
        auto* filter = Filter();
        if (!filter) return;
        std::vector<std::string> views, margins(std::begin(kMargins), std::end(kMargins));
        for (const auto& v : kViews)
            views.push_back(v.second);
        m_oForm->SetControlList("cboView", numbered(views), "ID", {"Name"});
        m_oForm->SetControlList("cobMarj", numbered(margins), "ID", {"Name"});
        for (const char* n : {"1", "2", "3"}) {
            m_oForm->SetControlList(std::string("cboPriceList") + n, filter->List("PriceList"),
                                    "ID", {"Name"});
            m_oForm->SetControlList(std::string("cboTO") + n, filter->List("TO"), "ID", {"Name"});
            m_oForm->SetControlList(std::string("cboStore") + n, filter->List("Store"), "ID",
                                    {"Name"});
        }
        m_oForm->SetControlList("cboDimValue", filter->List("ItmDimValues"), "ID", {"Name"});
        m_oForm->SetControlList("cboItmType", filter->List("ItmTypes"), "ID", {"Name"});
        if (m_oForm->ControlValue("cboView").isEmpty())
            m_oForm->SetControlValue("cboView", pelta::Variant(1));
    } catch (...) {
        ShowError("m_oForm_FillControls", kObject, kCaption);
    }
}

// What the person chose goes to the filter form's parameters.
void cRepPriceListPrint::pvUploadFilter() {
    auto* filter = Filter();
    if (!filter) return;
    int32_t view = C2Lng(m_oForm->ControlValue("cboView"));
    for (size_t i = 0; i < std::size(kViews); ++i)
        filter->SetOption(kViews[i].first, static_cast<int32_t>(i + 1) == view);
    for (const char* n : {"1", "2", "3"}) {
        filter->SetValue(
            std::string("Pricelist") + n,
            pelta::Variant(C2Str(m_oForm->ControlValue(std::string("cboPriceList") + n))));
        filter->SetValue(std::string("TO") + n,
                         pelta::Variant(C2Str(m_oForm->ControlValue(std::string("cboTO") + n))));
        filter->SetValue(std::string("Store") + n,
                         pelta::Variant(C2Str(m_oForm->ControlValue(std::string("cboStore") + n))));
        filter->SetValue(
            std::string("PriceListName") + n,
            pelta::Variant(C2Str(m_oForm->ControlValue(std::string("txtPriceListName") + n))));
    }
    filter->SetValue("ItmDimensions", pelta::Variant(C2Str(m_oForm->ControlValue("cboDimValue"))));
    filter->SetValue("ItmTypes", pelta::Variant(C2Str(m_oForm->ControlValue("cboItmType"))));
    // A choice whose field was emptied is dropped.
    if (C2Str(m_oForm->ControlValue("selItems")).empty()) m_sItems.clear();
    if (C2Str(m_oForm->ControlValue("selContragents")).empty()) m_sContragent.clear();
    filter->SetValue("Items", pelta::Variant(m_sItems));
    filter->SetValue("Contragents", pelta::Variant(m_sContragent));
    for (const auto& [control, param] : kDates) {
        const pelta::Variant v = m_oForm->ControlValue(control);
        filter->SetValue(param, C2Str(v).empty() ? pelta::Variant::null() : v);
    }
    for (const auto& [control, param] : kStoreTexts)
        filter->SetValue(param, pelta::Variant(C2Str(m_oForm->ControlValue(control))));
    filter->SetValue("Promotions",
                     pelta::Variant(C2Bool(m_oForm->ControlValue("chkWithPromotions"))));
    filter->SetValue("Logo", pelta::Variant(C2Str(m_oForm->ControlValue("selLogo"))));
    filter->SetValue("DPI", pelta::Variant(C2Dbl(m_oForm->ControlValue("txtLogoDPI"))));
    filter->SetValue("VAT", pelta::Variant(C2Bool(m_oForm->ControlValue("chkVat"))));
    filter->SetValue("WithDifferences",
                     pelta::Variant(C2Bool(m_oForm->ControlValue("chkWithDiffs"))));
    filter->SetValue("Labels", pelta::Variant(C2Bool(m_oForm->ControlValue("chkAddNames"))));
    int32_t margin = C2Lng(m_oForm->ControlValue("cobMarj"));
    filter->SetValue("MarjVisualization", pelta::Variant(margin > 0 ? margin - 1 : 0));
    filter->SetValue("Head", pelta::Variant(C2Str(m_oForm->ControlValue("txtCaption"))));
    filter->SetValue("OfferNo", pelta::Variant(C2Str(m_oForm->ControlValue("txtOfferNo"))));
}

void cRepPriceListPrint::pvDownloadFilter() {
    auto* filter = Filter();
    if (!filter) return;
    auto text = [&](const std::string& Param) {
        return pelta::Variant(C2Str(filter->Value(Param)));
    };
    m_oForm->SetControlValue("cboView", pelta::Variant(filter->RepView()));
    for (const char* n : {"1", "2", "3"}) {
        m_oForm->SetControlValue(std::string("cboPriceList") + n,
                                 text(std::string("Pricelist") + n));
        m_oForm->SetControlValue(std::string("cboTO") + n, text(std::string("TO") + n));
        m_oForm->SetControlValue(std::string("cboStore") + n, text(std::string("Store") + n));
        m_oForm->SetControlValue(std::string("txtPriceListName") + n,
                                 text(std::string("PriceListName") + n));
    }
    m_oForm->SetControlValue("cboDimValue", text("ItmDimensions"));
    m_oForm->SetControlValue("cboItmType", text("ItmTypes"));
    m_sItems = C2Str(filter->Value("Items"));
    m_sContragent = C2Str(filter->Value("Contragents"));
    for (const auto& [control, param] : kDates) {
        const pelta::Variant v = filter->Value(param);
        m_oForm->SetControlValue(control, v.isNull() || v.isEmpty() ? pelta::Variant() : v);
    }
    for (const auto& [control, param] : kStoreTexts)
        m_oForm->SetControlValue(control, text(param));
    m_oForm->SetControlValue("chkWithPromotions",
                             pelta::Variant(C2Bool(filter->Value("Promotions"))));
    m_oForm->SetControlValue("selLogo", text("Logo"));
    const double dpi = C2Dbl(filter->Value("DPI"));
    m_oForm->SetControlValue("txtLogoDPI", dpi > 0 ? pelta::Variant(dpi) : pelta::Variant());
    m_oForm->SetControlValue("chkVat", pelta::Variant(C2Bool(filter->Value("VAT"))));
    m_oForm->SetControlValue("chkWithDiffs",
                             pelta::Variant(C2Bool(filter->Value("WithDifferences"))));
    m_oForm->SetControlValue("chkAddNames", pelta::Variant(C2Bool(filter->Value("Labels"))));
    m_oForm->SetControlValue("cobMarj",
                             pelta::Variant(C2Lng(filter->Value("MarjVisualization")) + 1));
    m_oForm->SetControlValue("txtCaption", text("Head"));
    m_oForm->SetControlValue("txtOfferNo", text("OfferNo"));
}

// A preset keeps the filter's parameters and the names its choices show.
pelta::Bytes cRepPriceListPrint::pvPresetParams() {
    pvUploadFilter();
    pelta::PropertyBag params;
    Filter()->WriteParams(params);
    params.writeProperty("ItemsText", pelta::Variant(C2Str(m_oForm->ControlValue("selItems"))));
    params.writeProperty("ContragentsText",
                         pelta::Variant(C2Str(m_oForm->ControlValue("selContragents"))));
    return params.contents();
}

void cRepPriceListPrint::pvReadPreset(const pelta::Bytes& Params) {
    auto bag = pelta::PropertyBag::fromContents(Params);
    Filter()->ReadParams(*bag);
    pvDownloadFilter();
    m_oForm->SetControlValue("selItems", pelta::Variant(C2Str(bag->readProperty("ItemsText"))));
    m_oForm->SetControlValue("selContragents",
                             pelta::Variant(C2Str(bag->readProperty("ContragentsText"))));
}

void cRepPriceListPrint::pvPickItems() {
    std::string names;
    if (PickReportItems(m_oSite.get(), m_oForm.get(), this, m_oItemsSelector, m_sItems, names))
        m_oForm->SetControlValue("selItems", pelta::Variant(names));
}

void cRepPriceListPrint::pvPickContragent() {
    std::string name;
    if (PickReportContragent(m_oSite.get(), m_oForm.get(), this, m_oCgSelector, m_sContragent,
                             name))
        m_oForm->SetControlValue("selContragents", pelta::Variant(name));
}

void cRepPriceListPrint::pvPrintPdf() {
    pvUploadFilter();
    if (!m_oReport->Run()) return;
    std::string file = "Ценова листа.pdf";
    if (!m_oForm->SaveFileDialog(kCaption, "PDF документ|*.pdf", {}, file)) return;
    m_oReport->ExportPdf(file);
}

void cRepPriceListPrint::m_oForm_BeforeExecute(int32_t CommandID, bool& Handled) {
    try {
        switch (CommandID) {
            case kCmdShowRows:
            case kCmdRefresh:
                Handled = true;
                pvUploadFilter();
                m_oReport->Run();
                break;
            case kCmdPrintPdf:
                Handled = true;
                pvPrintPdf();
                break;
            case kCmdOpen:
                Handled = m_oReport->Execute(CommandID);
                break;
            case kCmdSavePreset:
                Handled = true;
                m_oPresets.Save();
                break;
            case kCmdRenamePreset:
                Handled = true;
                m_oPresets.Rename();
                break;
            case kCmdDeletePreset:
                Handled = true;
                m_oPresets.Delete();
                break;
            default:
                break;
        }
    } catch (...) {
        ShowError("m_oForm_BeforeExecute", kObject, kCaption);
    }
}

}  // namespace PeltaNom15
