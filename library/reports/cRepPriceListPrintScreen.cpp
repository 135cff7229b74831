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

// The views offered, each with the option it sets.
constexpr std::pair<const char*, const char*> kViews[] = {
    {"obRWClientPL", "Клиентска ценова листа"},
    {"obRWClientOF", "Клиентска оферта"},
    {"obMarjPrice", "Ценообразуване"},
    {"obRWClientLogo", "Ценова листа с лого"},
    {"obWithAvailability", "Ценова листа с наличности"},
    {"obRWBillaPL", "Ценова листа за търговски вериги"},
};
// These are the choices of "cobMarj". NumberedList numbers them from 1, and pvUpload sends the
// number less one as "MarjVisualization", so the first choice travels as 0 and the third as 2.
constexpr const char* kMargins[] = {"Макс. средно-претеглена цена", "Макс. последна доставна цена",
                                    "Mаксимална цена"};

// The logo field is a text control with the "upload" format, whose hint limits the choice to PNG
// files. pvUpload sends its value as text in "Logo".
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

// These are the report's own fields, in the order declared. The base screen appends "grdReport"
// after them. The "cboView" combo holds a 1-based index into kViews, which pvUpload and pvDescribe
// both rely on.
std::vector<ControlDecl> cRepPriceListPrint::pvControls() {
    const char* lists = "Ценови листи";
    const char* options = "Опции";
    const char* items = "Продукти, услуги и материали";
    const char* store = "Склад на контрагента";
    const char* texts = "Текстове";
    return {
        ReportControl(cPresetControl::kControl, ControlKind::Combo, cPresetControl::kLabel,
                      "Тип на справката"),
        ReportControl("cboView", ControlKind::Combo, "Тип на справката", "Тип на справката"),
        ReportControl("cboPriceList1", ControlKind::Combo, "Ценова листа 1:", lists),
        Control("txtPriceListName1", ControlKind::Text, "Заглавие 1:", {}, lists),
        ReportControl("cboTO1", ControlKind::Combo, "Търговска отстъпка 1:", lists),
        ReportControl("cboPriceList2", ControlKind::Combo, "Ценова листа 2:", lists),
        Control("txtPriceListName2", ControlKind::Text, "Заглавие 2:", {}, lists),
        ReportControl("cboTO2", ControlKind::Combo, "Търговска отстъпка 2:", lists),
        ReportControl("cboPriceList3", ControlKind::Combo, "Ценова листа 3:", lists),
        Control("txtPriceListName3", ControlKind::Text, "Заглавие 3:", {}, lists),
        ReportControl("cboTO3", ControlKind::Combo, "Търговска отстъпка 3:", lists),
        ReportControl("cboStore1", ControlKind::Combo, "Склад 1:", "Складове"),
        ReportControl("cboStore2", ControlKind::Combo, "Склад 2:", "Складове"),
        ReportControl("cboStore3", ControlKind::Combo, "Склад 3:", "Складове"),
        ReportControl("selItems", ControlKind::Selector, "Продукти:", items, "Всички продукти"),
        ReportControl("cboDimValue", ControlKind::Combo, "Група:", items),
        ReportControl("cboItmType", ControlKind::Combo, "Тип:", items),
        ReportControl("dtpFD", ControlKind::Date, "От дата", items),
        ReportControl("dtpTD", ControlKind::Date, "До дата", items),
        ReportControl("selContragents", ControlKind::Selector, "Контрагент:", lists,
                      "Без контрагент"),
        Control("chkVat", ControlKind::CheckBox, "С ДДС", {}, options),
        Control("chkWithPromotions", ControlKind::CheckBox, "С промоции", {}, options),
        Control("chkWithDiffs", ControlKind::CheckBox, "Само с разлики", {}, options),
        Control("chkAddNames", ControlKind::CheckBox,
                "Надписи на англ.език, данни от доп.наименования", {}, "Надписи & данни"),
        ReportControl("cobMarj", ControlKind::Combo, "Марж върху:", options),
        ReportControl("txtCaption", ControlKind::Text, "Заглавие:", texts),
        ReportControl("txtOfferNo", ControlKind::Text, "Оферта No.:", texts),
        ReportControl("dtpValidFrom", ControlKind::Date, "Валидност на цените от", texts),
        ReportControl("dtpValidTo", ControlKind::Date, "Валидност на цените до", texts),
        ReportControl("txtCgStoreName", ControlKind::Text, "Име на склада:", store),
        ReportControl("txtCgStorePerson", ControlKind::Text, "Лице за контакт:", store),
        ReportControl("txtCgStorePhones", ControlKind::Text, "Телефони:", store),
        ReportControl("txtCgStoreEmails", ControlKind::Text, "Ел. поща:", store),
        logo(),
        Control("txtLogoDPI", ControlKind::Number, "Резолюция (DPI):", {}, "Визуални елементи"),
    };
}

// The view chosen, and the titles of its price lists.
std::string cRepPriceListPrint::pvDescribe() {
    // A view of 0 (nothing chosen) or one past the table gives no view text. For example, view 2
    // with titles "A" and "C" and an empty second title gives "Клиентска оферта; A; C".
    const int32_t view = C2Lng(m_oForm->ControlValue("cboView"));
    std::string text =
        view >= 1 && view <= static_cast<int32_t>(std::size(kViews)) ? kViews[view - 1].second : "";
    for (const char* n : {"1", "2", "3"}) {
        std::string title = C2Str(m_oForm->ControlValue(std::string("txtPriceListName") + n));
        // The separator is only added between non-empty parts, so with no view text and only title
        // 2 "B" set the result is "B".
        if (!title.empty()) text += (text.empty() ? "" : "; ") + title;
    }
    return text;
}

void cRepPriceListPrint::pvFillControls(cReportFilter& Filter) {
    // cboView and cobMarj come from the constant tables, numbered from 1. The three price list,
    // discount and store combos each share one value list from the filter, which is null when the
    // filter read no lists.
    std::vector<std::string> views, margins(std::begin(kMargins), std::end(kMargins));
    for (const auto& v : kViews)
        views.push_back(v.second);
    m_oForm->SetControlList("cboView", NumberedList(views), "ID", {"Name"});
    m_oForm->SetControlList("cobMarj", NumberedList(margins), "ID", {"Name"});
    for (const char* n : {"1", "2", "3"}) {
        m_oForm->SetControlList(std::string("cboPriceList") + n, Filter.List("PriceList"), "ID",
                                {"Name"});
        m_oForm->SetControlList(std::string("cboTO") + n, Filter.List("TO"), "ID", {"Name"});
        m_oForm->SetControlList(std::string("cboStore") + n, Filter.List("Store"), "ID", {"Name"});
    }
    m_oForm->SetControlList("cboDimValue", Filter.List("ItmDimValues"), "ID", {"Name"});
    m_oForm->SetControlList("cboItmType", Filter.List("ItmTypes"), "ID", {"Name"});
    // The first view is set only when no view is chosen, so a view downloaded from a preset or an
    // earlier choice survives a refill.
    if (m_oForm->ControlValue("cboView").isEmpty())
        m_oForm->SetControlValue("cboView", pelta::Variant(1));
}

// What the person chose goes to the filter form's parameters.
void cRepPriceListPrint::pvUpload(cReportFilter& Base) {
    // The cast takes for granted that the filter given is this report's frmRepPriceListPrint.
    auto* filter = static_cast<frmRepPriceListPrint*>(&Base);
    int32_t view = C2Lng(m_oForm->ControlValue("cboView"));
    // Each view's option is true only for the chosen index. View 3 sets "obMarjPrice" and clears
    // the other five. A view of 0 or out of range clears all six.
    for (size_t i = 0; i < std::size(kViews); ++i)
        filter->SetOption(kViews[i].first, static_cast<int32_t>(i + 1) == view);
    for (const char* n : {"1", "2", "3"}) {
        // The parameter is spelled "Pricelist", unlike the control "cboPriceList". pvDownload
        // reads back this same spelling. The combos' IDs travel as text.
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
    // An empty date travels as null rather than as empty text. Otherwise the control's own value
    // is kept, not its text, and pvDownload turns a null back into an empty control.
    for (const auto& [control, param] : kDates) {
        const pelta::Variant v = m_oForm->ControlValue(control);
        filter->SetValue(param, C2Str(v).empty() ? pelta::Variant::null() : v);
    }
    // The contragent's store texts travel in the parameters paired with them in kStoreTexts, whose
    // names are not those of the fields.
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
    // A margin choice of 0 (none chosen) maps to 0, just like the first choice. For example,
    // choice 2 sends 1, and pvDownload adds the 1 back.
    int32_t margin = C2Lng(m_oForm->ControlValue("cobMarj"));
    filter->SetValue("MarjVisualization", pelta::Variant(margin > 0 ? margin - 1 : 0));
    filter->SetValue("Head", pelta::Variant(C2Str(m_oForm->ControlValue("txtCaption"))));
    filter->SetValue("OfferNo", pelta::Variant(C2Str(m_oForm->ControlValue("txtOfferNo"))));
}

// This mirrors pvUpload, reading each parameter back into its control. The text lambda turns every
// value into text, so a parameter that was never set shows as empty text.
void cRepPriceListPrint::pvDownload(cReportFilter& Base) {
    auto* filter = static_cast<frmRepPriceListPrint*>(&Base);
    auto text = [&](const std::string& Param) {
        return pelta::Variant(C2Str(filter->Value(Param)));
    };
    // The view comes from the filter's RepView, not from the six option parameters that pvUpload
    // set.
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
    // A null or empty date clears the control, so the date picker shows no date rather than a
    // default.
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
    // A DPI of 0 or less shows an empty field, so an upload from an empty field does not come back
    // as 0.
    m_oForm->SetControlValue("txtLogoDPI", dpi > 0 ? pelta::Variant(dpi) : pelta::Variant());
    m_oForm->SetControlValue("chkVat", pelta::Variant(C2Bool(filter->Value("VAT"))));
    m_oForm->SetControlValue("chkWithDiffs",
                             pelta::Variant(C2Bool(filter->Value("WithDifferences"))));
    m_oForm->SetControlValue("chkAddNames", pelta::Variant(C2Bool(filter->Value("Labels"))));
    // Adding 1 restores the combo's ID. Because pvUpload maps an empty choice to 0, an empty
    // margin comes back as the first choice.
    m_oForm->SetControlValue("cobMarj",
                             pelta::Variant(C2Lng(filter->Value("MarjVisualization")) + 1));
    m_oForm->SetControlValue("txtCaption", text("Head"));
    m_oForm->SetControlValue("txtOfferNo", text("OfferNo"));
}

}  // namespace PeltaNom15
