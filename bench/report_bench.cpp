// The report host writing a price list of 10,000 products in three price
// columns to PDF: a plain layout of six columns, and the printed price
// lists' own client price list (view 1: code, name, currency, measures and
// the three prices under their bands); the reference is the same cells
// formatted as text only.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "framework/attrib_grid.h"
#include "framework/framework.h"
#include "framework/report/report_extender.h"
#include "library/reports/arPriceListPrint.h"
#include "platform/data/recordset.h"

namespace {

using namespace PeltaNom15;
// Times exporting 10,000 generated price rows to a PDF file through the report host, once with a
// six-column layout built here and once with the library's client price-list layout. A third loop
// only formats the same cells as text, as a reference. Each benchmark builds its rows and host
// before the timing loop, so only ExportPdf or the formatting is timed. Each reports its speed in
// rows per second.
constexpr int kRows = 10000;

// Rows fall into 100 groups of 100: DimValue_ID is i / 100, so rows 0 to 99 are group 0. Prices
// are multiples of i: row 10 has 12.5, 11 and 9.5.
pelta::Ref<pelta::Recordset> priceRows() {
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField("DimValue_ID", pelta::FieldType::Long);
    rs->appendField("DimValueName", pelta::FieldType::Text);
    rs->appendField("ItemCode", pelta::FieldType::Text);
    rs->appendField("ItmName", pelta::FieldType::Text);
    rs->appendField("MeasureCode", pelta::FieldType::Text);
    rs->appendField("CurrencyCode", pelta::FieldType::Text);
    for (const char* p : {"Price1", "Price2", "Price3"})
        rs->appendField(p, pelta::FieldType::Double);
    rs->open();
    for (int i = 0; i < kRows; ++i) {
        rs->addNew();
        rs->setValue("DimValue_ID", pelta::Variant(i / 100));
        rs->setValue("DimValueName", pelta::Variant("Група " + std::to_string(i / 100)));
        rs->setValue("ItemCode", pelta::Variant(std::to_string(1000000 + i)));
        rs->setValue("ItmName", pelta::Variant("Продукт номер " + std::to_string(i)));
        rs->setValue("MeasureCode", pelta::Variant("бр"));
        rs->setValue("CurrencyCode", pelta::Variant("BGN"));
        rs->setValue("Price1", pelta::Variant(1.25 * i));
        rs->setValue("Price2", pelta::Variant(1.1 * i));
        rs->setValue("Price3", pelta::Variant(0.95 * i));
        rs->update();
    }
    rs->updateBatch();
    return rs;
}

// Builds a field control named txt plus the field name (for example txtPrice1), placed at left
// with the given width and format.
report::Control field(const char* field, double left, double width, const char* format = "") {
    report::Control c;
    c.Name = std::string("txt") + field;
    c.Kind = report::ControlKind::Field;
    c.Field = field;
    c.Left = left;
    c.Width = width;
    c.Format = format;
    return c;
}

// Builds a page-header caption, a group header on DimValue_ID that shows the group name, six
// detail fields and a page-number footer, in that section order.
report::Layout priceLayout() {
    report::Layout l;
    l.Styles = {{"Normal", 8}};
    report::Section page;
    page.Kind = report::SectionKind::PageHeader;
    page.Name = "PageHeader";
    report::Control caption;
    caption.Text = "Продукт/Материал";
    caption.Width = 80;
    page.Controls = {caption};
    report::Section group;
    group.Kind = report::SectionKind::GroupHeader;
    group.Name = "GroupHeader1";
    group.GroupField = "DimValue_ID";
    group.Controls = {field("DimValueName", 0, 100)};
    report::Section detail;
    detail.Name = "Detail";
    // The columns abut: 0+22=22, 22+70=92, 92+14=106, then 25 each, ending at 181.
    detail.Controls = {field("ItemCode", 0, 22),
                       field("ItmName", 22, 70),
                       field("MeasureCode", 92, 14),
                       field("Price1", 106, 25, "#,##0.00"),
                       field("Price2", 131, 25, "#,##0.00"),
                       field("Price3", 156, 25, "#,##0.00")};
    report::Section footer;
    footer.Kind = report::SectionKind::PageFooter;
    footer.Name = "PageFooter";
    report::Control pageNo;
    pageNo.Kind = report::ControlKind::PageNumber;
    pageNo.Text = "Стр. %1 от %2";
    pageNo.Width = 40;
    footer.Controls = {pageNo};
    l.Sections = {page, group, detail, footer};
    return l;
}

void BM_PriceListToPdf(benchmark::State& state) {
    // The framework is registered before any host is made.
    pelta::fw::registerFramework();
    auto rows = priceRows();
    auto host = pelta::makeRef<pelta::fw::ReportExtender>();
    host->Init(nullptr, "Ценова листа", "PeltaNom15", "cRepBench");
    host->SetLayout(priceLayout());
    host->SetDataSource(rows);
    const std::string file =
        (std::filesystem::temp_directory_path() / "pelta_report_bench.pdf").string();
    // The same file is rewritten on each iteration and removed once afterwards.
    for (auto _ : state)
        benchmark::DoNotOptimize(host->ExportPdf(file));
    std::filesystem::remove(file);
    // kIsRate divides the total number of rows by the elapsed time, giving rows per second.
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PriceListToPdf)->Unit(benchmark::kMillisecond);

void BM_ClientPriceListLayoutToPdf(benchmark::State& state) {
    pelta::fw::registerFramework();
    auto rows = priceRows();
    auto host = pelta::makeRef<pelta::fw::ReportExtender>();
    host->Init(nullptr, "Печат на ценови листи", "PeltaNom15", "cRepPriceListPrint");
    report::Layout layout = PriceListPrintLayout(kViewClientPL);
    // No product has a secondary measure: its columns are not printed.
    for (const char* name :
         {"lblSecMeasureBand", "lblSecMeasure", "txtSecMeasure", "lblRatio", "txtRatio"})
        layout.Find(name)->Visible = false;
    host->SetLayout(layout);
    host->SetDataSource(rows);
    const std::string file =
        (std::filesystem::temp_directory_path() / "pelta_report_bench_view1.pdf").string();
    int32_t pages = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(pages = host->ExportPdf(file));
    std::filesystem::remove(file);
    state.counters["pages"] = pages;
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClientPriceListLayoutToPdf)->Unit(benchmark::kMillisecond);

// The reference: the same cells only formatted as text.
void BM_ReferenceCellsFormatted(benchmark::State& state) {
    auto rows = priceRows();
    for (auto _ : state) {
        size_t length = 0;
        // Walks every row, reading the same three text fields and three prices that the detail
        // section prints.
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            for (const char* f : {"ItemCode", "ItmName", "MeasureCode"})
                length += rows->value(f).toString().size();
            for (const char* f : {"Price1", "Price2", "Price3"})
                length += pelta::fw::formatNumber(rows->value(f), "#,##0.00").size();
        }
        // The summed length keeps the formatting work in use.
        benchmark::DoNotOptimize(length);
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceCellsFormatted)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
