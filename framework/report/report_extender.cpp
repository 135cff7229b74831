/*
 * Runs a report screen and exports its layout to PDF. run raises the screen's events in a fixed
 * order and then binds the grid; a cancel from Filter or Fetch stops it early. ExportPdf walks the
 * layout twice with a Pager: a pass without a canvas only counts pages, so that the drawing pass
 * can print the total in page numbers. While a section is being formatted, printing_ and
 * printingRow_ point to the Pager's copy of the section and to its row. As a result, Control,
 * Section and FieldValue called from a SectionFormat handler see and change that one print rather
 * than the layout.
 */
#include "framework/report/report_extender.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/attrib_grid.h"
#include "framework/grid_extender.h"
#include "framework/report/pdf_canvas.h"
#include "platform/automation/error.h"
#include "platform/data/recordset.h"

namespace pelta::fw {

using namespace PeltaNom15;
using report::ControlKind;
using report::SectionKind;

namespace {

// A4 page size in millimetres; the pager swaps the two for landscape.
constexpr double kA4Short = 210;
constexpr double kA4Long = 297;

// "%1", "%2" replaced by the values given.
std::string fill(std::string text, const std::vector<std::string>& values) {
    // Marks are replaced from the highest number down, so "%1" cannot eat the start of "%10". The
    // search resumes after the inserted value, so a value that contains the mark is not replaced
    // again. E.g. "Page %1 of %2" with {"3", "7"} gives "Page 3 of 7".
    for (size_t i = values.size(); i-- > 0;) {
        std::string mark = "%" + std::to_string(i + 1);
        for (size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + values[i].size()))
            text.replace(at, mark.size(), values[i]);
    }
    return text;
}

std::string valueText(const pelta::Variant& value, const std::string& format) {
    if (value.isNull() || value.isEmpty()) return {};
    // Numbers use the format only when one is given. Dates fall back to day.month.year, and a
    // value that cannot be converted to text prints as empty.
    if (value.isNumber() && !format.empty()) return formatNumber(value, format);
    if (value.type() == VarType::Date)
        return formatDate(value.toDate(), format.empty() ? "dd.mm.yyyy" : format);
    try {
        return value.toString();
    } catch (const pelta::Error&) {
        return {};
    }
}

// Looks up the style by name; an unknown name falls back to the first style, or to a default Style
// when the layout has none.
const report::Style& styleOf(const report::Layout& layout, const std::string& name) {
    static const report::Style plain;
    for (const auto& s : layout.Styles)
        if (s.Name == name) return s;
    return layout.Styles.empty() ? plain : layout.Styles.front();
}

std::vector<size_t> sectionsOf(const report::Layout& layout, SectionKind kind) {
    std::vector<size_t> found;
    for (size_t i = 0; i < layout.Sections.size(); ++i)
        if (layout.Sections[i].Kind == kind) found.push_back(i);
    return found;
}

}  // namespace

// Lays the sections out on pages, top to bottom; draws them when it has a
// canvas, else only counts the pages. Each print of a section is a copy of
// the layout's section that SectionFormat may change.
struct ReportExtender::Pager {
    ReportExtender& host;
    PdfCanvas* canvas;
    // It is 0 on the counting pass, which draws nothing.
    int32_t pageCount;  // known on the drawing pass
    std::string date;
    int32_t page = 0;
    double width = kA4Short, height = kA4Long, y = 0, bodyTop = 0, bodyBottom = 0;
    // Labels: the column the next detail takes, and whether the first page's
    // used positions were passed.
    int32_t column = 0;
    // The height of the current row of labels, added to y by closeRow when that row ends.
    double cellHeight = 0;
    bool skipped = false;
    std::vector<size_t> pageHeaders, pageFooters;

    Pager(ReportExtender& h, PdfCanvas* c, int32_t count, std::string d)
        : host(h), canvas(c), pageCount(count), date(std::move(d)) {
        if (host.layout_.Landscape) std::swap(width, height);
        pageHeaders = sectionsOf(host.layout_, SectionKind::PageHeader);
        pageFooters = sectionsOf(host.layout_, SectionKind::PageFooter);
    }

    report::Section format(size_t index, pelta::Recordset* row) {
        report::Section copy = host.layout_.Sections[index];
        // The pointers live only for the handler call and are cleared on both normal exit and
        // exception, so Control and Section never point at a copy that is gone.
        host.printing_ = &copy;
        host.printingRow_ = row;
        try {
            raise(host.events_.SectionFormat, copy.Name);
        } catch (...) {
            host.printing_ = nullptr;
            host.printingRow_ = nullptr;
            throw;
        }
        host.printing_ = nullptr;
        host.printingRow_ = nullptr;
        return copy;
    }

    double footerHeight() const {
        double h = 0;
        for (size_t i : pageFooters)
            if (host.layout_.Sections[i].Visible) h += host.layout_.Sections[i].Height;
        return h;
    }

    void startPage(bool withHeader) {
        // A page is emitted only after the first one, and never on the counting pass, which has no
        // canvas.
        if (page > 0 && canvas) canvas->nextPage();
        ++page;
        y = host.layout_.Margin;
        // E.g. A4 portrait with a 10 mm margin and 15 mm of footers leaves the body ending at 297
        // - 10 - 15 = 272 mm.
        bodyBottom = height - host.layout_.Margin - footerHeight();
        if (withHeader) pageHeader();
        bodyTop = y;
    }

    void pageHeader() {
        for (size_t i : pageHeaders)
            place(format(i, nullptr), nullptr);
        bodyTop = y;
    }

    void endPage() {
        // Footers are stacked from the top of the reserved band down, in layout order.
        double at = height - host.layout_.Margin - footerHeight();
        for (size_t i : pageFooters) {
            report::Section s = format(i, nullptr);
            if (!s.Visible) continue;
            draw(s, at, nullptr);
            at += s.Height;
        }
    }

    // One print of a section, on a new page when it does not fit the rest of
    // this one (a page always takes at least one section).
    void print(size_t index, pelta::Recordset* row) {
        report::Section s = format(index, row);
        if (!s.Visible) return;
        if (s.Kind == SectionKind::Detail && host.sheet_.Columns > 1) {
            printCell(s, row);
            return;
        }
        // A full-width section starts below any row of labels that is only partly filled.
        closeRow();
        // The y > bodyTop test means a section taller than the whole body still prints at the top
        // of a page instead of forcing page after page.
        if (y + s.Height > bodyBottom && y > bodyTop) {
            endPage();
            startPage(true);
        }
        place(s, row);
    }

    bool isBarcode(const std::string& name) const {
        const auto& b = host.sheet_.Barcodes;
        return std::find(b.begin(), b.end(), name) != b.end();
    }

    // A detail among the columns: left to right, then the next row of them.
    void printCell(const report::Section& s, pelta::Recordset* row) {
        const int32_t columns = host.sheet_.Columns;
        cellHeight = s.Height;
        if (!skipped) {
            skipped = true;
            // Skip passes label positions already used on the sheet; e.g. skip 5 with 3 columns
            // moves one full row down and starts at column 2.
            const int32_t skip = std::max(0, host.sheet_.Skip);
            y += (skip / columns) * s.Height;
            column = skip % columns;
        }
        // A page break is considered only when a new row of labels starts.
        if (column == 0 && y + s.Height > bodyBottom && y > bodyTop) {
            endPage();
            startPage(true);
        }
        // Each column is shifted right by ColumnWidth from the left margin.
        draw(s, y, row, column * host.sheet_.ColumnWidth);
        if (++column == columns) closeRow();
    }

    // Ends a row of labels begun.
    void closeRow() {
        if (column == 0) return;
        y += cellHeight;
        column = 0;
    }

    void place(const report::Section& s, pelta::Recordset* row) {
        if (!s.Visible) return;
        draw(s, y, row);
        y += s.Height;
    }

    void draw(const report::Section& s, double top, pelta::Recordset* row, double offset = 0) {
        if (!canvas) return;
        const double left = host.layout_.Margin + offset;
        for (const auto& c : s.Controls) {
            if (!c.Visible) continue;
            const report::Style& style = styleOf(host.layout_, c.StyleName);
            double x = left + c.Left, cy = top + c.Top;
            switch (c.Kind) {
                case ControlKind::Label:
                    canvas->text(x, cy, c.Width, c.Height, c.Text, style);
                    break;
                case ControlKind::Field:
                    if (row && row->fieldIndex(c.Field) >= 0)
                        canvas->text(x, cy, c.Width, c.Height,
                                     valueText(row->value(c.Field), c.Format), style);
                    break;
                case ControlKind::PageNumber:
                    canvas->text(x, cy, c.Width, c.Height,
                                 fill(c.Text, {std::to_string(page), std::to_string(pageCount)}),
                                 style);
                    break;
                case ControlKind::Date:
                    canvas->text(x, cy, c.Width, c.Height, fill(c.Text, {date}), style);
                    break;
                case ControlKind::Picture:
                    if (isBarcode(c.Name)) {
                        std::string code = c.Text;
                        if (!c.Field.empty() && row && row->fieldIndex(c.Field) >= 0)
                            code = valueText(row->value(c.Field), {});
                        if (!code.empty())
                            canvas->barcode(x, cy, c.Width, c.Height, code, c.Format);
                    } else {
                        canvas->picture(x, cy, c.Width, c.Height, c.Picture, c.Dpi);
                    }
                    break;
                case ControlKind::Line:
                    canvas->line(x, cy, c.Width);
                    break;
            }
            if (style.Border && c.Kind != ControlKind::Line)
                canvas->frame(x, cy, c.Width, c.Height);
        }
    }

    // The whole report: report header, page header, for each row the group
    // footers and headers whose value changed and the detail, the footers of
    // the last groups, the report footer, the last page footer.
    int32_t walk() {
        const auto& layout = host.layout_;
        std::vector<size_t> headers = sectionsOf(layout, SectionKind::GroupHeader);
        // Footers are matched to headers by GroupField; SIZE_MAX means a group has no footer, and
        // if several footers share a field the last one wins.
        std::vector<size_t> footers(headers.size(), SIZE_MAX);
        for (size_t g = 0; g < headers.size(); ++g)
            for (size_t f : sectionsOf(layout, SectionKind::GroupFooter))
                if (layout.Sections[f].GroupField == layout.Sections[headers[g]].GroupField)
                    footers[g] = f;
        std::vector<size_t> details = sectionsOf(layout, SectionKind::Detail);

        pelta::Ref<pelta::Recordset> rows, previous;
        if (host.rows_) {
            // In the order the rows are sorted in, as the grid shows them.
            rows = host.rows_->clone();
            if (!host.rows_->sort().empty()) rows->setSort(host.rows_->sort());
            // A second cursor kept on the last printed row, so group footers print the values of
            // the group they close.
            previous = host.rows_->clone();
            if (rows->recordCount() > 0) rows->moveFirst();
        }

        // The report header's fields print the first row's values.
        startPage(false);
        for (size_t i : sectionsOf(layout, SectionKind::ReportHeader))
            print(i, rows && !rows->eof() ? rows.get() : nullptr);
        pageHeader();

        std::vector<std::string> values(headers.size());
        bool first = true;
        // Closes groups from the innermost outward, down to and including `from`.
        auto closeGroups = [&](size_t from) {
            for (size_t g = headers.size(); g-- > from;)
                if (footers[g] != SIZE_MAX) print(footers[g], previous.get());
        };
        if (rows) {
            for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
                size_t changed = headers.size();
                for (size_t g = 0; g < headers.size(); ++g) {
                    const std::string& field = layout.Sections[headers[g]].GroupField;
                    std::string v = rows->fieldIndex(field) >= 0 ? valueText(rows->value(field), {})
                                                                 : std::string();
                    // changed is the outermost group whose value differs, and every group inside
                    // it reopens too. E.g. with groups Country and City, going from (BG, Sofia) to
                    // (BG, Varna) gives changed 1, and going to (RO, Sofia) gives changed 0, which
                    // prints the City then Country footers and the Country then City headers.
                    if ((first || v != values[g]) && changed == headers.size()) changed = g;
                    values[g] = std::move(v);
                }
                if (!first) closeGroups(changed);
                for (size_t g = changed; g < headers.size(); ++g)
                    print(headers[g], rows.get());
                for (size_t d : details)
                    print(d, rows.get());
                // Marks this row as the one whose values the next group footers will print.
                previous->setBookmark(rows->bookmark());
                first = false;
            }
        }
        // After the last row every group is closed; with no rows no group footer prints at all.
        if (!first) closeGroups(0);
        // Ends a row of labels that is only partly filled before the report footer.
        closeRow();
        for (size_t i : sectionsOf(layout, SectionKind::ReportFooter))
            print(i, nullptr);
        // The last page gets its footer here, since endPage otherwise runs only on a page break.
        endPage();
        return page;
    }
};

ReportExtender::ReportExtender() = default;
ReportExtender::~ReportExtender() = default;

void ReportExtender::Init(pelta::Object* Owner, const std::string& Caption,
                          const std::string& LibName, const std::string& ObjectName) {
    setOwner(Owner);
    caption_ = Caption;
    libName_ = LibName;
    objectName_ = ObjectName;
}

void ReportExtender::SetLayout(const report::Layout& Layout) {
    layout_ = Layout;
}

void ReportExtender::SetDataSource(RecordsetRef Rows) {
    rows_ = std::move(Rows);
}

report::Control* ReportExtender::Control(const std::string& Name) {
    // During section formatting, lookups go to the copy being printed, so changes affect only that
    // print.
    if (printing_) return printing_->Find(Name);
    return layout_.Find(Name);
}

report::Section* ReportExtender::Section(const std::string& Name) {
    // During formatting only the section being printed can be found, and only by its own name.
    if (printing_) return printing_->Name == Name ? printing_ : nullptr;
    return layout_.FindSection(Name);
}

pelta::Variant ReportExtender::FieldValue(const std::string& Field) {
    // Outside formatting, with the row past its end, or with an unknown field, the result is an
    // empty variant.
    if (!printingRow_ || printingRow_->eof() || printingRow_->fieldIndex(Field) < 0) return {};
    return printingRow_->value(Field);
}

pelta::Ref<IGridExtender> ReportExtender::Grid() {
    // Created on first use and reused after that.
    if (!grid_) {
        grid_ = pelta::makeRef<GridExtender>();
        grid_->Init(owner(), "grdReport", 0, objectName_);
    }
    return grid_;
}

void ReportExtender::bindGrid() {
    auto grid = Grid();
    std::vector<ColumnDecl> columns;
    for (const auto& s : layout_.Sections) {
        if (s.Kind != SectionKind::Detail) continue;
        for (const auto& c : s.Controls)
            if (c.Kind == ControlKind::Field && c.Visible && !c.Caption.empty()) {
                ColumnDecl column;
                column.Key = column.Field = c.Field;
                column.Caption = c.Caption;
                column.Format = c.Format;
                columns.push_back(column);
            }
    }
    grid->DeclareColumns(columns);
    // Handlers can adjust the declared columns before the rows are bound.
    raise(events_.BeforeBindGrid);
    if (rows_) grid->Bind(rows_);
}

int32_t ReportExtender::ExportPdf(const std::string& Path) {
    // A print date that was set overrides the current date on both passes.
    std::string date = formatDate(printDate_ ? *printDate_ : pelta::now(), "dd.mm.yyyy");
    Pager counting(*this, nullptr, 0, date);
    int32_t pages = counting.walk();
    // The page size comes from the counting pager, which has already swapped width and height for
    // landscape.
    PdfCanvas canvas(Path, counting.width, counting.height);
    Pager drawing(*this, &canvas, pages, date);
    drawing.walk();
    // Raises when the file could not be written, so the page count is returned only for a file
    // that was written.
    canvas.finish();
    return pages;
}

bool ReportExtender::run() {
    bool cancel = false;
    raise(events_.Filter, cancel);
    if (cancel) return false;
    raise(events_.Fetch, 1, cancel);
    if (cancel) return false;
    raise(events_.ReportStart);
    raise(events_.FillControls);
    bindGrid();
    return true;
}

void ReportExtender::formatSection(const std::string& section) {
    raise(events_.SectionFormat, section);
}

bool ReportExtender::execute(int32_t commandID) {
    bool handled = false;
    // A handler sets handled to claim the command; otherwise false is returned.
    raise(events_.BeforeExecute, commandID, handled);
    return handled;
}

void ReportExtender::negotiateMenu() {
    raise(events_.MenuNegotiateEx);
}

}  // namespace pelta::fw
