/*
 * Runs a modal wizard that imports the rows of an Excel workbook into the items through the
 * business layer. Its pages are welcome, file, mapping of sheet headings to item fields, then
 * vendor, media folder, pictures and attachments, and finally result; the four middle pages appear
 * only when the mapping needs them. Init builds the form through pvInit and blocks in ShowModal,
 * while the footer's clicks drive pvNext, pvBack, pvFinish and cancel, and each forward step first
 * validates the page being left. Reading the file fills m_rsData and m_rsColumns, restores the
 * remembered mapping and decides the needed pages, which are decided again after every mapping
 * change. Entering the result page sends a trial ImportNomItems and confirming sends the same
 * request with Commit; refused rows return the person to the mapping page with reasons in the data
 * grid.
 */
#include "library/items/frmItemsImport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "library/contracts/Constants.h"
#include "library/contracts/Workbook.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdAttachments.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/error.h"
#include "platform/data/criteria.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmItemsImport";
// The form and all five grid extenders store their layouts under this one key.
constexpr const char* kLayoutKey = "{8E4C2A71-3B5D-4F09-A6E2-91C7D0B3F458}";

constexpr const char* kWelcomeTitle = "Добре дошли в помощник за импорт в номенклатура Продукти";
constexpr const char* kWelcomeText =
    "Този помощник се използва за импортиране на Excel файлове в номенклатура Продукти.  "
    "Следва:\n"
    "- Посочване на Excel файла с данните за импорта\n"
    "- Преглед на съдържанието и конфигурация на импорта\n"
    "- Контрол на входните данни\n"
    "- Импорт на редовете в номенклатурата\n"
    "Изберете Отказ за да прекратите помощника по всяко време.  Изберете Напред за да "
    "преминете към следващата стъпка.";
constexpr const char* kFileText =
    "Посочете Excel файл с редовете на номенклатура Продукти.\n"
    "Колоните в първия лист на файла трябва да имат заглавия (т.нар. headings), за да могат "
    "да се избират в настройки на структура на съдържанието.";
constexpr const char* kFileFilter =
    "XLS - Excel Workbook|*.xls;*.xlsx;*.xlsb|Всички файлове (*.*)|*.*";
constexpr const char* kVendorText =
    "При импорта на вендор кодове/имена на продукти трябва да се укаже на кой доставчик в "
    "системата да се импортират тези кодове/имена";
constexpr const char* kMediaText =
    "При импорт на дименсии от тип медия съдържание трябва да се укаже в коя папка на медия "
    "каталога да се създадат новите медии.";
constexpr const char* kImagesText =
    "При импорт на снимки трябва да се укаже път до файловете и в коя папка на медия каталога "
    "да се създадат новите медии.";
constexpr const char* kAttachText =
    "При импорт на прикачени файлове трябва да се укаже път до файловете и в коя папка на "
    "медия каталога да се създадат новите медии.";
constexpr const char* kUploadNote =
    "Файловете се качват от компютъра в таблицата по-долу (бутон \"Прикачи файлове…\" или "
    "пускане върху нея) или се вземат от папка под папката за импорт, която е настроил "
    "администраторът.";
constexpr const char* kProgress = "Импорт на продукти...";
// What the page's status line keeps once the wizard ends after an import ran.
constexpr const char* kWritten = "Импортът е записан.";
// Status text set on cancel after a run, or when the wizard finishes with the commit box left
// unticked.
constexpr const char* kNotWritten = "Импортът е прекратен, нищо не е записано.";
// Heading given to the ZonErr column, where pvRunImport writes why the business layer refused a
// row.
constexpr const char* kErrorColumn = "Грешки при импорт";

// Fields of NomDocs with this DimensionValueType, once mapped, make the media folder page needed.
constexpr int32_t kMediaContentType = 10;
// A group node's key in the list of fields: it is offered but refused.
constexpr const char* kGroupPrefix = "#";

// Indexed by page constant: the title shown in lblHeading and the group each page's controls are
// declared in. Entry 0 is blank and only groups the heading note, so the order must follow the
// page constants.
const char* const kPageGroups[] = {"",      "Добре дошли", "Файл",    "Съдържание", "Контрагент",
                                   "Медия", "Снимки",      "Файлове", "Резултат"};

}  // namespace

namespace {
const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmItemsImport>()); });
}  // namespace

frmItemsImport::frmItemsImport() {
    mdErrorHandling::DebugInstanceInit(kObjectName, m_lInstanceID, this);
}

frmItemsImport::~frmItemsImport() {
    mdErrorHandling::DebugInstanceTerm(kObjectName, m_lInstanceID);
}

// Returns true only when the import was committed, since ShowModal blocks until a footer click
// ends the modal loop. keepAlive holds a reference to this form for the whole call, so handlers
// that run inside the loop cannot release it underneath.
bool frmItemsImport::Init(IClientSite* Site, pelta::Object* Owner, const pelta::Variant& Param) {
    (void)Owner, (void)Param;
    pelta::Ref<frmItemsImport> keepAlive(this);
    try {
        m_oSite = pelta::Ref<IClientSite>(Site);
        m_oConnection = Site ? Site->Connection() : nullptr;
        // Without a connection, or when pvInit fails, the wizard is never shown.
        if (!m_oConnection || !pvInit()) return false;
        // The box is saved when the welcome page is left, so once ticked later runs open on the
        // file page; Back can still reach the welcome page.
        const bool skipWelcome = C2Bool(m_oForm->GetSetting("SkipWelcome", pelta::Variant(false)));
        m_oForm->SetControlValue("chkSkipWelcome", pelta::Variant(skipWelcome));
        // Offers the workbook read last time; pvReadFile saves it only after a successful read.
        m_oForm->SetControlValue("txtFile", m_oForm->GetSetting("LastFile", pelta::Variant("")));
        pvShowPage(skipWelcome ? kFile : kWelcome);
        m_oForm->ShowModal();
        return m_bCommitted;
    } catch (...) {
        ShowError("IZonModalForm_Init", kObjectName, kCaption);
        return false;
    }
}

// Builds the whole form before it is shown. It fetches the mappable fields (NomDocs) and the media
// folders, declares every page's controls at once, fills their texts and lists, builds the list of
// fields for the mapping combo, and creates the grids and the footer with their events. Returns
// false when the business call fails or any part cannot be created.
bool frmItemsImport::pvInit() {
    Load();
    m_oForm = CreateFormExtender(this, kCaption, kObjectName, 2240);
    if (!m_oForm) return false;
    m_oForm->SetLayoutKey(kLayoutKey);
    m_oForm->SetClientSite(m_oSite.get());
    auto response = CallBll(m_oForm.get(), m_oConnection.get(), "GetNomItemsImport",
                            CreatePropertyBag(m_oForm.get()).get());
    // A response that carries an error is shown to the person and stops the wizard.
    if (!response || ShowBllError(m_oForm.get(), response.get()) != 0) return false;
    m_rsFields = RecordsetProperty(response.get(), "NomDocs");
    m_rsFolders = RecordsetProperty(response.get(), "Folders");
    if (!m_rsFields || !m_rsFolders) return false;

    // Each control is grouped under its page's title, which ties the control to that page.
    auto on = [](const char* Name, ControlKind Kind, const char* Caption, int32_t Page) {
        return Control(Name, Kind, Caption, "", kPageGroups[Page]);
    };
    // A text of the page the person reads.
    auto note = [&](const char* Name, const char* Caption, int32_t Page) {
        ControlDecl c = on(Name, ControlKind::Note, Caption, Page);
        c.ReadOnly = true;
        return c;
    };
    // The workbook: on the web, uploaded from the person's computer.
    ControlDecl file = on("txtFile", ControlKind::Text, "Файл:", kFile);
    // The upload format lets the person send the workbook from their computer; Hint limits the
    // choice to the workbook extensions.
    file.Format = "upload";
    file.Hint = kFileFilter;
    file.Prompt = "Изберете файл";
    std::vector<ControlDecl> controls = {
        note("lblHeading", "", 0),
        note("lblWelcome", kWelcomeTitle, kWelcome),
        on("chkSkipWelcome", ControlKind::CheckBox, "Не показвай тази стъпка повече", kWelcome),
        note("lblFile", "", kFile),
        file,
        on("geColumns", ControlKind::Grid, "Структура", kContent),
        on("geData", ControlKind::Grid, "Продукти", kContent),
        note("lblVendor", "", kVendor),
        on("cboVendor", ControlKind::Combo, "Контрагент:", kVendor),
        note("lblMedia", "", kMediaFolder),
        on("cboMediaFolder", ControlKind::Combo, "Папка:", kMediaFolder),
        note("lblImages", "", kImages),
        on("txtImagePath", ControlKind::Text, "Път до снимки:", kImages),
        on("cboImageFolder", ControlKind::Combo, "Папка:", kImages),
        note("lblImagesUpload", "", kImages),
        on("geImageFiles", ControlKind::Grid, "Качени снимки", kImages),
        note("lblAttach", "", kAttachments),
        on("txtAttachPath", ControlKind::Text, "Път до файлове:", kAttachments),
        on("cboAttachFolder", ControlKind::Combo, "Папка:", kAttachments),
        note("lblAttachUpload", "", kAttachments),
        on("geAttachFiles", ControlKind::Grid, "Качени файлове", kAttachments),
        note("lblSummary", "", kResult),
        on("chkCommit", ControlKind::CheckBox, "Запис на импортирани данни", kResult),
    };
    // Pictures and files are uploaded from the person's computer onto these.
    TakeFiles(controls, "geImageFiles");
    TakeFiles(controls, "geAttachFiles");
    m_oForm->DeclareControls(controls);
    m_oForm->SetControlValue("lblWelcome", pelta::Variant(std::string(kWelcomeText)));
    m_oForm->SetControlValue("lblFile", pelta::Variant(std::string(kFileText)));
    m_oForm->SetControlValue("lblVendor", pelta::Variant(std::string(kVendorText)));
    m_oForm->SetControlValue("lblMedia", pelta::Variant(std::string(kMediaText)));
    m_oForm->SetControlValue("lblImages", pelta::Variant(std::string(kImagesText)));
    m_oForm->SetControlValue("lblAttach", pelta::Variant(std::string(kAttachText)));
    m_oForm->SetControlValue("lblImagesUpload", pelta::Variant(std::string(kUploadNote)));
    m_oForm->SetControlValue("lblAttachUpload", pelta::Variant(std::string(kUploadNote)));
    // All three folder combos offer the same folder list by ID, showing Name.
    for (const char* combo : {"cboMediaFolder", "cboImageFolder", "cboAttachFolder"})
        m_oForm->SetControlList(combo, m_rsFolders, "ID", {"Name"});
    // The vendor list is optional here: if the call or its List fails, the combo stays without a
    // list and the wizard still opens.
    if (auto partners = CallBll(m_oForm.get(), m_oConnection.get(), "GetNomContragents",
                                CreatePropertyBag(m_oForm.get()).get()))
        if (auto list = RecordsetProperty(partners.get(), "List"))
            m_oForm->SetControlList("cboVendor", list, "ID", {"Name"});

    // The fields offered in "Реквизит": each group, then its fields by name.
    m_rsFieldList = pelta::makeRef<pelta::Recordset>();
    m_rsFieldList->appendField("OwnField", pelta::FieldType::Text, 1000);
    m_rsFieldList->appendField("Name", pelta::FieldType::Text, 255);
    m_rsFieldList->open();
    // Level 0 rows of NomDocs are the groups, and a group's fields are the rows whose P_ID is its
    // ID. For example, a group with ID 3 named Цени becomes the entry "#3" shown as "[Цени]",
    // followed by its fields sorted by name.
    auto groups = m_rsFields->clone();
    groups->setFilter("Level = 0");
    groups->setSort("Name");
    auto fields = m_rsFields->clone();
    for (groups->moveFirst(); !groups->eof(); groups->moveNext()) {
        const std::string id = C2Str(groups->value("ID"));
        m_rsFieldList->addNew();
        // The prefix marks the entry as a group, which pvColumnsAfterColUpdate refuses when
        // chosen.
        m_rsFieldList->setValue("OwnField", pelta::Variant(kGroupPrefix + id));
        m_rsFieldList->setValue("Name", pelta::Variant("[" + C2Str(groups->value("Name")) + "]"));
        m_rsFieldList->update();
        // Setting the filter on the same clone replaces the previous group's filter on each pass.
        fields->setFilter("P_ID = " + id);
        fields->setSort("Name");
        for (fields->moveFirst(); !fields->eof(); fields->moveNext()) {
            m_rsFieldList->addNew();
            m_rsFieldList->setValue("OwnField", fields->value("OwnField"));
            m_rsFieldList->setValue("Name", fields->value("Name"));
            m_rsFieldList->update();
        }
    }

    m_oColumnsGrid = CreateGridExtender(this, "geColumns", kLayoutKey, 2241);
    m_oDataGrid = CreateGridExtender(this, "geData", kLayoutKey, 2242);
    m_oFooter = CreateFooterExtender(this, {"Назад", "Напред"});
    if (!m_oColumnsGrid || !m_oDataGrid || !m_oFooter) return false;
    m_oColumnsGrid->DeclareColumns({
        Column("XlsField", "Excel колона", EditorKind::None),
        Column("OwnField", "Реквизит", EditorKind::Combo),
    });
    m_oColumnsGrid->SetColumnList("OwnField", m_rsFieldList, "OwnField", {"Name"});
    // Keeps the value held before the edit, so a refused group entry can be put back in
    // AfterColUpdate.
    m_oColumnsGrid->Events().BeforeColUpdate = [this](const std::string&,
                                                      const pelta::Variant& OldValue,
                                                      bool&) { m_vOldField = OldValue; };
    m_oColumnsGrid->Events().AfterColUpdate = [this](const std::string& Column) {
        pvColumnsAfterColUpdate(Column);
    };
    // The data grid only shows the workbook rows and, after a run, their errors.
    m_oDataGrid->SetAllowEdit(false);

    // The uploads: the name shown, the path the host stored the file at kept.
    m_oImagesGrid = CreateGridExtender(this, "geImageFiles", kLayoutKey, 2243);
    m_oAttachGrid = CreateGridExtender(this, "geAttachFiles", kLayoutKey, 2244);
    if (!m_oImagesGrid || !m_oAttachGrid) return false;
    // Both upload lists have the same shape; Path holds where the host stored the file, and
    // pvUploadedBytes reads the bytes from it only when an import runs.
    for (auto* rows : {&m_rsImageFiles, &m_rsAttachFiles}) {
        *rows = pelta::makeRef<pelta::Recordset>();
        (*rows)->appendField("Name", pelta::FieldType::Text, 255);
        (*rows)->appendField("Size", pelta::FieldType::Long);
        (*rows)->appendField("Path", pelta::FieldType::Text, 4000);
        (*rows)->open();
    }
    for (auto [grid, rows] : {std::pair{m_oImagesGrid.get(), m_rsImageFiles},
                              std::pair{m_oAttachGrid.get(), m_rsAttachFiles}}) {
        grid->DeclareColumns({Column("Name", "Файл", EditorKind::None),
                              Column("Size", "Размер (байта)", EditorKind::None)});
        grid->Bind(rows);
        // Files dropped or attached on a grid arrive here as an array of stored paths.
        grid->Events().AddFromSelector = [this, grid, rows](const pelta::Variant& Paths) {
            pvTakeUploads(rows, grid, Paths);
        };
    }
    m_oFooter->Events().Click = [this](int32_t Button) { pvFooterClick(Button); };
    return true;
}

// Pages outside kWelcome..kResult are never needed, and the welcome, file, mapping and result
// pages always are. The pages from kVendor to kAttachments are needed only when pvDecidePages
// marked them for the current mapping, and are indexed in m_bNeeded by their page number.
bool frmItemsImport::PageNeeded(int32_t Page) const {
    if (Page < kWelcome || Page > kResult) return false;
    if (Page >= kVendor && Page <= kAttachments) return m_bNeeded[static_cast<size_t>(Page)];
    return true;
}

// Trims spaces and tabs from both ends of the control's text, so a blank control gives an empty
// string. For example, "  D:\img\t" gives "D:\img".
std::string frmItemsImport::pvText(const std::string& Control) {
    std::string text = C2Str(m_oForm->ControlValue(Control));
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Shows only the controls of the given page and its title. Back is enabled after the welcome page,
// Next before the result page, and Confirm only on the result page; any earlier status text is
// cleared.
void frmItemsImport::pvShowPage(int32_t Page) {
    m_lPage = Page;
    static const std::vector<std::pair<const char*, int32_t>> kControls = {
        {"lblWelcome", kWelcome},
        {"chkSkipWelcome", kWelcome},
        {"lblFile", kFile},
        {"txtFile", kFile},
        {"geColumns", kContent},
        {"geData", kContent},
        {"lblVendor", kVendor},
        {"cboVendor", kVendor},
        {"lblMedia", kMediaFolder},
        {"cboMediaFolder", kMediaFolder},
        {"lblImages", kImages},
        {"txtImagePath", kImages},
        {"cboImageFolder", kImages},
        {"lblImagesUpload", kImages},
        {"geImageFiles", kImages},
        {"lblAttach", kAttachments},
        {"txtAttachPath", kAttachments},
        {"cboAttachFolder", kAttachments},
        {"lblAttachUpload", kAttachments},
        {"geAttachFiles", kAttachments},
        {"lblSummary", kResult},
        {"chkCommit", kResult},
    };
    for (const auto& [name, page] : kControls)
        m_oForm->ShowControl(name, page == Page);
    m_oForm->SetControlValue("lblHeading", pelta::Variant(std::string(kPageGroups[Page])));
    m_oFooter->EnableButton(kButtonBack, Page > kWelcome);
    m_oFooter->EnableButton(kButtonNext, Page < kResult);
    m_oFooter->EnableButton(kFooterConfirm, Page == kResult);
    m_oFooter->SetStatusText("");
}

// keepAlive keeps the form alive while a handler ends the modal loop.
void frmItemsImport::pvFooterClick(int32_t Button) {
    pelta::Ref<frmItemsImport> keepAlive(this);
    try {
        switch (Button) {
            case kButtonBack:
                pvBack();
                break;
            case kButtonNext:
                pvNext();
                break;
            case kFooterConfirm:
                pvFinish();
                break;
            case kFooterCancel:
                // Cancel still saves the mapping and the page values for the next run; the status
                // line mentions nothing written only when some run took place.
                pvSaveSettings();
                if (m_bRan) m_oFooter->SetStatusText(kNotWritten);
                m_oForm->EndModal(false);
                break;
            default:
                break;
        }
    } catch (...) {
        ShowError("m_oFooter_Click", kObjectName, kCaption);
    }
}

void frmItemsImport::pvNext() {
    // Going forward first validates the page being left; a refused page keeps the wizard where it
    // is.
    if (!pvLeavePage()) return;
    int32_t next = m_lPage + 1;
    // Skips pages not needed, in page order, and never goes past the result page. For example,
    // with only pictures mapped, Next on the mapping page passes the vendor and media pages and
    // lands on the pictures page.
    while (next < kResult && !PageNeeded(next))
        ++next;
    if (next == kResult) {
        // The trial runs on entering the result page; a rejected row keeps
        // the wizard where it is.
        if (!pvRunImport(false)) return;
    }
    pvShowPage(next);
}

// Going back validates nothing. It skips pages not needed, stops at the welcome page, and does
// nothing when already there.
void frmItemsImport::pvBack() {
    int32_t previous = m_lPage - 1;
    while (previous > kWelcome && !PageNeeded(previous))
        --previous;
    if (previous >= kWelcome) pvShowPage(previous);
}

// Acts only on the result page. With the commit box unticked it closes without writing. Otherwise
// it runs the import again with Commit: a business error or a refused row keeps the wizard open,
// and on success the summary that this run wrote is shown before closing with true, which Init
// returns.
void frmItemsImport::pvFinish() {
    if (m_lPage != kResult) return;
    pvSaveSettings();
    if (!C2Bool(m_oForm->ControlValue("chkCommit"))) {
        m_oFooter->SetStatusText(kNotWritten);
        m_oForm->EndModal(false);
        return;
    }
    if (!pvRunImport(true)) return;
    m_bCommitted = true;
    m_oFooter->SetStatusText(kWritten);
    m_oForm->MsgBox(C2Str(m_oForm->ControlValue("lblSummary")), vbOKOnly | vbInformation, kCaption);
    m_oForm->EndModal(true);
}

bool frmItemsImport::pvLeavePage() {
    switch (m_lPage) {
        case kWelcome:
            // Stores the skip box so the next Init decides whether to open on the welcome page.
            m_oForm->SaveSetting("SkipWelcome",
                                 pelta::Variant(C2Bool(m_oForm->ControlValue("chkSkipWelcome"))));
            return true;
        case kFile:
            return pvReadFile();
        case kContent:
            return pvCheckContent();
        // A mapped VE: field requires a vendor. The message names the first such field by its
        // Descr in NomDocs, and the name stays empty when the field is not found there.
        case kVendor: {
            if (!pvText("cboVendor").empty()) return true;
            std::string field;
            auto mapped = m_rsColumns->clone();
            mapped->setFilter("OwnField LIKE 'VE:*'");
            if (!mapped->eof()) {
                auto f = m_rsFields->clone();
                if (f->find("OwnField = " +
                            pelta::criteriaLiteral(C2Str(mapped->value("OwnField")))))
                    field = C2Str(f->value("Descr"));
            }
            m_oForm->ShowMessage("cboVendor",
                                 Printf("В структурата е посочен реквизит '%1', който изисква "
                                        "задължително попълване на контрагента/вендор.",
                                        field),
                                 "Невалиден Контрагент",
                                 "Изисква се попълване на полето 'Контрагент'.");
            return false;
        }
        case kMediaFolder:
            if (!pvText("cboMediaFolder").empty()) return true;
            m_oForm->ShowMessage("cboMediaFolder", "Невалидна папка", "Невалидна папка");
            return false;
        case kImages:
        case kAttachments: {
            // The files come uploaded or from a path; the media folder is needed.
            const bool images = m_lPage == kImages;
            const char* path = images ? "txtImagePath" : "txtAttachPath";
            const char* folder = images ? "cboImageFolder" : "cboAttachFolder";
            const RecordsetRef& uploads = images ? m_rsImageFiles : m_rsAttachFiles;
            const char* missing = nullptr;
            // Either a path or at least one uploaded file is enough; the folder is checked only
            // after that, so each failure points at one control.
            if (pvText(path).empty() && uploads->recordCount() == 0)
                missing = path;
            else if (pvText(folder).empty())
                missing = folder;
            if (!missing) return true;
            m_oForm->ShowMessage(missing, "Невалидна папка", "Невалидна папка");
            return false;
        }
        default:
            return true;
    }
}

// Reads the workbook into a data recordset and a recordset of its columns; the reader's reason is
// shown when it fails. The remembered mapping is applied before the columns grid is bound, so the
// grid shows it, and the pages are decided after, so they follow that mapping.
bool frmItemsImport::pvReadFile() {
    const std::string file = pvText("txtFile");
    if (file.empty()) {
        m_oForm->ShowMessage("txtFile", "Не е попълнено име на файл.", "Невалиден файл");
        return false;
    }
    auto reader = pelta::queryRef<IWorkbookReader>(CreateFrameworkObject(kProgIdWorkbookReader));
    // When the reader object cannot be created, the page is refused without a message.
    if (!reader) return false;
    RecordsetRef data, columns;
    std::string reason;
    if (!reader->Read(file, data, columns, reason)) {
        m_oForm->ShowMessage("txtFile", reason, "Невалиден файл");
        return false;
    }
    m_rsData = data;
    m_rsColumns = columns;
    m_oForm->SaveSetting("LastFile", pelta::Variant(file));
    pvApplyRememberedMapping();
    m_oColumnsGrid->Bind(m_rsColumns);
    pvBindData();
    pvDecidePages();
    return true;
}

// ZonID stays hidden because pvRunImport only uses it to match the business layer's answers to
// rows; ZonErr is shown under kErrorColumn.
void frmItemsImport::pvBindData() {
    std::vector<ColumnDecl> columns;
    for (size_t i = 0; i < m_rsData->fieldCount(); ++i) {
        const std::string name = m_rsData->fieldDef(i).name;
        if (name == "ZonID") continue;
        columns.push_back(Bound(name, name == "ZonErr" ? kErrorColumn : name));
    }
    m_oDataGrid->DeclareColumns(columns);
    m_oDataGrid->Bind(m_rsData);
    m_oDataGrid->Refresh();
}

// A group node is refused and the field chosen before it kept; after each
// change the pages the mapping needs are decided again.
void frmItemsImport::pvColumnsAfterColUpdate(const std::string& Column) {
    pelta::Ref<frmItemsImport> keepAlive(this);
    try {
        if (Column != "OwnField") return;
        const std::string chosen = C2Str(m_oColumnsGrid->CurrentValue("OwnField"));
        // A value starting with the group prefix is a group key. The pages are decided again after
        // the old value is put back, so they match what the grid holds.
        if (chosen.rfind(kGroupPrefix, 0) == 0) {
            m_oColumnsGrid->SetCurrentValue("OwnField", m_vOldField);
            m_oForm->ShowMessage("geColumns",
                                 "Избраният реквизит е служебен и служи само за разделяне на "
                                 "номенклатурите.",
                                 "Некоректен избор");
        }
        pvDecidePages();
    } catch (...) {
        ShowError("geColumns_AfterColUpdate", kObjectName, kCaption);
    }
}

// Each string path whose file size can be read becomes a row of Name, Size and Path; non-strings,
// empty strings and unreadable files are skipped.
void frmItemsImport::pvTakeUploads(const RecordsetRef& Rows, IGridExtender* Grid,
                                   const pelta::Variant& Paths) {
    pelta::Ref<frmItemsImport> keepAlive(this);
    try {
        if (!Paths.isArray()) return;
        for (const pelta::Variant& p : Paths.array()) {
            if (!p.isString() || p.toString().empty()) continue;
            const std::filesystem::path path(p.toString());
            std::error_code ec;
            const auto size = std::filesystem::file_size(path, ec);
            if (ec) continue;
            // A file of the same name uploaded again replaces the one before.
            const std::string name = path.filename().string();
            auto rows = Rows->clone();
            // A found name leaves the clone on that row, which is then updated; otherwise a new
            // row is added on Rows itself. For example, uploading photo.jpg twice keeps one row
            // with the second file's path and size.
            if (!rows->find("Name = " + pelta::criteriaLiteral(name))) {
                Rows->addNew();
                Rows->setValue("Name", pelta::Variant(name));
                rows = Rows;
            }
            // Size is stored as a 32-bit number and capped at INT32_MAX, so a 3 GB file shows
            // 2147483647.
            rows->setValue(
                "Size", pelta::Variant(static_cast<int32_t>(std::min<uintmax_t>(size, INT32_MAX))));
            rows->setValue("Path", pelta::Variant(path.string()));
            rows->update();
        }
        Grid->Refresh();
    } catch (...) {
        ShowError("geFiles_AddFromSelector", kObjectName, kCaption);
    }
}

// Builds a new recordset of Name and Data with each listed file read whole; a file that cannot be
// opened gives a row with no bytes.
RecordsetRef frmItemsImport::pvUploadedBytes(const RecordsetRef& Rows) {
    auto out = pelta::makeRef<pelta::Recordset>();
    out->appendField("Name", pelta::FieldType::Text, 255);
    out->appendField("Data", pelta::FieldType::Binary);
    out->open();
    auto rows = Rows->clone();
    // An empty list returns the empty recordset before any move.
    if (rows->recordCount() == 0) return out;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        std::ifstream in(C2Str(rows->value("Path")), std::ios::binary);
        pelta::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        out->addNew();
        out->setValue("Name", rows->value("Name"));
        out->setValue("Data", pelta::Variant(std::move(bytes)));
        out->update();
    }
    return out;
}

// Decides from scratch: every flag is cleared, then each page is set from the current mapping.
// Vendor is needed when any column maps a VE: field, pictures when one maps AT:Images, attachments
// when one maps any other AT: field, and media when one maps a media dimension field of NomDocs.
// Before a workbook is read, none are needed.
void frmItemsImport::pvDecidePages() {
    m_bNeeded.fill(false);
    if (!m_rsColumns) return;
    auto rows = m_rsColumns->clone();
    auto any = [&](const std::string& criteria) {
        rows->setFilter(criteria);
        return rows->recordCount() > 0;
    };
    m_bNeeded[kVendor] = any("OwnField LIKE 'VE:*'");
    m_bNeeded[kImages] = any("OwnField='AT:Images'");
    m_bNeeded[kAttachments] = any("OwnField LIKE 'AT:*' AND OwnField<>'AT:Images'");
    auto media = m_rsFields->clone();
    media->setFilter("DimensionValueType = " + std::to_string(kMediaContentType));
    // The loop stops at the first media field found mapped.
    for (media->moveFirst(); !media->eof() && !m_bNeeded[kMediaFolder]; media->moveNext())
        m_bNeeded[kMediaFolder] =
            any("OwnField = " + pelta::criteriaLiteral(C2Str(media->value("OwnField"))));
}

// Refuses a mapping that uses a field twice or lacks Name, and saves the settings once it passes.
// For example, columns with SeqNo 2 and 5 both on Code are refused when row 2 finds the later row
// 5.
bool frmItemsImport::pvCheckContent() {
    // An edit still open in the grid must pass the grid's own checks before the mapping is read.
    if (m_oColumnsGrid->EditState() && !m_oColumnsGrid->ValidateRows()) return false;
    auto rows = m_rsColumns->clone();
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        const std::string own = C2Str(rows->value("OwnField"));
        if (own.empty()) continue;
        auto later = m_rsColumns->clone();
        later->setFilter("OwnField=" + pelta::criteriaLiteral(own) + " AND SeqNo>" +
                         std::to_string(C2Lng(rows->value("SeqNo"))));
        if (later->recordCount() > 0) {
            m_oForm->ShowMessage("geColumns",
                                 "Невалидна структура. В редовете не може да има два и повече "
                                 "записа с еднакви реквизити.",
                                 "Дублиране на реквизити");
            return false;
        }
    }
    rows->setFilter("OwnField='Name'");
    if (rows->recordCount() == 0) {
        m_oForm->ShowMessage("geColumns",
                             "В структурата задължително трябва да присъства реквизит 'Име'.",
                             "Липсва реквизит 'Име'");
        return false;
    }
    pvSaveSettings();
    return true;
}

// Sends the mapping, the data and the page values to ImportNomItems; the trial and the commit send
// the same request and differ only in Commit. m_bRan is set before the call, so a run that fails
// still counts for the cancel status.
bool frmItemsImport::pvRunImport(bool Commit) {
    m_oFooter->SetStatusText(kProgress);
    m_bRan = true;
    const int errField = m_rsData->fieldIndex("ZonErr");
    std::map<std::string, pelta::Variant> rowOf;
    for (m_rsData->moveFirst(); !m_rsData->eof(); m_rsData->moveNext()) {
        // Clears the errors of every row, so a second run shows only its own. It also maps each
        // ZonID to its bookmark to place the answers.
        m_rsData->setValue(static_cast<size_t>(errField), pelta::Variant::null());
        rowOf[C2Str(m_rsData->value("ZonID"))] = m_rsData->bookmark();
    }
    m_rsData->update();
    auto request = CreatePropertyBag(m_oForm.get());
    request->writeProperty("Columns", pelta::Variant(pelta::ObjectRef(m_rsColumns)));
    request->writeProperty("Database", pelta::Variant(pelta::ObjectRef(m_rsData)));
    request->writeProperty("Contragents", m_oForm->ControlValue("cboVendor"));
    request->writeProperty("Folders", m_oForm->ControlValue("cboMediaFolder"));
    request->writeProperty("ImagePath", pelta::Variant(pvText("txtImagePath")));
    request->writeProperty("ImageFolder", m_oForm->ControlValue("cboImageFolder"));
    request->writeProperty("AttachPath", pelta::Variant(pvText("txtAttachPath")));
    request->writeProperty("AttachFolder", m_oForm->ControlValue("cboAttachFolder"));
    // Uploads are sent only when the mapping takes them.
    if (PageNeeded(kImages))
        request->writeProperty("ImageFiles",
                               pelta::Variant(pelta::ObjectRef(pvUploadedBytes(m_rsImageFiles))));
    if (PageNeeded(kAttachments))
        request->writeProperty("AttachFiles",
                               pelta::Variant(pelta::ObjectRef(pvUploadedBytes(m_rsAttachFiles))));
    request->writeProperty("Commit", pelta::Variant(Commit));
    auto response = CallBll(m_oForm.get(), m_oConnection.get(), "ImportNomItems", request.get());
    m_oFooter->SetStatusText("");
    // A business error is shown and leaves the wizard on the page it was on.
    if (!response || ShowBllError(m_oForm.get(), response.get()) != 0) return false;

    bool rejected = false;
    if (auto items = RecordsetProperty(response.get(), "Items"); items && items->recordCount()) {
        for (items->moveFirst(); !items->eof(); items->moveNext()) {
            const std::string err = C2Str(items->value("Err"));
            auto at = rowOf.find(C2Str(items->value("ID")));
            // Answers with no error, or with an ID not among the rows, are passed over.
            if (err.empty() || at == rowOf.end()) continue;
            m_rsData->setBookmark(at->second);
            const std::string before = C2Str(m_rsData->value(static_cast<size_t>(errField)));
            // Several errors for one row are joined: "A" and then "B" for the same ZonID give "A;
            // B".
            m_rsData->setValue(static_cast<size_t>(errField),
                               pelta::Variant(before.empty() ? err : before + "; " + err));
            m_rsData->update();
            rejected = true;
        }
    }
    m_oDataGrid->Refresh();
    if (rejected) {
        m_oForm->SetControlValue("lblHeading", pelta::Variant("Грешка при импорт"));
        m_oForm->MsgBox(
            "В колона 'Грешки при импорт' са описани причините за отхвърляне на "
            "съответния запис.",
            vbOKOnly | vbExclamation, "Неуспешен импорт на данните");
        // Goes back to the mapping page, where the data grid shows the reasons next to the rows.
        if (m_lPage != kContent) pvShowPage(kContent);
        // Set again because pvShowPage puts the page title back into lblHeading.
        m_oForm->SetControlValue("lblHeading", pelta::Variant("Грешка при импорт"));
        return false;
    }
    // The counters come in RetVal; without them no summary is written, but the run still counts as
    // passed.
    auto counters =
        pelta::queryRef<pelta::PropertyBag>(response->readProperty("RetVal").toObject());
    if (counters) pvShowSummary(*counters, Commit);
    return true;
}

// Writes the result page's text: a heading chosen by Commit, then one line per counter that is not
// zero, with a single item worded as one product. For example, ItemsNum 3 and BarcodesNum 5 give
// the lines "3 продукта" and "5 ред(а) в списък баркодовете". A trial run ends with the request to
// tick the commit box.
void frmItemsImport::pvShowSummary(pelta::PropertyBag& Counters, bool Commit) {
    auto count = [&](const char* name) { return C2Lng(Counters.readProperty(name)); };
    std::string text = Commit ? "Успешно са импортирани:" : "Готовност за запис на данни за:";
    const int32_t items = count("ItemsNum");
    if (items == 1)
        text += "\r\n    Един продукт";
    else if (items != 0)
        text += "\r\n    " + std::to_string(items) + " продукта";
    const std::pair<const char*, const char*> lines[] = {
        {"MeasuresNum", " ред(а) в списък фасетите"},
        {"BarcodesNum", " ред(а) в списък баркодовете"},
        {"DimValuesNum", " ред(а) в дименсии"},
        {"PriceListsNum", " ред(а) в ценови листи"},
        {"VendorCodesNum", " ред(а) в списък вендор кодовете"},
        {"MediaFilesNum", " ред(а) в медия съдържание за дименсии"},
        {"AttachmentsNum", " ред(а) в списък прикачени файлове"},
    };
    for (const auto& [name, line] : lines)
        if (const int32_t n = count(name); n != 0) text += "\r\n    " + std::to_string(n) + line;
    if (!Commit)
        text +=
            "\r\n\r\nМоля потвърдете записа на импортирани данни с отметката по-долу.\r\n\r\n"
            "Записът на данни не може да бъде отменен след приключване на помощника.";
    m_oForm->SetControlValue("lblSummary", pelta::Variant(text));
}

// The settings bag: the mapping as "{heading=field;...}" with the
// separators U+001F and U+001E, and the values of the pages after it.
void frmItemsImport::pvSaveSettings() {
    // Without a form there is nothing to save to.
    if (!m_oForm) return;
    std::string contents = "{";
    if (m_rsColumns) {
        auto rows = m_rsColumns->clone();
        bool first = true;
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            const std::string own = C2Str(rows->value("OwnField"));
            // Only mapped columns are kept. For example, Код on Code and Име on Name give "{Код
            // U+001F Code U+001E Име U+001F Name}", written without the spaces.
            if (own.empty()) continue;
            if (!first) contents += '\x1e';
            contents += C2Str(rows->value("XlsField")) + '\x1f' + own;
            first = false;
        }
    }
    contents += "}";
    auto bag = CreatePropertyBag(m_oForm.get());
    bag->writeProperty("Contents", pelta::Variant(contents));
    bag->writeProperty("Contragents", pelta::Variant(pvText("cboVendor")));
    bag->writeProperty("Folders", pelta::Variant(pvText("cboMediaFolder")));
    bag->writeProperty("ImagePath", pelta::Variant(pvText("txtImagePath")));
    bag->writeProperty("ImageFolder", pelta::Variant(pvText("cboImageFolder")));
    bag->writeProperty("AttachPath", pelta::Variant(pvText("txtAttachPath")));
    bag->writeProperty("AttachFolder", pelta::Variant(pvText("cboAttachFolder")));
    // Stored as the bag's contents, which pvApplyRememberedMapping reads back as bytes.
    m_oForm->SaveSetting("Settings", pelta::Variant(bag->contents()));
}

// Puts the saved page values only into controls still blank. It then sets each saved heading's
// field on the column with the same heading, but only when the field is still offered in the field
// list. Headings not in this workbook and pairs without U+001F are skipped.
void frmItemsImport::pvApplyRememberedMapping() {
    const pelta::Variant saved = m_oForm->GetSetting("Settings", pelta::Variant());
    if (!saved.isBytes() || saved.bytes().empty()) return;
    PropertyBagRef bag;
    try {
        bag = pelta::PropertyBag::fromContents(saved.bytes());
    } catch (const pelta::Error&) {
        return;  // settings of another version: nothing remembered
    }
    auto text = [&](const char* name) {
        return bag->hasProperty(name) ? C2Str(bag->readProperty(name)) : std::string();
    };
    const std::pair<const char*, const char*> controls[] = {
        {"Contragents", "cboVendor"},    {"Folders", "cboMediaFolder"},
        {"ImagePath", "txtImagePath"},   {"ImageFolder", "cboImageFolder"},
        {"AttachPath", "txtAttachPath"}, {"AttachFolder", "cboAttachFolder"}};
    for (const auto& [name, control] : controls)
        if (pvText(control).empty()) m_oForm->SetControlValue(control, pelta::Variant(text(name)));
    std::string contents = text("Contents");
    // Fewer than two characters cannot hold the braces, so no mapping was saved.
    if (contents.size() < 2) return;
    contents = contents.substr(1, contents.size() - 2);
    size_t start = 0;
    while (start < contents.size()) {
        size_t end = contents.find('\x1e', start);
        if (end == std::string::npos) end = contents.size();
        const std::string pair = contents.substr(start, end - start);
        const size_t sep = pair.find('\x1f');
        if (sep != std::string::npos) {
            auto rows = m_rsColumns->clone();
            if (rows->find("XlsField = " + pelta::criteriaLiteral(pair.substr(0, sep))) &&
                m_rsFieldList->clone()->find("OwnField = " +
                                             pelta::criteriaLiteral(pair.substr(sep + 1)))) {
                rows->setValue("OwnField", pelta::Variant(pair.substr(sep + 1)));
                rows->update();
            }
        }
        // Steps past the U+001E separator; after the last pair this ends the loop.
        start = end + 1;
    }
}

void frmItemsImport::QueryTerminate(bool& Cancel) {
    (void)Cancel;  // nothing is written before the commit
}

// Every extender's events are cleared first, so no handler that captures this form runs while the
// extenders, the form and the recordsets are released.
void frmItemsImport::Terminate() {
    pelta::Ref<frmItemsImport> keepAlive(this);
    try {
        if (m_oFooter) m_oFooter->Events() = {};
        if (m_oColumnsGrid) m_oColumnsGrid->Events() = {};
        if (m_oDataGrid) m_oDataGrid->Events() = {};
        if (m_oImagesGrid) m_oImagesGrid->Events() = {};
        if (m_oAttachGrid) m_oAttachGrid->Events() = {};
        m_oImagesGrid.reset();
        m_oAttachGrid.reset();
        m_oFooter.reset();
        m_oColumnsGrid.reset();
        m_oDataGrid.reset();
        m_oForm.reset();
        m_rsData.reset();
        m_rsColumns.reset();
        Unload();
    } catch (...) {
        PrintError("IZonTerminate_Terminate", kObjectName);
    }
}

}  // namespace PeltaNom15
