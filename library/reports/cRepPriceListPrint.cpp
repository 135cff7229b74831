#include "library/reports/cRepPriceListPrint.h"

#include "library/contracts/Constants.h"
#include "library/frame/Forms.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "library/reports/arPriceListPrint.h"
#include "library/reports/frmRepPriceListPrint.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObject = "cRepPriceListPrint";
constexpr const char* kCaption = "Печат на ценови листи";

const ClassCreator s_oRegistered = RegisterFormClass(
    kObject, [] { return pelta::ObjectRef(pelta::makeRef<cRepPriceListPrint>()); });

ColumnDecl column(const std::string& Field, const std::string& Caption, const char* Format = "") {
    ColumnDecl c;
    c.Key = c.Field = Field;
    c.Caption = Caption;
    c.Format = Format;
    return c;
}

std::string dateText(const pelta::Variant& v) {
    if (v.isNull() || v.isEmpty()) return {};
    try {
        return pelta::formatDate(v.toDate(), "dd.mm.yyyy");
    } catch (...) {
        return C2Str(v);
    }
}

}  // namespace

bool cRepPriceListPrint::InitClientSite(IClientSite* Site) {
    try {
        m_oSite = Site;
        m_oConnection = Site ? Site->Connection() : nullptr;
        m_oReport = CreateReportExtender(this, kCaption, kObject);
        if (!m_oReport) return false;
        auto& e = m_oReport->Events();
        e.Filter = [this](bool& Cancel) { m_oReport_Filter(Cancel); };
        e.Fetch = [this](int32_t Step, bool& Cancel) { m_oReport_Fetch(Step, Cancel); };
        e.FillControls = [this] { m_oReport_FillControls(); };
        e.BeforeBindGrid = [this] { m_oReport_BeforeBindGrid(); };
        e.BeforeExecute = [this](int32_t Id, bool& Handled) {
            m_oReport_BeforeExecute(Id, Handled);
        };
        return true;
    } catch (...) {
        PrintError("InitClientSite", kObject);
    }
    return false;
}

bool cRepPriceListPrint::ShowReport(const pelta::Variant& Params) {
    try {
        if (Params.type() == pelta::VarType::Object) {
            PropertyBagRef bag(pelta::query<pelta::PropertyBag>(Params.object()));
            if (bag) {
                Filter()->ReadParams(*bag);
                m_oParams = bag;
            }
        }
        return true;
    } catch (...) {
        PrintError("ShowReport", kObject);
    }
    return false;
}

frmRepPriceListPrint* cRepPriceListPrint::Filter() {
    if (!m_oFilter) {
        m_oFilter =
            pelta::queryRef<frmRepPriceListPrint>(CreateRegisteredClass("frmRepPriceListPrint"));
        if (m_oFilter) m_oFilter->Init(m_oConnection.get());
    }
    return m_oFilter.get();
}

// The parameters come from the filter form (or the preset it was given).
void cRepPriceListPrint::m_oReport_Filter(bool& Cancel) {
    try {
        auto* filter = Filter();
        if (!filter) {
            Cancel = true;
            return;
        }
        m_oParams = pelta::makeRef<pelta::PropertyBag>();
        filter->WriteParams(*m_oParams);
    } catch (...) {
        Cancel = true;
        PrintError("m_oReport_Filter", kObject);
    }
}

void cRepPriceListPrint::m_oReport_Fetch(int32_t Step, bool& Cancel) {
    try {
        if (Step != 1) return;
        if (!m_oParams) m_oParams = pelta::makeRef<pelta::PropertyBag>();
        m_lView = C2Lng(pvParam("RepView"));
        auto response =
            CallBll(nullptr, m_oConnection.get(), "RepNomPriceListPrint", m_oParams.get());
        if (!response) {
            Cancel = true;
            return;
        }
        m_rsReport = RecordsetProperty(response.get(), "Report");
        if (!m_rsReport) Cancel = true;
    } catch (...) {
        Cancel = true;
        PrintError("m_oReport_Fetch", kObject);
    }
}

void cRepPriceListPrint::pvCaption(const std::string& Control, const std::string& Bulgarian,
                                   bool English) {
    auto* c = m_oReport->Control(Control);
    if (!c) return;
    std::string en = English ? PriceListPrintEnglish(Bulgarian) : std::string();
    c->Text = en.empty() ? Bulgarian : en;
}

void cRepPriceListPrint::m_oReport_FillControls() {
    try {
        report::Layout layout = PriceListPrintLayout(m_lView);
        const bool english = C2Bool(pvParam("Labels"));
        // Every caption of the layout in English when asked.
        if (english)
            for (auto& s : layout.Sections)
                for (auto& c : s.Controls) {
                    std::string en = PriceListPrintEnglish(c.Text);
                    if (c.Kind == report::ControlKind::Label && !en.empty()) c.Text = en;
                }
        m_oReport->SetLayout(layout);
        if (m_rsReport) m_rsReport->setSort("SeqNo");
        m_oReport->SetDataSource(m_rsReport);

        // The heading: the caption typed, else the view's own.
        std::string heading = pvText("Head");
        if (heading.empty())
            heading = m_lView == kViewClientOffer   ? "ОФЕРТА"
                      : m_lView == kViewMarginPrice ? "ЦЕНООБРАЗУВАНЕ"
                      : english                     ? "PRICE LIST"
                                                    : "ЦЕНОВА ЛИСТА";
        m_oReport->Control("lblHeading")->Text = heading;
        if (auto* c = m_oReport->Control("lblCriteria"))
            c->Text = C2Bool(pvParam("VAT")) ? "Всички цени в български лева с включен ДДС"
                                             : "Всички цени в български лева без включен ДДС";
        if (auto* c = m_oReport->Control("lblOfferNo"); c && !pvText("OfferNo").empty())
            c->Text = Printf(english ? "Offer No. %1 / %2" : "Оферта No. %1 / %2",
                             pvText("OfferNo"), pelta::formatDate(pelta::now(), "dd.mm.yyyy"));
        std::string from = dateText(pvParam("DurationTimeFrom")),
                    to = dateText(pvParam("DurationTimeTo"));
        if (auto* c = m_oReport->Control("lblValidity"); c && (!from.empty() || !to.empty()))
            c->Text = Printf(
                english ? "Prices are valid from %1 to %2" : "Валидност на цените от %1 до %2",
                from, to);
        // The own company, from the rows.
        if (m_rsReport && m_rsReport->recordCount() > 0) {
            auto first = m_rsReport->clone();
            first->moveFirst();
            for (const char* f : {"CgOwnName", "CgOwnAddress", "CgOwnPhone", "CgOwnEmail"})
                if (auto* c = m_oReport->Control(std::string("lbl") + f))
                    c->Text = C2Str(first->value(f));
        }
        if (!pvText("Contragents").empty()) pvCaption("lblItemCode", "Код контрагент", english);

        // Price columns print only when some row has a price in them; their
        // titles are the ones typed.
        for (int i = 1; i <= 3; ++i) {
            std::string n = std::to_string(i);
            bool shown = pvAnyRowHas("Price" + n);
            std::string title = pvText(("PriceListName" + n).c_str());
            if (auto* c = m_oReport->Control("lblPrice" + n)) {
                c->Visible = shown;
                if (!title.empty() && m_lView != kViewChains)
                    c->Text = title;
                else if (english && m_lView != kViewChains)
                    c->Text = "Price " + n;
            }
            if (auto* c = m_oReport->Control("txtPrice" + n)) c->Visible = shown;
        }
        // The secondary measure only when some product has one.
        if (!pvAnyRowHas("SecMeasureCode"))
            for (const char* name : {"lblSecMeasureBand", "lblSecMeasure", "txtSecMeasure",
                                     "lblRatio", "txtRatio", "lblSecPrice1", "txtSecPrice1"})
                if (auto* c = m_oReport->Control(name)) c->Visible = false;
        // With English captions the names printed are the additional names.
        if (english)
            if (auto* c = m_oReport->Control("txtItemName")) c->Field = "ItmName2";

        // The margins of view 3 on the cost chosen.
        if (m_lView == kViewMarginPrice) {
            int32_t cost = C2Lng(pvParam("MarjVisualization"));
            const char* field = cost == 1   ? "MarjSupplPrice"
                                : cost == 2 ? "MarjMaxPrice"
                                            : "MarjAvgPrice";
            const char* caption = cost == 1 ? "Посл. дост. " : cost == 2 ? "Макс. " : "Ср. прет. ";
            for (int i = 1; i <= 3; ++i) {
                std::string n = std::to_string(i);
                if (auto* c = m_oReport->Control("txtMarj" + n)) c->Field = field + n;
                if (auto* c = m_oReport->Control("lblMarj" + n)) c->Text = caption + n;
            }
        }
        // The logo of views 4 and 6 at its resolution.
        if (auto* c = m_oReport->Control("imgLogo")) {
            c->Picture = pvText("Logo");
            c->Dpi = C2Dbl(pvParam("DPI"));
        }
        // The contragent's store of view 6: person, store name, phones, e-mails.
        if (m_lView == kViewChains) {
            m_oReport->Control("lblCgStorePerson")->Text = pvText("PersonName");
            m_oReport->Control("lblCgStoreName")->Text = pvText("FormName");
            std::string phones = pvText("PersonAddress"), mails = pvText("SerialNumbers");
            if (!phones.empty())
                m_oReport->Control("lblCgStorePhones")->Text =
                    Printf(english ? "Phone: %1" : "Тел: %1", phones);
            if (!mails.empty())
                m_oReport->Control("lblCgStoreEmails")->Text = Printf("E-mail: %1", mails);
        }
        if (auto* c = m_oReport->Control("lblGroup"))
            c->Text = pvAppParameter("DefItmDimensionName");
        if (auto* c = m_oReport->Control("txtFooter"))
            c->Text = english ? "Price list" : "Ценова листа";
    } catch (...) {
        PrintError("m_oReport_FillControls", kObject);
    }
}

void cRepPriceListPrint::m_oReport_BeforeBindGrid() {
    try {
        auto grid = m_oReport->Grid();
        if (!grid) return;
        std::vector<ColumnDecl> columns = {
            column("DimValueName", pvAppParameter("DefItmDimensionName")),
            column("ItemCode", "Код продукт/материал"),
            column("ItmName", "Продукт/Материал"),
            column("ItmName2", "Допълнително име"),
            column("MeasureCode", "Мярка"),
            column("CurrencyCode", "Валута")};
        if (columns[0].Caption.empty()) columns[0].Caption = "Група";
        for (int i = 1; i <= 3; ++i) {
            std::string n = std::to_string(i);
            if (!pvAnyRowHas("Price" + n)) continue;
            std::string title = pvText(("PriceListName" + n).c_str());
            columns.push_back(column("Price" + n, title.empty() ? "Цена " + n : title, "#,##0.00"));
        }
        for (int i = 1; i <= 3; ++i) {
            std::string n = std::to_string(i);
            if (pvText(("Store" + n).c_str()).empty()) continue;
            columns.push_back(column("AvaQuo" + n, "Разполагаемо " + n, "#,##0.###"));
        }
        columns.push_back(column("ItemNote", "Забележка"));
        grid->DeclareColumns(columns);
    } catch (...) {
        PrintError("m_oReport_BeforeBindGrid", kObject);
    }
}

// 102 opens the product of the grid's current row.
void cRepPriceListPrint::m_oReport_BeforeExecute(int32_t CommandID, bool& Handled) {
    try {
        if (CommandID != kCmdOpen) return;
        Handled = true;
        auto grid = m_oReport->Grid();
        if (!grid || !grid->HasCurrentRow()) return;
        std::string key = C2Str(grid->CurrentValue("Itm_ID"));
        if (key.empty()) return;
        if (!m_oItemForm) m_oItemForm = CreateRegisteredClass("frmItemsDetails");
        auto form = pelta::queryRef<IZonNomDetailForm>(m_oItemForm);
        if (!form) return;
        form->Init(m_oSite.get());
        form->ShowDetail(key);
    } catch (...) {
        ShowError("m_oReport_BeforeExecute", kObject, kCaption);
    }
}

pelta::Variant cRepPriceListPrint::pvParam(const char* Name) const {
    if (!m_oParams || !m_oParams->hasProperty(Name)) return {};
    return m_oParams->readProperty(Name);
}

std::string cRepPriceListPrint::pvText(const char* Name) const {
    return C2Str(pvParam(Name));
}

std::string cRepPriceListPrint::pvAppParameter(const char* Name) const {
    if (!m_oConnection) return {};
    auto params = m_oConnection->AppParameters();
    if (!params) return {};
    auto p = params->Item(Name);
    return p ? C2Str(p->Value()) : std::string();
}

bool cRepPriceListPrint::pvAnyRowHas(const std::string& Field) const {
    if (!m_rsReport || m_rsReport->fieldIndex(Field) < 0) return false;
    auto rows = m_rsReport->clone();
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        if (!rows->value(Field).isNull() && !C2Str(rows->value(Field)).empty()) return true;
    return false;
}

void cRepPriceListPrint::Terminate() {
    try {
        if (auto t = pelta::queryRef<IZonTerminate>(m_oItemForm)) t->Terminate();
        m_oItemForm.reset();
        TerminateRefs(m_oItemsSelector, m_oCgSelector);
        m_oItemsFieldExt.reset();
        m_oCgFieldExt.reset();
        m_oPresets.Terminate();
        if (m_oFilter) m_oFilter->Terminate();
        m_oFilter.reset();
        m_oReport.reset();
        m_oForm.reset();
        m_rsReport.reset();
        m_oParams.reset();
        m_oConnection.reset();
        m_oSite.reset();
    } catch (...) {
        PrintError("Terminate", kObject);
    }
}

}  // namespace PeltaNom15
