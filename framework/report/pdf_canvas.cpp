/*
 * Draws report output into a PDF file through Cairo and Pango, with the Cairo context scaled so
 * every coordinate passed in is in millimetres. Impl owns the surface, the context, one reused
 * Pango layout and two caches: font descriptions by style and decoded PNG surfaces by file. The
 * destructor releases all of them. Each drawing call reconfigures the shared layout or context for
 * its own use, nextPage emits the current page, and finish emits the last page and flushes the
 * file, raising an error when the write failed.
 */
#include "framework/report/pdf_canvas.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <map>

#include "platform/automation/error.h"
#include "platform/graphics/barcode.h"

namespace pelta::fw {

using PeltaNom15::report::Align;
using PeltaNom15::report::Style;

namespace {

// 72 points per inch over 25.4 mm per inch is about 2.835 points per millimetre; e.g. an A4 width
// of 210 mm becomes about 595.3 points.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr int32_t kPathFileAccessError = 75;

}  // namespace

struct PdfCanvas::Impl {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    // A single layout is reused by every text call, which resets its font, size, alignment and
    // text each time.
    PangoLayout* layout = nullptr;
    // One font description per style, made on first use.
    std::map<std::string, PangoFontDescription*> fonts;
    // Pictures by file; a null surface stands for a file that cannot be read.
    std::map<std::string, cairo_surface_t*> pictures;
    std::string path;

    // Frees the fonts and pictures first, then the layout before the context and the context
    // before the surface, because each was created from the next.
    ~Impl() {
        for (auto& [name, font] : fonts)
            pango_font_description_free(font);
        for (auto& [file, picture] : pictures)
            if (picture) cairo_surface_destroy(picture);
        if (layout) g_object_unref(layout);
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }

    PangoFontDescription* font(const Style& style) {
        // The key is the size text followed by "b" for bold and "i" for italic, so each
        // combination of size, weight and slant gets its own cached description.
        std::string key =
            std::to_string(style.Size) + (style.Bold ? "b" : "") + (style.Italic ? "i" : "");
        auto found = fonts.find(key);
        if (found != fonts.end()) return found->second;
        PangoFontDescription* f = pango_font_description_new();
        pango_font_description_set_family(f, "DejaVu Sans");
        // The drawing is in millimetres, so the size is too.
        pango_font_description_set_absolute_size(f, style.Size / kPointsPerMm * PANGO_SCALE);
        pango_font_description_set_weight(f, style.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(f, style.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        fonts.emplace(key, f);
        return f;
    }

    [[noreturn]] void fail(const char* what) const {
        // The message ends with the file path so the error names the file that failed.
        pelta::raise(kPathFileAccessError, std::string(what) + ": " + path, "PdfCanvas");
    }
};

PdfCanvas::PdfCanvas(const std::string& path, double widthMm, double heightMm)
    : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    impl_->surface =
        cairo_pdf_surface_create(path.c_str(), widthMm * kPointsPerMm, heightMm * kPointsPerMm);
    // Cairo returns a surface in an error state rather than null when the file cannot be created,
    // so the status is what shows the failure.
    if (cairo_surface_status(impl_->surface) != CAIRO_STATUS_SUCCESS)
        impl_->fail("Cannot write the PDF file");
    impl_->cr = cairo_create(impl_->surface);
    // Every later coordinate, line width and size on this context is in millimetres.
    cairo_scale(impl_->cr, kPointsPerMm, kPointsPerMm);
    // Glyph advances are not rounded to whole units: a unit here is a
    // millimetre, and rounded advances would tear words apart.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(impl_->cr, options);
    // The context keeps its own copy of the options, so they can be freed here.
    cairo_font_options_destroy(options);
    impl_->layout = pango_cairo_create_layout(impl_->cr);
    // Nor are glyph positions rounded to whole units (millimetres here).
    pango_context_set_round_glyph_positions(pango_layout_get_context(impl_->layout), FALSE);
    // Tells the layout that its context changed, so the unrounded positions take effect.
    pango_layout_context_changed(impl_->layout);
    // Lines break at words and fall back to breaking inside a word that is wider than the box.
    pango_layout_set_wrap(impl_->layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_ellipsize(impl_->layout, PANGO_ELLIPSIZE_END);
}

PdfCanvas::~PdfCanvas() = default;

void PdfCanvas::text(double x, double y, double w, double h, const std::string& text,
                     const Style& style) {
    // Empty text or a box without area draws nothing.
    if (text.empty() || w <= 0 || h <= 0) return;
    PangoLayout* layout = impl_->layout;
    pango_layout_set_font_description(layout, impl_->font(style));
    pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
    // A positive height makes Pango cut the text after the lines that fit and end it with the
    // ellipsis set in the constructor.
    pango_layout_set_height(layout, static_cast<int>(h * PANGO_SCALE));
    pango_layout_set_alignment(layout, style.Alignment == Align::Right    ? PANGO_ALIGN_RIGHT
                                       : style.Alignment == Align::Center ? PANGO_ALIGN_CENTER
                                                                          : PANGO_ALIGN_LEFT);
    // Text that is not UTF-8 would be refused by Pango; it is shown mended.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    } else {
        // Invalid byte sequences are replaced with the Unicode replacement character, so the text
        // is still shown instead of being rejected.
        gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        pango_layout_set_text(layout, valid, -1);
        g_free(valid);
    }
    // The layout is drawn with its top-left corner at the current point.
    cairo_move_to(impl_->cr, x, y);
    pango_cairo_show_layout(impl_->cr, layout);
}

void PdfCanvas::frame(double x, double y, double w, double h) {
    // Frames are 0.2 mm wide and use the current source colour.
    cairo_set_line_width(impl_->cr, 0.2);
    cairo_rectangle(impl_->cr, x, y, w, h);
    cairo_stroke(impl_->cr);
}

void PdfCanvas::line(double x, double y, double w) {
    // A horizontal rule 0.3 mm wide from x to x + w.
    cairo_set_line_width(impl_->cr, 0.3);
    cairo_move_to(impl_->cr, x, y);
    cairo_line_to(impl_->cr, x + w, y);
    cairo_stroke(impl_->cr);
}

void PdfCanvas::picture(double x, double y, double w, double h, const std::string& file,
                        double dpi) {
    if (file.empty()) return;
    auto found = impl_->pictures.find(file);
    if (found == impl_->pictures.end()) {
        // Loaded at most once per file; an unreadable file is cached as null, so it is neither
        // retried nor drawn.
        cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            image = nullptr;
        }
        found = impl_->pictures.emplace(file, image).first;
    }
    cairo_surface_t* image = found->second;
    if (!image) return;
    double pw = cairo_image_surface_get_width(image);
    double ph = cairo_image_surface_get_height(image);
    if (pw <= 0 || ph <= 0) return;
    // With a dpi each pixel is 25.4/dpi mm; e.g. 300 dpi makes a 600 px image 50.8 mm wide.
    // Without one the image fits the box and keeps its proportions: a 100x100 px image in a 50x20
    // box gets scale 0.2 and ends up 20x20 mm.
    double scale = dpi > 0 ? 25.4 / dpi : std::min(w / pw, h / ph);
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    // Clips to the box, so an image drawn at its resolution never spills outside it.
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    // Restores the context, which removes the clip, translation and scale for later drawing.
    cairo_restore(cr);
}

void PdfCanvas::barcode(double x, double y, double w, double h, const std::string& code,
                        const std::string& symbology) {
    namespace gr = pelta::graphics;
    static const std::map<std::string, gr::Symbology> kSymbologies = {
        {"EAN-13", gr::Symbology::Ean13},    {"EAN-8", gr::Symbology::Ean8},
        {"UPC-A", gr::Symbology::UpcA},      {"UPC-E", gr::Symbology::UpcE},
        {"EAN-128", gr::Symbology::Gs1_128}, {"Code 128", gr::Symbology::Code128}};
    if (code.empty() || w <= 0 || h <= 0) return;
    auto found = kSymbologies.find(symbology);
    gr::BarcodeOptions options;
    // An unknown symbology name falls back to Code 128.
    options.symbology = found == kSymbologies.end() ? gr::Symbology::Code128 : found->second;
    const gr::Barcode bars = gr::drawBarcode(code, options);
    if (!bars.ok() || bars.drawing.width <= 0 || bars.drawing.height <= 0) return;
    // The bars are scaled independently in x and y to fill the box exactly.
    const double sx = w / bars.drawing.width, sy = h / bars.drawing.height;
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const gr::Rect& r : bars.drawing.rects)
        cairo_rectangle(cr, x + r.x * sx, y + r.y * sy, r.width * sx, r.height * sy);
    // All bars are filled black in one operation; the save and restore keep the source colour from
    // affecting later drawing.
    cairo_fill(cr);
    cairo_restore(cr);
    for (const gr::TextRun& t : bars.drawing.texts) {
        // The digits' size is scaled by the smaller factor and turned back into points, since
        // font() divides the Style size by kPointsPerMm.
        Style style("", t.size * std::min(sx, sy) * kPointsPerMm);
        style.Alignment = t.align == gr::TextAlign::Left    ? Align::Left
                          : t.align == gr::TextAlign::Right ? Align::Right
                                                            : Align::Center;
        const double at = x + t.x * sx;
        // The text box is w wide and placed so its alignment anchor falls on the run's x: a
        // right-aligned box ends at it, a centred box is centred on it.
        const double left = style.Alignment == Align::Left    ? at
                            : style.Alignment == Align::Right ? at - w
                                                              : at - w / 2;
        // The top of the text is its baseline minus the scaled size, and the box is 1.5 times that
        // size high so descenders are not cut off.
        const double top = y + t.baseline * sy - t.size * std::min(sx, sy);
        text(left, top, w, t.size * std::min(sx, sy) * 1.5, t.text, style);
    }
}

void PdfCanvas::nextPage() {
    // Emits the page; whatever is drawn next goes onto a new page.
    cairo_show_page(impl_->cr);
}

void PdfCanvas::finish() {
    // Emits the last page, then writes the file; a write error only shows up in the surface status
    // after finishing.
    cairo_show_page(impl_->cr);
    cairo_surface_finish(impl_->surface);
    if (cairo_surface_status(impl_->surface) != CAIRO_STATUS_SUCCESS)
        impl_->fail("Cannot write the PDF file");
}

}  // namespace pelta::fw
