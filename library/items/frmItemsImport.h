// The items import wizard: a modal form of eight pages that reads a
// workbook, lets the person map its columns onto the item's fields, asks for
// what the mapping needs (a vendor, media folders, file paths), runs a trial
// import that marks the rejected rows and, on the person's word, the import
// itself. The service does the work ("ImportNomItems").
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "library/contracts/Bll.h"
#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/contracts/Public.h"
#include "library/frame/Forms.h"

namespace PeltaNom15 {

class frmItemsImport final : public LibForm, public IZonModalForm, public IZonTerminate {
public:
    frmItemsImport();
    ~frmItemsImport() override;

    static constexpr const char* kCaption = "Импорт";

    enum Page : int32_t {
        kWelcome = 1,
        kFile,
        kContent,
        kVendor,
        kMediaFolder,
        kImages,
        kAttachments,
        kResult,
    };
    // The footer's own buttons.
    static constexpr int32_t kButtonBack = 0;
    static constexpr int32_t kButtonNext = 1;

    // IZonModalForm: reads the fields offered and shows the wizard; True when
    // the import was written.
    bool Init(IClientSite* Site, pelta::Object* Owner, const pelta::Variant& Param) override;
    // IZonTerminate
    void QueryTerminate(bool& Cancel) override;
    void Terminate() override;

    // What hosts and tests drive and read.
    IFormExtender* FormExtender() const noexcept { return m_oForm.get(); }
    int32_t CurrentPage() const noexcept { return m_lPage; }
    RecordsetRef DataRows() const noexcept { return m_rsData; }
    RecordsetRef ColumnRows() const noexcept { return m_rsColumns; }
    // The pictures and the files the person uploaded ("Name", "Path").
    RecordsetRef UploadedImages() const noexcept { return m_rsImageFiles; }
    RecordsetRef UploadedFiles() const noexcept { return m_rsAttachFiles; }
    // Whether the mapping needs a page (4 to 7).
    bool PageNeeded(int32_t Page) const;

private:
    bool pvInit();
    void pvShowPage(int32_t Page);
    void pvNext();
    void pvBack();
    void pvFinish();
    bool pvLeavePage();
    bool pvReadFile();
    bool pvCheckContent();
    void pvDecidePages();
    void pvBindData();
    // Runs the import: the trial (false) or the commit; True when no row
    // was rejected and the service answered.
    bool pvRunImport(bool Commit);
    void pvShowSummary(pelta::PropertyBag& Counters, bool Commit);
    void pvSaveSettings();
    void pvApplyRememberedMapping();
    std::string pvText(const std::string& Control);
    void pvFooterClick(int32_t Button);
    void pvColumnsAfterColUpdate(const std::string& Column);
    // Keeps the files the host hands a grid of uploads (their paths).
    void pvTakeUploads(const RecordsetRef& Rows, IGridExtender* Grid, const pelta::Variant& Paths);
    // The uploaded files as the service takes them: "Name" and "Data".
    RecordsetRef pvUploadedBytes(const RecordsetRef& Rows);

    pelta::Ref<IClientSite> m_oSite;
    pelta::Ref<IBllConnection> m_oConnection;
    pelta::Ref<IFormExtender> m_oForm;
    pelta::Ref<IGridExtender> m_oColumnsGrid;
    pelta::Ref<IGridExtender> m_oDataGrid;
    pelta::Ref<IGridExtender> m_oImagesGrid;
    pelta::Ref<IGridExtender> m_oAttachGrid;
    pelta::Ref<IFooterExtender> m_oFooter;
    RecordsetRef m_rsFields;   // "NomDocs"
    RecordsetRef m_rsFolders;  // "Folders"
    RecordsetRef m_rsFieldList;
    RecordsetRef m_rsData;
    RecordsetRef m_rsColumns;
    RecordsetRef m_rsImageFiles;
    RecordsetRef m_rsAttachFiles;
    pelta::Variant m_vOldField;  // the field of the column being changed, before the change
    int32_t m_lPage = kWelcome;
    std::array<bool, 9> m_bNeeded{};
    bool m_bCommitted = false;
    bool m_bRan = false;  // an import (a trial) ran: its outcome is told at the end
    int32_t m_lInstanceID = 0;
};

}  // namespace PeltaNom15
