// The report host: a report class answers its events, declares a layout (data:
// sections, bound controls, captions, pictures, styles) and hands it rows; the
// host shows the rows in an on-screen grid and writes the filled layout as an
// A4 PDF (report_extender.cpp pages it, pdf_canvas.cpp draws it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/extender_base.h"
#include "library/contracts/Extenders.h"
#include "library/contracts/ReportSheet.h"
#include "platform/automation/variant.h"

namespace pelta::fw {

class GridExtender;

class ReportExtender : public PeltaNom15::IReportExtender,
                       public PeltaNom15::IReportSheetExtender,
                       public ExtenderBase {
public:
    ReportExtender();
    ~ReportExtender() override;

    PeltaNom15::ReportEvents& Events() override { return events_; }
    void Init(pelta::Object* Owner, const std::string& Caption, const std::string& LibName,
              const std::string& ObjectName) override;

    void SetLayout(const PeltaNom15::report::Layout& Layout) override;
    void SetDataSource(PeltaNom15::RecordsetRef Rows) override;
    PeltaNom15::RecordsetRef DataSource() override { return rows_; }
    PeltaNom15::report::Control* Control(const std::string& Name) override;
    PeltaNom15::report::Section* Section(const std::string& Name) override;
    pelta::Variant FieldValue(const std::string& Field) override;
    pelta::Ref<PeltaNom15::IGridExtender> Grid() override;
    int32_t ExportPdf(const std::string& Path) override;
    bool Run() override { return run(); }
    bool Execute(int32_t CommandID) override { return execute(CommandID); }
    void SetSheet(const PeltaNom15::ReportSheet& Sheet) override { sheet_ = Sheet; }

    const std::string& caption() const noexcept { return caption_; }
    const std::string& objectName() const noexcept { return objectName_; }
    const PeltaNom15::report::Layout& layout() const noexcept { return layout_; }
    const PeltaNom15::ReportSheet& sheet() const noexcept { return sheet_; }
    // Filter (may refuse), Fetch step 1 (may cancel), ReportStart,
    // FillControls, then BeforeBindGrid and the rows bound to the grid.
    // False when refused or cancelled.
    bool run();
    void formatSection(const std::string& section);
    bool execute(int32_t commandID);  // True when handled
    void negotiateMenu();
    // The date the page footers print; today unless set.
    void setPrintDate(pelta::Date date) { printDate_ = date; }

private:
    struct Pager;
    void bindGrid();

    PeltaNom15::ReportEvents events_;
    std::string caption_;
    std::string libName_;
    std::string objectName_;
    PeltaNom15::report::Layout layout_;
    PeltaNom15::ReportSheet sheet_;
    PeltaNom15::RecordsetRef rows_;
    pelta::Ref<GridExtender> grid_;
    std::optional<pelta::Date> printDate_;
    // While a section is formatted: its print and the row it prints.
    PeltaNom15::report::Section* printing_ = nullptr;
    pelta::Recordset* printingRow_ = nullptr;
};

}  // namespace pelta::fw
