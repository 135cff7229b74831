/*
 * Runs a printed report screen described by m_tDef. Init builds the form and the report extender
 * once, declaring the report's own controls plus a rows grid and its commands, and routes their
 * events to the members here. Showing rows or printing first has pvUploadFilter copy the form's
 * choices into the filter. The report's Filter event then checks them and writes a fresh parameter
 * bag, and Fetch step 1 calls the report's operation with that bag and keeps its "Report"
 * recordset. The filter is made lazily by BaseFilter and shared by every path, including presets,
 * which store and restore its parameters as bytes.
 */
#include "library/reports/cReportScreen.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "library/reports/mdReportPickers.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

ControlDecl ReportControl(const char* Name, ControlKind Kind, const char* Caption,
                          const char* Group, const char* Prompt) {
    // This is a Control with no values of its own, plus the prompt text.
    ControlDecl c = Control(Name, Kind, Caption, {}, Group);
    c.Prompt = Prompt;
    return c;
}

ColumnDecl ReportColumn(const std::string& Field, const std::string& Caption, const char* Format) {
    // The key and the field of the column are the same name.
    ColumnDecl c;
    c.Key = c.Field = Field;
    c.Caption = Caption;
    c.Format = Format;
    return c;
}

// IDs run from 1 in the order given. For example, {"A","B"} gives rows (1,"A") and (2,"B"), and
// the screens subtract 1 from the chosen ID to index their tables. An empty vector gives an open
// recordset with no rows.
RecordsetRef NumberedList(const std::vector<std::string>& Names) {
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField("ID", pelta::FieldType::Long);
    rs->appendField("Name", pelta::FieldType::Text);
    rs->open();
    for (size_t i = 0; i < Names.size(); ++i) {
        rs->addNew();
        rs->setValue("ID", pelta::Variant(static_cast<int32_t>(i + 1)));
        rs->setValue("Name", pelta::Variant(Names[i]));
        rs->update();
    }
    rs->updateBatch();
    return rs;
}

std::string ReportDateText(const pelta::Variant& Value) {
    // A null or empty value gives no text. A value that cannot be read as a date falls back to its
    // plain text.
    if (Value.isNull() || Value.isEmpty()) return {};
    try {
        return pelta::formatDate(Value.toDate(), "dd.mm.yyyy");
    } catch (...) {
        return C2Str(Value);
    }
}

cReportFilter::Refusal ReportPeriodRefusal(const pelta::Variant& From, const pelta::Variant& To) {
    // The period is refused only when both dates are present and From is later than To. Equal
    // dates pass, and a missing date never refuses.
    if (ReportDateText(From).empty() || ReportDateText(To).empty()) return {};
    if (C2Date(From) <= C2Date(To)) return {};
    return {"Началната дата трябва да предхожда крайната дата.", "Невалидни дати на филтъра",
            "Използвайте падащите календари, за да коригирате избрания интервал."};
}

// The search runs on a clone, so the caller's cursor stays where it was. IDs are compared as text,
// so the key "5" matches the ID 5. An ID that is not found gives empty text.
std::string ListName(const RecordsetRef& Rows, const std::string& Key) {
    if (!Rows || Key.empty() || Rows->recordCount() == 0) return {};
    auto rows = Rows->clone();
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        if (C2Str(rows->value("ID")) == Key) return C2Str(rows->value("Name"));
    return {};
}

// The connection is taken from the site. The report extender's events are bound to this object's
// members. ReportStart, FillControls, SectionFormat and BeforeBindGrid are wrapped so that an
// exception is printed and stops there, while Filter, Fetch and BeforeExecute catch inside their
// own members.
bool cReportScreen::InitClientSite(IClientSite* Site) {
    try {
        m_oSite = Site;
        m_oConnection = Site ? Site->Connection() : nullptr;
        m_oReport = CreateReportExtender(this, m_tDef.Caption, m_tDef.Object);
        if (!m_oReport) return false;
        auto& e = m_oReport->Events();
        e.Filter = [this](bool& Cancel) { m_oReport_Filter(Cancel); };
        e.Fetch = [this](int32_t Step, bool& Cancel) { m_oReport_Fetch(Step, Cancel); };
        e.ReportStart = [this] {
            try {
                m_oReport_ReportStart();
            } catch (...) {
                PrintError("m_oReport_ReportStart", m_tDef.Object);
            }
        };
        e.FillControls = [this] {
            try {
                m_oReport_FillControls();
            } catch (...) {
                PrintError("m_oReport_FillControls", m_tDef.Object);
            }
        };
        e.SectionFormat = [this](const std::string& Section) {
            try {
                m_oReport_SectionFormat(Section);
            } catch (...) {
                PrintError("m_oReport_SectionFormat", m_tDef.Object);
            }
        };
        e.BeforeBindGrid = [this] {
            try {
                m_oReport_BeforeBindGrid();
            } catch (...) {
                PrintError("m_oReport_BeforeBindGrid", m_tDef.Object);
            }
        };
        e.BeforeExecute = [this](int32_t Id, bool& Handled) {
            m_oReport_BeforeExecute(Id, Handled);
        };
        return true;
    } catch (...) {
        PrintError("InitClientSite", m_tDef.Object);
    }
    return false;
}

bool cReportScreen::ShowReport(const pelta::Variant& Params) {
    try {
        // A parameter that is not an object, or not a bag, is ignored, yet the call still counts
        // as a success.
        if (Params.type() != pelta::VarType::Object) return true;
        PropertyBagRef bag(pelta::query<pelta::PropertyBag>(Params.object()));
        if (!bag) return true;
        // A filter's outer bag: the parameters in "Contents", the text beside.
        if (bag->hasProperty("Contents")) {
            const pelta::Variant contents = bag->readProperty("Contents");
            PropertyBagRef inner;
            if (contents.type() == pelta::VarType::Object)
                inner = PropertyBagRef(pelta::query<pelta::PropertyBag>(contents.object()));
            else if (contents.isBytes())
                inner = pelta::PropertyBag::fromContents(contents.bytes());
            m_sDescription = bag->hasProperty("Text") ? C2Str(bag->readProperty("Text")) : "";
            if (!inner) return true;
            bag = inner;
        }
        // ReadParams clears the values the bag lacks. m_oParams is set so that a fetch without a
        // Filter event uses these parameters.
        if (auto* filter = BaseFilter()) filter->ReadParams(*bag);
        m_oParams = bag;
        return true;
    } catch (...) {
        PrintError("ShowReport", m_tDef.Object);
    }
    return false;
}

pelta::ObjectRef cReportScreen::pvCreateFilter() {
    return CreateRegisteredClass(m_tDef.FilterClass);
}

cReportFilter* cReportScreen::BaseFilter() {
    // The filter is made and initialised once and then reused. It is kept even when Init returns
    // false, in which case its lists are null.
    if (!m_oFilter) {
        m_oFilter = pelta::queryRef<cReportFilter>(pvCreateFilter());
        if (m_oFilter) m_oFilter->Init(m_oConnection.get());
    }
    return m_oFilter.get();
}

// The parameters come from the filter form (or the preset it was given),
// once its checks let the report run.
void cReportScreen::m_oReport_Filter(bool& Cancel) {
    try {
        auto* filter = BaseFilter();
        if (!filter) {
            Cancel = true;
            return;
        }
        // A refusal cancels the run and shows its message, title and hint when there is a form. No
        // parameter bag is written in that case.
        if (auto refusal = filter->Check(); !refusal.Text.empty()) {
            Cancel = true;
            if (m_oForm) m_oForm->MsgBox(refusal.Text, vbExclamation, refusal.Title, refusal.Hint);
            return;
        }
        // Each run gets a new bag, so nothing from an earlier run or from ShowReport carries over.
        // The description is replaced as well.
        m_oParams = pelta::makeRef<pelta::PropertyBag>();
        filter->WriteParams(*m_oParams);
        m_sDescription = filter->Describe();
    } catch (...) {
        Cancel = true;
        PrintError("m_oReport_Filter", m_tDef.Object);
    }
}

void cReportScreen::m_oReport_Fetch(int32_t Step, bool& Cancel) {
    try {
        // Only step 1 calls the service, and every other step does nothing. With no parameters
        // yet, an empty bag is sent.
        if (Step != 1) return;
        if (!m_oParams) m_oParams = pelta::makeRef<pelta::PropertyBag>();
        auto response = CallBll(nullptr, m_oConnection.get(), m_tDef.Operation, m_oParams.get());
        RecordsetRef rows = response ? RecordsetProperty(response.get(), "Report") : nullptr;
        // A missing "Report" recordset cancels the run and keeps the rows of the previous run.
        // pvFetched sees the whole response only after m_rsReport is set.
        if (!rows) {
            Cancel = true;
            return;
        }
        m_rsReport = rows;
        pvFetched(*response);
    } catch (...) {
        Cancel = true;
        PrintError("m_oReport_Fetch", m_tDef.Object);
    }
}

// 102 opens the product of the grid's current row.
void cReportScreen::m_oReport_BeforeExecute(int32_t CommandID, bool& Handled) {
    try {
        // Only kCmdOpen is taken, and only when the report opens products.
        if (CommandID != kCmdOpen || !m_tDef.OpenItem) return;
        // The command counts as handled even when there is no current row or no "Itm_ID", so
        // nothing else acts on it.
        Handled = true;
        auto grid = m_oReport->Grid();
        if (!grid || !grid->HasCurrentRow()) return;
        std::string key = C2Str(grid->CurrentValue("Itm_ID"));
        if (key.empty()) return;
        // The product form is created once and reused. It is given the site again on every open.
        if (!m_oItemForm) m_oItemForm = CreateRegisteredClass("frmItemsDetails");
        auto form = pelta::queryRef<IZonNomDetailForm>(m_oItemForm);
        if (!form) return;
        form->Init(m_oSite.get());
        form->ShowDetail(key);
    } catch (...) {
        ShowError("m_oReport_BeforeExecute", m_tDef.Object, m_tDef.Caption);
    }
}

pelta::Variant cReportScreen::pvParam(const char* Name) const {
    // An empty Variant comes back when there is no bag yet or the name is absent.
    if (!m_oParams || !m_oParams->hasProperty(Name)) return {};
    return m_oParams->readProperty(Name);
}

std::string cReportScreen::pvText(const char* Name) const {
    return C2Str(pvParam(Name));
}

std::string cReportScreen::pvAppParameter(const char* Name) const {
    // Empty text comes back when there is no connection, no parameter list or no such parameter.
    if (!m_oConnection) return {};
    auto params = m_oConnection->AppParameters();
    if (!params) return {};
    auto p = params->Item(Name);
    return p ? C2Str(p->Value()) : std::string();
}

bool cReportScreen::pvAnyRowHas(const std::string& Field) const {
    // A field that is not a column gives false. Rows are read on a clone, and null or empty text
    // does not count.
    if (!m_rsReport || m_rsReport->fieldIndex(Field) < 0) return false;
    auto rows = m_rsReport->clone();
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        if (!rows->value(Field).isNull() && !C2Str(rows->value(Field)).empty()) return true;
    return false;
}

std::string cReportScreen::pvDescribe() {
    auto* filter = BaseFilter();
    if (!filter) return {};
    // The form is uploaded first, so the description matches what is on screen now, not the last
    // run.
    pvUploadFilter();
    return filter->Describe();
}

// ---- the screen -------------------------------------------------------------------------

bool cReportScreen::Init(IClientSite* Site, pelta::Object* Owner, const pelta::Variant& Param) {
    (void)Owner;
    try {
        if (!Site) return false;
        // The build happens only on the first call. Later calls only apply Param and show the
        // document.
        if (!m_oForm) {
            if (!InitClientSite(Site)) return false;
            m_oForm = CreateFormExtender(this, m_tDef.Caption, m_tDef.Object, m_tDef.HelpID);
            if (!m_oForm) return false;
            m_oForm->SetClientSite(Site);
            m_oForm->SetLayoutKey(m_tDef.LayoutKey);
            std::vector<ControlDecl> controls = pvControls();
            controls.push_back(Control("grdReport", ControlKind::Grid, "Редове"));
            m_oForm->DeclareControls(controls);
            std::vector<int32_t> removed = {
                kCmdNew,  kCmdSave,   kCmdSaveAs,         kCmdPrint,  kCmdExport,    kCmdCopyRecord,
                kCmdCopy, kCmdDelete, kCmdDeleteInactive, kCmdFilter, kCmdProperties};
            // The open command is removed unless products can be opened, and then added to the
            // grid only in that case.
            if (!m_tDef.OpenItem) removed.push_back(kCmdOpen);
            m_oForm->RemoveCommands(removed);
            m_oForm->AddCommand(kCmdShowRows, "Покажи", "tools");
            m_oForm->AddCommand(kCmdPrintPdf, "Печат в PDF", "tools");
            if (m_tDef.OpenItem) m_oForm->AddCommand(kCmdOpen, "Отваряне на продукт", "grid");
            if (m_tDef.Presets) {
                m_oForm->AddCommand(kCmdSavePreset, "Запис като готов", "tools");
                m_oForm->AddCommand(kCmdRenamePreset, "Преименуване на готов", "tools");
                m_oForm->AddCommand(kCmdDeletePreset, "Изтриване на готов", "tools");
            }
            pvAddCommands();
            // An empty control name means the report has no item picker. The same holds for the
            // contragent picker below.
            if (*m_tDef.ItemsControl) {
                m_oItemsFieldExt = CreateFieldExtender(m_oForm.get(), m_tDef.ItemsControl);
                if (!m_oItemsFieldExt) return false;
                m_oItemsFieldExt->Events().Click = [this] {
                    try {
                        pvPickItems();
                    } catch (...) {
                        ShowError("m_oItemsFieldExt_Click", m_tDef.Object, m_tDef.Caption);
                    }
                };
            }
            if (*m_tDef.CgControl) {
                m_oCgFieldExt = CreateFieldExtender(m_oForm.get(), m_tDef.CgControl);
                if (!m_oCgFieldExt) return false;
                m_oCgFieldExt->Events().Click = [this] {
                    try {
                        pvPickContragent();
                    } catch (...) {
                        ShowError("m_oCgFieldExt_Click", m_tDef.Object, m_tDef.Caption);
                    }
                };
            }
            // The preset handlers write, read and describe through this screen. They are given
            // only when the report has presets.
            cPresetControl::Handlers presets;
            presets.Write = [this] { return pvPresetParams(); };
            presets.Read = [this](const pelta::Bytes& Params) { pvReadPreset(Params); };
            presets.Describe = [this] { return pvDescribe(); };
            if (m_tDef.Presets &&
                !m_oPresets.Init(this, m_oForm.get(), m_tDef.LayoutKey, m_tDef.Object,
                                 m_tDef.Caption, std::move(presets)))
                return false;
            auto& e = m_oForm->Events();
            e.Fetch = [this](int32_t Step, bool& Cancel) {
                // Step 1 is cancelled when there is no filter, so the form does not fetch without
                // one.
                if (Step == 1 && !BaseFilter()) Cancel = true;
            };
            e.FillControls = [this] { m_oForm_FillControls(); };
            // The screen always reports itself as unmodified, so closing it never asks to save.
            e.IsModified = [](bool& Modified) { Modified = false; };
            e.BeforeExecute = [this](int32_t Id, bool& Handled) {
                m_oForm_BeforeExecute(Id, Handled);
            };
            // The report's grid is the screen's.
            m_oReport->Grid();
        }
        // A bag given to the screen holds the report's parameters.
        if (Param.type() == pelta::VarType::Object) ShowReport(Param);
        // The result of showing the document is the result of Init.
        return m_oForm->ShowDocument(m_tDef.Document);
    } catch (...) {
        ShowError("Init", m_tDef.Object, m_tDef.Caption);
        return false;
    }
}

void cReportScreen::m_oForm_FillControls() {
    try {
        auto* filter = BaseFilter();
        if (!filter) return;
        pvFillControls(*filter);
        // A report without a filter of its own shows its rows at once.
        if (m_tDef.RunOnShow) {
            pvUploadFilter();
            m_oReport->Run();
        }
    } catch (...) {
        ShowError("m_oForm_FillControls", m_tDef.Object, m_tDef.Caption);
    }
}

// What the person chose goes to the filter form's parameters; a choice
// whose field was emptied is dropped.
void cReportScreen::pvUploadFilter() {
    auto* filter = BaseFilter();
    if (!filter) return;
    // The report's own pvUpload runs first, then the item and contragent keys are set. If the
    // person empties "selItems", m_sItems is cleared and "Items" travels empty instead of as a
    // stale selection.
    pvUpload(*filter);
    if (*m_tDef.ItemsControl) {
        if (C2Str(m_oForm->ControlValue(m_tDef.ItemsControl)).empty()) m_sItems.clear();
        filter->SetValue("Items", pelta::Variant(m_sItems));
    }
    if (*m_tDef.CgControl) {
        if (C2Str(m_oForm->ControlValue(m_tDef.CgControl)).empty()) m_sContragent.clear();
        filter->SetValue(m_tDef.CgParam, pelta::Variant(m_sContragent));
    }
}

// A preset keeps the filter's parameters and the names its choices show.
pelta::Bytes cReportScreen::pvPresetParams() {
    // The bag holds the declared parameters plus the texts shown in the pickers, so a preset can
    // show names without looking them up again. pvWritePresetTexts adds the report's own texts.
    pvUploadFilter();
    pelta::PropertyBag params;
    BaseFilter()->WriteParams(params);
    if (*m_tDef.ItemsControl)
        params.writeProperty("ItemsText",
                             pelta::Variant(C2Str(m_oForm->ControlValue(m_tDef.ItemsControl))));
    if (*m_tDef.CgControl)
        params.writeProperty("ContragentsText",
                             pelta::Variant(C2Str(m_oForm->ControlValue(m_tDef.CgControl))));
    pvWritePresetTexts(params);
    return params.contents();
}

void cReportScreen::pvReadPreset(const pelta::Bytes& Params) {
    auto bag = pelta::PropertyBag::fromContents(Params);
    auto* filter = BaseFilter();
    // ReadParams must come before pvDownload, because pvDownload fills the controls from the
    // values just read. The picker keys are then restored from the same values.
    filter->ReadParams(*bag);
    pvDownload(*filter);
    m_sItems = C2Str(filter->Value("Items"));
    m_sContragent = C2Str(filter->Value(m_tDef.CgParam));
    auto text = [&](const char* name) {
        // A text absent from the preset shows as empty.
        return pelta::Variant(bag->hasProperty(name) ? C2Str(bag->readProperty(name)) : "");
    };
    if (*m_tDef.ItemsControl) m_oForm->SetControlValue(m_tDef.ItemsControl, text("ItemsText"));
    if (*m_tDef.CgControl) m_oForm->SetControlValue(m_tDef.CgControl, text("ContragentsText"));
    pvReadPresetTexts(*bag);
}

void cReportScreen::pvPickItems() {
    std::string names;
    // The key is updated by the picker through the reference. The control's text changes only when
    // the picker returns true.
    if (PickReportItems(m_oSite.get(), m_oForm.get(), this, m_oItemsSelector, m_sItems, names))
        m_oForm->SetControlValue(m_tDef.ItemsControl, pelta::Variant(names));
}

void cReportScreen::pvPickContragent() {
    std::string name;
    if (PickReportContragent(m_oSite.get(), m_oForm.get(), this, m_oCgSelector, m_sContragent,
                             name))
        m_oForm->SetControlValue(m_tDef.CgControl, pelta::Variant(name));
}

void cReportScreen::pvPrintPdf() {
    pvUploadFilter();
    // The report runs before the dialog. A failed run or a cancelled dialog exports nothing, and
    // the dialog starts from m_tDef.PdfFile.
    if (!m_oReport->Run()) return;
    std::string file = m_tDef.PdfFile;
    if (!m_oForm->SaveFileDialog(m_tDef.Caption, "PDF документ|*.pdf", {}, file)) return;
    m_oReport->ExportPdf(file);
}

void cReportScreen::m_oForm_BeforeExecute(int32_t CommandID, bool& Handled) {
    try {
        switch (CommandID) {
            // Show and refresh take the same path: upload the choices, then run the report.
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
                // Open is handed to the report's Execute only when products can be opened, and its
                // answer decides Handled.
                if (m_tDef.OpenItem) Handled = m_oReport->Execute(CommandID);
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
                // Any other command goes to the report's own pvExecute, whose answer decides
                // Handled.
                Handled = pvExecute(CommandID);
                break;
        }
    } catch (...) {
        ShowError("m_oForm_BeforeExecute", m_tDef.Object, m_tDef.Caption);
    }
}

void cReportScreen::Terminate() {
    try {
        // The report's own pvTerminate runs first, while everything it may use still exists. The
        // filter is terminated before it is released, and the connection and site go last.
        pvTerminate();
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
        PrintError("Terminate", m_tDef.Object);
    }
}

}  // namespace PeltaNom15
