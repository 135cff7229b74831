// The report host: a layout filled with rows, written as PDF and read back.

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/framework.h"
#include "framework/grid_extender.h"
#include "framework/report/report_extender.h"
#include "framework/services.h"
#include "platform/automation/error.h"
#include "platform/data/recordset.h"
#include "tests/pdf_text.h"

namespace {

using namespace PeltaNom15;
using report::ControlKind;
using report::SectionKind;
namespace fs = std::filesystem;

// Sets only the name, text, horizontal position, width and style. Every other member keeps
// report::Control's defaults unless the caller changes it, as field and the page and date controls
// do.
report::Control label(std::string name, std::string text, double left, double width,
                      std::string style = {}) {
    report::Control c;
    c.Name = std::move(name);
    c.Text = std::move(text);
    c.Left = left;
    c.Width = width;
    c.StyleName = std::move(style);
    return c;
}

report::Control field(std::string name, std::string fieldName, double left, double width,
                      std::string caption = {}, std::string format = {}) {
    // A field starts from a label with empty text. At print time it shows its row's value, and a
    // later test shows that text set on a field is not printed.
    report::Control c = label(std::move(name), {}, left, width);
    c.Kind = ControlKind::Field;
    c.Field = std::move(fieldName);
    c.Caption = std::move(caption);
    // format is a number pattern. For example, "#,##0.00" prints 1234.5 as "1,234.50" and 0.8 as
    // "0.80" in the first test.
    c.Format = std::move(format);
    return c;
}

// groupField names the recordset column whose change starts a new group. priceLayout sets it, to
// Grp, only on the group header and footer.
report::Section section(std::string name, SectionKind kind, double height,
                        std::vector<report::Control> controls, std::string groupField = {}) {
    report::Section s;
    s.Name = std::move(name);
    s.Kind = kind;
    s.Height = height;
    s.Controls = std::move(controls);
    s.GroupField = std::move(groupField);
    return s;
}

// Report header 20 mm, page header 10, group header and footer 10 each on
// "Grp", detail 10, page footer 10 with the page and date, report footer 10.
report::Layout priceLayout() {
    report::Layout l;
    l.Name = "arTest";
    // lblHeading refers to the Heading style by name. The remaining values fill report's style
    // members in their declared order.
    l.Styles = {{"Normal", 9}, {"Heading", 14, true, false, report::Align::Center}};
    // %1 and %2 take the page number and the page count. Page 2 of 3 prints "Стр. 2 от 3", as the
    // paging test checks.
    report::Control page = label("txtPage", "Стр. %1 от %2", 0, 40);
    page.Kind = ControlKind::PageNumber;
    // %1 takes the print date fixed in SetUp, which prints as "Дата: 09.03.2026".
    report::Control date = label("txtDate", "Дата: %1", 140, 50);
    date.Kind = ControlKind::Date;
    // Where a section prints depends on its kind. The page header and footer repeat on every page,
    // and each group header and footer prints once per group around that group's detail rows.
    l.Sections = {
        section("ReportHeader", SectionKind::ReportHeader, 20,
                {label("lblHeading", "ЦЕНОВА ЛИСТА", 0, 190, "Heading")}),
        section("PageHeader", SectionKind::PageHeader, 10,
                {label("lblName", "Продукт/Материал", 0, 100), label("lblPrice", "Цена", 120, 40)}),
        section("GroupHeader1", SectionKind::GroupHeader, 10,
                {field("txtGroup", "GrpName", 0, 100)}, "Grp"),
        section("Detail", SectionKind::Detail, 10,
                {field("txtName", "Name", 0, 100, "Име"),
                 field("txtPrice", "Price", 120, 40, "Цена", "#,##0.00")}),
        section("GroupFooter1", SectionKind::GroupFooter, 10,
                {label("lblEnd", "Край на група", 0, 60), field("txtLast", "Name", 70, 60)}, "Grp"),
        section("PageFooter", SectionKind::PageFooter, 10, {page, date}),
        section("ReportFooter", SectionKind::ReportFooter, 10, {label("lblFooter", "Общо", 0, 60)}),
    };
    return l;
}

// Builds an opened recordset with the four columns the layout binds. A negative price is written
// as null, so a row given -1 prints no price.
pelta::Ref<pelta::Recordset> rows(
    const std::vector<std::tuple<int, const char*, const char*, double>>& data) {
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField("Grp", pelta::FieldType::Long);
    rs->appendField("GrpName", pelta::FieldType::Text);
    rs->appendField("Name", pelta::FieldType::Text);
    rs->appendField("Price", pelta::FieldType::Double);
    rs->open();
    for (const auto& [g, gname, name, price] : data) {
        rs->addNew();
        rs->setValue("Grp", g);
        rs->setValue("GrpName", gname);
        rs->setValue("Name", name);
        // A test uses the -1 price for "Хляб", which is why "Хляб" is followed by no price in the
        // expected order.
        if (price >= 0)
            rs->setValue("Price", price);
        else
            rs->setValue("Price", pelta::Variant::null());
        rs->update();
    }
    // Runs once, after every row has been added and updated.
    rs->updateBatch();
    return rs;
}

class ReportHost : public ::testing::Test {
protected:
    // The framework is registered before the extender is made. The print date is fixed so the date
    // footer reads the same on any day.
    void SetUp() override {
        pelta::fw::registerFramework();
        report = pelta::makeRef<pelta::fw::ReportExtender>();
        report->Init(nullptr, "Ценова листа", "PeltaNom15", "cRepTest");
        report->setPrintDate(pelta::makeDate(2026, 3, 9));
        // Each test gets its own directory, named after the test. TearDown removes it through an
        // error_code so a failed removal does not throw.
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string pdf(const std::string& name) const { return (dir / name).string(); }

    pelta::Ref<pelta::fw::ReportExtender> report;
    // Computed when the fixture is constructed, which is when the running test's info is
    // available.
    fs::path dir = fs::temp_directory_path() /
                   ("pelta_report_" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
};

TEST_F(ReportHost, PrintsTheSectionsInTheirOrderWithGroupsFormatsAndTheFooter) {
    report->SetLayout(priceLayout());
    report->SetDataSource(rows(
        {{1, "Напитки", "Вода", 0.8}, {1, "Напитки", "Сок", 1234.5}, {2, "Храни", "Хляб", -1}}));
    ASSERT_EQ(report->ExportPdf(pdf("a.pdf")), 1);
    EXPECT_EQ(pdftest::pages(pdf("a.pdf")), 1);
    std::string t = pdftest::text(pdf("a.pdf"));
    // Every part once, in the order of printing.
    std::vector<std::string> order = {
        "ЦЕНОВА ЛИСТА", "Продукт/Материал", "Напитки", "Вода", "0.80",          "Сок",
        "1,234.50",     "Край на група",    "Храни",   "Хляб", "Край на група", "Общо",
        "Стр. 1 от 1",  "Дата: 09.03.2026"};
    // at moves past the end of each piece found, so every search starts after the previous piece
    // and the whole list must appear in this order.
    size_t at = 0;
    for (const auto& piece : order) {
        size_t found = t.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << " after " << at << " in\n" << t;
        at = found + piece.size();
    }
    // Appears twice because there are two groups, one footer each.
    EXPECT_EQ(pdftest::count(t, "Край на група"), 2);
    // A group footer prints the last row of its group.
    EXPECT_NE(t.find("Край на група Сок"), std::string::npos) << t;
    // The group header prints once per group, not once per row.
    EXPECT_EQ(pdftest::count(t, "Напитки"), 1);
}

TEST_F(ReportHost, RowsThatDoNotFitGoOnTheNextPageUnderTheRepeatedPageHeader) {
    // Without groups: page 1 holds the report header (20) and page header (10)
    // from 10 mm, rows from 40 mm to the footer at 277 mm: 23 rows; every later
    // page rows from 20 mm: 25. Fifty rows: 23 + 25 + 2, three pages.
    report::Layout layout = priceLayout();
    // Removes the group sections so that only detail rows fill the pages, which the arithmetic
    // above assumes.
    std::erase_if(layout.Sections, [](const report::Section& s) {
        return s.Kind == SectionKind::GroupHeader || s.Kind == SectionKind::GroupFooter;
    });
    report->SetLayout(layout);
    std::vector<std::tuple<int, const char*, const char*, double>> data;
    std::vector<std::string> names;
    // The names are all built before any c_str is taken, because the tuples hold raw pointers. A
    // push_back after a pointer was taken could move the strings and invalidate those pointers.
    for (int i = 1; i <= 50; ++i)
        names.push_back("Ред " + std::to_string(i) + ".");
    for (const auto& n : names)
        data.emplace_back(1, "Г", n.c_str(), 1.0);
    report->SetDataSource(rows(data));
    ASSERT_EQ(report->ExportPdf(pdf("b.pdf")), 3);
    EXPECT_EQ(pdftest::pages(pdf("b.pdf")), 3);
    std::string p1 = pdftest::text(pdf("b.pdf"), 1), p2 = pdftest::text(pdf("b.pdf"), 2),
                p3 = pdftest::text(pdf("b.pdf"), 3);
    // Rows 23 and 24, and further down rows 48 and 49, are the two page breaks worked out above.
    EXPECT_NE(p1.find("Ред 23."), std::string::npos);
    EXPECT_EQ(p1.find("Ред 24."), std::string::npos);
    EXPECT_NE(p2.find("Ред 24."), std::string::npos);
    EXPECT_NE(p2.find("Ред 48."), std::string::npos);
    EXPECT_EQ(p2.find("Ред 49."), std::string::npos);
    EXPECT_NE(p3.find("Ред 50."), std::string::npos);
    EXPECT_EQ(pdftest::count(p1, "ЦЕНОВА ЛИСТА"), 1);
    // The report header prints on page 1 only, while the page header repeats on every page.
    EXPECT_EQ(pdftest::count(p2, "ЦЕНОВА ЛИСТА"), 0);
    EXPECT_EQ(pdftest::count(p2, "Продукт/Материал"), 1);
    EXPECT_NE(p2.find("Стр. 2 от 3"), std::string::npos);
    EXPECT_NE(p3.find("Стр. 3 от 3"), std::string::npos);
    // The report footer follows the last row, on the last page.
    EXPECT_NE(p3.find("Общо"), std::string::npos);
}

TEST_F(ReportHost, SectionFormatChangesOnePrintOnlyAndMayLeaveARowOut) {
    report->SetLayout(priceLayout());
    report->SetDataSource(
        rows({{1, "Напитки", "Вода", 0.8}, {1, "Напитки", "Скрит", 5}, {1, "Напитки", "Сок", 2}}));
    std::vector<std::string> formatted;
    // The handler is called with a section's name before each print of that section. Changes made
    // here apply to that one print only.
    report->Events().SectionFormat = [&](const std::string& name) {
        formatted.push_back(name);
        if (name != "Detail") return;
        // Inside the handler, FieldValue reads the row about to be printed.
        std::string n = report->FieldValue("Name").toString();
        if (n == "Скрит") report->Section("Detail")->Visible = false;
        if (n == "Вода")
            report->Control("txtPrice")->Text = "x", report->Control("txtName")->Visible = false;
    };
    report->ExportPdf(pdf("c.pdf"));
    std::string t = pdftest::text(pdf("c.pdf"));
    EXPECT_EQ(t.find("Скрит"), std::string::npos);
    EXPECT_EQ(t.find("Вода"), std::string::npos);
    // txtPrice's text was set to "x", but a field prints its value, so "0.80" still appears.
    EXPECT_NE(t.find("0.80"), std::string::npos);  // a field prints its value, not its text
    EXPECT_NE(t.find("Сок"), std::string::npos);
    // The layout itself was not changed.
    EXPECT_TRUE(report->Control("txtName")->Visible);
    EXPECT_TRUE(report->Section("Detail")->Visible);
    // Outside SectionFormat there is no row.
    EXPECT_TRUE(report->FieldValue("Name").isEmpty());
    // Both passes (counting and drawing) format each print: 3 details each.
    EXPECT_EQ(std::count(formatted.begin(), formatted.end(), "Detail"), 6);
}

TEST_F(ReportHost, AReportWithoutRowsPrintsItsHeadersAndFootersOnOnePage) {
    report->SetLayout(priceLayout());
    // An empty but opened recordset with the four columns.
    report->SetDataSource(rows({}));
    ASSERT_EQ(report->ExportPdf(pdf("d.pdf")), 1);
    std::string t = pdftest::text(pdf("d.pdf"));
    EXPECT_NE(t.find("ЦЕНОВА ЛИСТА"), std::string::npos);
    EXPECT_NE(t.find("Общо"), std::string::npos);
    // With no rows there are no groups, so no group footer prints.
    EXPECT_EQ(t.find("Край на група"), std::string::npos);
}

TEST_F(ReportHost, RunRaisesTheEventsAndBindsTheRowsToTheGridUnderTheDetailCaptions) {
    std::vector<std::string> order;
    report->Events().Filter = [&](bool&) { order.push_back("Filter"); };
    report->Events().Fetch = [&](int32_t, bool&) { order.push_back("Fetch"); };
    report->Events().ReportStart = [&] { order.push_back("ReportStart"); };
    // The layout and the data are set inside FillControls. The steps that run after it, such as
    // binding the grid, use what this handler set.
    report->Events().FillControls = [&] {
        order.push_back("FillControls");
        report->SetLayout(priceLayout());
        report->SetDataSource(rows({{1, "Напитки", "Вода", 0.8}, {2, "Храни", "Хляб", 1}}));
    };
    report->Events().BeforeBindGrid = [&] {
        order.push_back("BeforeBindGrid");
        // The grid's columns come from the Detail section's fields: txtName with caption "Име",
        // and txtPrice bound to Price. The group header's field is not among them.
        auto columns = report->Grid()->Columns();
        ASSERT_EQ(columns.size(), 2u);
        EXPECT_EQ(columns[0].Caption, "Име");
        EXPECT_EQ(columns[1].Field, "Price");
        ColumnDecl group;
        group.Key = group.Field = "GrpName";
        group.Caption = "Група";
        columns.push_back(group);
        // Replaces the declared columns with three, which the check after run confirms.
        report->Grid()->DeclareColumns(columns);
    };
    ASSERT_TRUE(report->run());
    EXPECT_EQ(order, (std::vector<std::string>{"Filter", "Fetch", "ReportStart", "FillControls",
                                               "BeforeBindGrid"}));
    auto grid = report->Grid();
    EXPECT_EQ(grid->Columns().size(), 3u);
    ASSERT_TRUE(grid->Rows());
    EXPECT_EQ(grid->Rows()->recordCount(), 2);
    // After binding, the grid's current row is the first row, "Вода".
    EXPECT_EQ(grid->CurrentValue("Name").toString(), "Вода");

    // Setting cancel in Filter stops run, which then returns false.
    report->Events().Filter = [](bool& cancel) { cancel = true; };
    EXPECT_FALSE(report->run());
}

TEST_F(ReportHost, AFileThatCannotBeWrittenIsAnError) {
    report->SetLayout(priceLayout());
    try {
        // The missing directory is not created, so the write fails and is raised as pelta::Error
        // rather than returned as a page count.
        report->ExportPdf((dir / "missing" / "x.pdf").string());
        FAIL() << "written";
    } catch (const pelta::Error& e) {
        EXPECT_EQ(e.number(), 75);
    }
}

TEST_F(ReportHost, APictureThatCannotBeReadLeavesItsPlaceEmpty) {
    report::Layout layout = priceLayout();
    report::Control logo = label("imgLogo", {}, 0, 30);
    logo.Kind = ControlKind::Picture;
    logo.Picture = (dir / "no-such-logo.png").string();
    // Sections[0] is the report header, because priceLayout lists it first.
    layout.Sections[0].Controls.push_back(logo);
    report->SetLayout(layout);
    // The unreadable picture neither throws nor drops the page, and the rest of the header still
    // prints.
    EXPECT_EQ(report->ExportPdf(pdf("e.pdf")), 1);
    EXPECT_NE(pdftest::text(pdf("e.pdf")).find("ЦЕНОВА ЛИСТА"), std::string::npos);
}

}  // namespace
