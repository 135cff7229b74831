/*
 * Registers the price list printing screen and supplies its hooks to the shared report screen
 * base. A tools command opens a sort dialog, and the group and row order chosen there are kept in
 * members and applied after each fetch by numbering the rows. FillControls builds the selected
 * view's layout, can turn its captions into English, hides price columns that no row uses,
 * collapses the secondary measure columns, and binds the rows sorted by SeqNo. It then fills the
 * heading, validity, own company, margins, logo and chain store texts from the parameters. The
 * grid view gets its own columns, using the same price rule.
 */
#include "library/reports/cRepPriceListPrint.h"

#include "library/contracts/Constants.h"
#include "library/frame/Forms.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "library/reports/arPriceListPrint.h"
#include "library/reports/frmPrintSortOrder.h"
#include "library/reports/frmRepPriceListPrint.h"
#include "library/reports/mdReportLayout.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObject = "cRepPriceListPrint";
constexpr const char* kCaption = "Печат на ценови листи";

// Registration runs during static initialization, so the screen can be created by its object name.
const ClassCreator s_oRegistered = RegisterFormClass(
    kObject, [] { return pelta::ObjectRef(pelta::makeRef<cRepPriceListPrint>()); });

}  // namespace

cRepPriceListPrint::cRepPriceListPrint()
    : cReportScreen({.Object = kObject,
                     .Caption = kCaption,
                     .LayoutKey = "{8E2D4B61-7C3A-4F59-9D1E-2A6B5C7D8E91}",
                     .FilterClass = "frmRepPriceListPrint",
                     .Operation = "RepNomPriceListPrint",
                     .Document = "PriceListPrint",
                     .PdfFile = "Ценова листа.pdf",
                     .HelpID = 6100,
                     .ItemsControl = "selItems",
                     .CgControl = "selContragents",
                     .OpenItem = true}) {}

frmRepPriceListPrint* cRepPriceListPrint::Filter() {
    return static_cast<frmRepPriceListPrint*>(BaseFilter());
}

void cRepPriceListPrint::pvCaption(const std::string& Control, const std::string& Bulgarian,
                                   bool English) {
    // A control missing from the layout is skipped. Otherwise the English text is used only when
    // asked for and when a translation exists, and the Bulgarian text in every other case.
    auto* c = m_oReport->Control(Control);
    if (!c) return;
    std::string en = English ? PriceListPrintEnglish(Bulgarian) : std::string();
    c->Text = en.empty() ? Bulgarian : en;
}

// The rows read are numbered in the group order chosen, when one was.
void cRepPriceListPrint::pvFetched(pelta::PropertyBag& Response) {
    (void)Response;
    // A row order of 0 means none was chosen, so the rows keep the order in which they arrived.
    if (m_lRowOrder != 0) NumberPrintRows(m_rsReport, m_oGroupOrder, m_lRowOrder);
}

void cRepPriceListPrint::pvAddCommands() {
    m_oForm->AddCommand(kCmdSortOrder, "Подредба на групите...", "tools");
}

bool cRepPriceListPrint::pvExecute(int32_t CommandID) {
    // Only the sort command is handled here; returning false leaves every other command to the
    // caller.
    if (CommandID != kCmdSortOrder) return false;
    pvSortOrder();
    return true;
}

// The dialog over the rows shown (read first when none are); on OK its
// order is kept and the rows are shown in it.
void cRepPriceListPrint::pvSortOrder() {
    // When no rows exist yet, the filter is uploaded and the report run first. If the run fails or
    // still yields no rows, the dialog is not opened.
    if (!m_rsReport) {
        pvUploadFilter();
        if (!m_oReport->Run() || !m_rsReport) return;
    }
    auto made = CreateRegisteredClass("frmPrintSortOrder");
    auto dialog = pelta::queryRef<frmPrintSortOrder>(made);
    // If the created class is not the sort dialog, nothing happens.
    if (!dialog) return;
    const bool chosen =
        dialog->Choose(m_rsReport, pvAppParameter("DefItmDimensionName"),
                       m_lRowOrder != 0 ? m_lRowOrder : frmPrintSortOrder::kByRowNo);
    if (chosen) {
        m_oGroupOrder = dialog->GroupOrder();
        m_lRowOrder = dialog->RowOrder();
    }
    // The dialog's references are released after its orders are read, whether or not OK was
    // pressed.
    TerminateRefs(made);
    if (!chosen) return;
    // The report is run again so that pvFetched numbers the new rows in the order just chosen.
    pvUploadFilter();
    m_oReport->Run();
}

void cRepPriceListPrint::m_oReport_FillControls() {
    try {
        const int32_t lView = C2Lng(pvParam("RepView"));
        report::Layout layout = PriceListPrintLayout(lView);
        // The Labels parameter switches the layout's captions to English.
        const bool english = C2Bool(pvParam("Labels"));
        // Every caption of the layout in English when asked.
        if (english)
            for (auto& s : layout.Sections)
                for (auto& c : s.Controls) {
                    std::string en = PriceListPrintEnglish(c.Text);
                    // Only labels are translated, and only when a translation exists; other
                    // controls keep their text.
                    if (c.Kind == report::ControlKind::Label && !en.empty()) c.Text = en;
                }
        // Price columns print only when some row has a price in them; their
        // titles are the ones typed.
        for (int i = 1; i <= 3; ++i) {
            std::string n = std::to_string(i);
            bool shown = pvAnyRowHas("Price" + n);
            std::string title = pvText(("PriceListName" + n).c_str());
            if (auto* c = layout.Find("lblPrice" + n)) {
                // A typed title replaces the caption except in the chains view. Without a title,
                // English mode writes "Price n"; otherwise the layout's own caption stays.
                if (!title.empty() && lView != kViewChains)
                    c->Text = title;
                else if (english && lView != kViewChains)
                    c->Text = "Price " + n;
            }
            // Left empty in its place: the band over the prices keeps room
            // for its caption.
            for (const std::string& name : {"lblPrice" + n, "txtPrice" + n})
                if (auto* c = layout.Find(name); c && !shown) c->Visible = false;
        }
        // The secondary measure only when some product has one; the columns
        // after it take its place.
        if (!pvAnyRowHas("SecMeasureCode"))
            for (const char* column : {"SecMeasure", "Ratio", "SecPrice1"})
                LayoutCollapseColumn(layout, std::string("lbl") + column,
                                     std::string("txt") + column);
        m_oReport->SetLayout(layout);
        // Sorting by SeqNo makes the numbering from pvFetched, or the order given by the server,
        // the printed order.
        if (m_rsReport) m_rsReport->setSort("SeqNo");
        m_oReport->SetDataSource(m_rsReport);

        // The heading: the caption typed, else the view's own.
        std::string heading = pvText("Head");
        // The client offer and margin views keep their Bulgarian headings even in English mode;
        // only the remaining views switch to "PRICE LIST".
        if (heading.empty())
            heading = lView == kViewClientOffer   ? "ОФЕРТА"
                      : lView == kViewMarginPrice ? "ЦЕНООБРАЗУВАНЕ"
                      : english                   ? "PRICE LIST"
                                                  : "ЦЕНОВА ЛИСТА";
        m_oReport->Control("lblHeading")->Text = heading;
        if (auto* c = m_oReport->Control("lblCriteria"))
            c->Text = C2Bool(pvParam("VAT")) ? "Всички цени в български лева с включен ДДС"
                                             : "Всички цени в български лева без включен ДДС";
        // The offer line appears only when an offer number was typed, followed by today's date as
        // dd.mm.yyyy.
        if (auto* c = m_oReport->Control("lblOfferNo"); c && !pvText("OfferNo").empty())
            c->Text = Printf(english ? "Offer No. %1 / %2" : "Оферта No. %1 / %2",
                             pvText("OfferNo"), pelta::formatDate(pelta::now(), "dd.mm.yyyy"));
        std::string from = ReportDateText(pvParam("DurationTimeFrom")),
                    to = ReportDateText(pvParam("DurationTimeTo"));
        // Validity prints when either date is given; a date that is missing shows as empty text.
        if (auto* c = m_oReport->Control("lblValidity"); c && (!from.empty() || !to.empty()))
            c->Text = Printf(
                english ? "Prices are valid from %1 to %2" : "Валидност на цените от %1 до %2",
                from, to);
        // The own company, from the rows.
        if (m_rsReport && m_rsReport->recordCount() > 0) {
            // A clone is read so that the report's cursor stays put; the own company's details
            // come from the first row.
            auto first = m_rsReport->clone();
            first->moveFirst();
            for (const char* f : {"CgOwnName", "CgOwnAddress", "CgOwnPhone", "CgOwnEmail"})
                if (auto* c = m_oReport->Control(std::string("lbl") + f))
                    c->Text = C2Str(first->value(f));
        }
        // When contragents are chosen, the code column holds their codes, so its caption says so.
        if (!pvText("Contragents").empty()) pvCaption("lblItemCode", "Код контрагент", english);

        // With English captions the names printed are the additional names.
        if (english)
            if (auto* c = m_oReport->Control("txtItemName")) c->Field = "ItmName2";

        // The margins of view 3 on the cost chosen.
        if (lView == kViewMarginPrice) {
            // MarjVisualization 1 selects the last supplier price, 2 the maximum, and anything
            // else the average. For example, 2 binds txtMarj1..3 to MarjMaxPrice1..3 and captions
            // them "Макс. 1".."Макс. 3".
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
            // The logo and its DPI are set whenever the control exists in the chosen layout.
            c->Picture = pvText("Logo");
            c->Dpi = C2Dbl(pvParam("DPI"));
        }
        // The contragent's store of view 6: person, store name, phones, e-mails.
        if (lView == kViewChains) {
            m_oReport->Control("lblCgStorePerson")->Text = pvText("PersonName");
            m_oReport->Control("lblCgStoreName")->Text = pvText("FormName");
            // Phones are read from the PersonAddress parameter and e-mails from SerialNumbers;
            // each line is written only when it is not empty.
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
            ReportColumn("DimValueName", pvAppParameter("DefItmDimensionName")),
            ReportColumn("ItemCode", "Код продукт/материал"),
            ReportColumn("ItmName", "Продукт/Материал"),
            ReportColumn("ItmName2", "Допълнително име"),
            ReportColumn("MeasureCode", "Мярка"),
            ReportColumn("CurrencyCode", "Валута")};
        // An empty dimension name from the application parameters falls back to "Група".
        if (columns[0].Caption.empty()) columns[0].Caption = "Група";
        for (int i = 1; i <= 3; ++i) {
            std::string n = std::to_string(i);
            // The same rule as the printed layout applies: a price column appears only when some
            // row has that price, titled by the typed name or "Цена n".
            if (!pvAnyRowHas("Price" + n)) continue;
            std::string title = pvText(("PriceListName" + n).c_str());
            columns.push_back(
                ReportColumn("Price" + n, title.empty() ? "Цена " + n : title, "#,##0.00"));
        }
        for (int i = 1; i <= 3; ++i) {
            std::string n = std::to_string(i);
            // One availability column is added for each store parameter that is filled in; empty
            // ones are skipped.
            if (pvText(("Store" + n).c_str()).empty()) continue;
            columns.push_back(ReportColumn("AvaQuo" + n, "Разполагаемо " + n, "#,##0.###"));
        }
        columns.push_back(ReportColumn("ItemNote", "Забележка"));
        grid->DeclareColumns(columns);
    } catch (...) {
        PrintError("m_oReport_BeforeBindGrid", kObject);
    }
}

}  // namespace PeltaNom15
