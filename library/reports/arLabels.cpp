/*
 * Builds the shelf label layout as data for the report host. LabelsLayout chooses the small or the
 * large label from RepView, sets the sheet's column width and the styles, and passes the label's
 * size to detail. detail stacks the boxes from the top, using a running y in millimetres. The
 * style names given to box must be among the styles LabelsLayout declares, and Sheet.Barcodes
 * names the picture box that detail adds.
 */
#include "library/reports/arLabels.h"

#include <algorithm>
#include <string>
#include <utility>

namespace PeltaNom15 {

using report::Align;
using report::ControlKind;
using report::SectionKind;

namespace {

// Fills one control from a position and size in millimetres. The style name is taken as given and
// is not checked against the layout's styles.
report::Control box(std::string name, ControlKind kind, std::string field, double left, double top,
                    double width, double height, const char* style) {
    report::Control c;
    c.Name = std::move(name);
    c.Kind = kind;
    c.Field = std::move(field);
    c.Left = left;
    c.Top = top;
    c.Width = width;
    c.Height = height;
    c.StyleName = style;
    return c;
}

// The label's boxes, placed on a label of `w` by `h` millimetres; `large`
// gives the name and the price more room. fldPrice, fldMeasure, fldStars,
// fldCode and fldPeriod are labels: the report writes them per label.
report::Section detail(double w, double h, bool large) {
    report::Section s;
    s.Name = "Detail";
    s.Kind = SectionKind::Detail;
    s.Height = h;
    // The boxes span the label less a 1.5 mm pad on each side. For example, the default small
    // label of 48 mm gives inner = 45.
    const double pad = 1.5, inner = w - 2 * pad;
    const double nameH = large ? 10 : 7, priceH = large ? 8 : 5.5;
    double y = pad;
    s.Controls.push_back(
        box("fldName", ControlKind::Field, "ItemName", pad, y, inner, nameH, "Name"));
    y += nameH;
    s.Controls.push_back(
        box("fldPrice", ControlKind::Label, "Price", pad, y, inner * 0.65, priceH, "Price"));
    s.Controls.push_back(box("fldStars", ControlKind::Label, "Priority", pad + inner * 0.65, y,
                             inner * 0.35, priceH, "Right"));
    y += priceH;
    s.Controls.push_back(
        box("fldMeasure", ControlKind::Label, "Measure", pad, y, inner * 0.6, 3.5, "Small"));
    s.Controls.push_back(box("fldPeriod", ControlKind::Label, {}, pad + inner * 0.6, y, inner * 0.4,
                             3.5, "SmallRight"));
    y += 3.5;
    s.Controls.push_back(
        box("fldCode", ControlKind::Label, "ItemCode", pad, y, inner * 0.5, 3.5, "Small"));
    s.Controls.push_back(box("fldSupplCode", ControlKind::Field, "SupplCode", pad + inner * 0.5, y,
                             inner * 0.5, 3.5, "SmallRight"));
    // The supplier's code is bound but hidden, so it takes the right half of the code row without
    // printing.
    s.Controls.back().Visible = false;
    y += 3.5;
    if (large) {
        s.Controls.push_back(
            box("fldShelf", ControlKind::Field, "ShelfName", pad, y, inner * 0.5, 3.5, "Small"));
        s.Controls.push_back(box("fldMinQuo", ControlKind::Field, "MinOrderQuo", pad + inner * 0.5,
                                 y, inner * 0.5, 3.5, "SmallRight"));
        // The minimum order quantity shows thousands separators and up to three decimals.
        s.Controls.back().Format = "#,##0.###";
        y += 3.5;
    }
    // The barcode gets the height left after the rows above, the bottom pad and the 3 mm line of
    // digits under it, and never less than 4 mm. Small default: y = 1.5+7+5.5+3.5+3.5 = 21, so
    // 30-21-1.5-3 = 4.5. Large default: y = 30, so 42-30-1.5-3 = 7.5.
    const double barH = std::max(4.0, h - y - pad - 3);
    s.Controls.push_back(
        box("imgBarCode", ControlKind::Picture, "BarCode", pad, y, inner * 0.7, barH, "Small"));
    s.Controls.push_back(
        box("fldBarCode", ControlKind::Field, "BarCode", pad, y + barH, inner * 0.7, 3, "Small"));
    s.Controls.push_back(
        box("fldBarCodeType", ControlKind::Field, "BarCodeType", pad, y, 0, 0, "Small"));
    // The barcode type rides with the row in a zero-sized hidden box and takes no room on the
    // label.
    s.Controls.back().Visible = false;
    // Every label framed, as the sheet is cut.
    s.Controls.push_back(box("shpFrame", ControlKind::Label, {}, 0, 0, w, h, "Frame"));
    return s;
}

}  // namespace

LabelsSheet LabelsLayout(int32_t RepView, double Width, double Height) {
    // Only view 2 is large. Any other value, 0 and negatives included, gives the small label.
    const bool large = RepView == 2;
    LabelsSheet out;
    report::Layout& l = out.Layout;
    l.Name = large ? "arLabelsLarge" : "arLabelsSmall";
    l.Title = "Етикети";
    l.Margin = 5;
    // A width of 0 or less falls back to 66 mm (large) or 48 mm (small). This column width is also
    // the label width that detail lays out.
    out.Sheet.ColumnWidth = Width > 0 ? Width : large ? 66 : 48;
    out.Sheet.Barcodes = {"imgBarCode"};
    l.Styles = {report::Style("Small", 6),
                report::Style("Name", large ? 9 : 7, true),
                report::Style("Price", large ? 14 : 10, true),
                report::Style("Right", 9, true, false, Align::Right),
                report::Style("SmallRight", 6, false, false, Align::Right),
                report::Style("Frame", 6, false, false, Align::Left, true)};
    // A height of 0 or less falls back in the same way, to 42 mm or 30 mm.
    l.Sections.push_back(detail(out.Sheet.ColumnWidth,
                                Height > 0 ? Height
                                : large    ? 42
                                           : 30,
                                large));
    return out;
}

}  // namespace PeltaNom15
