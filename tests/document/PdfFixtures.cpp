/*
 * Builds PDF and EPS files in memory for tests, in three ways. qpdf assembles a one-page document
 * from a content stream and whatever resources a ResourceBuilder adds through stream and
 * addResource. rawPdf writes objects as text with a hand-built cross-reference table, which
 * deepPageTree and sharedPageTree use for page trees qpdf would not write as given. cairo draws
 * into a PDF or EPS surface whose output is appended to a QByteArray through a write callback.
 * Each function returns a finished file and keeps no state between calls.
 */
#include "PdfFixtures.h"

#include <cstdio>

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>

namespace scrivane::pdftest {

namespace {

// Cairo's write callback. The closure is the QByteArray given when the surface was created, and
// each chunk cairo emits is appended in order. Returning success every time means writing never
// aborts the surface.
cairo_status_t appendTo(void *closure, const unsigned char *data, unsigned int length)
{
    static_cast<QByteArray *>(closure)->append(reinterpret_cast<const char *>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

// The same path serves EPS and PDF. The bytes are complete only once the surface is finished, so
// data is returned after finish and destroy.
QByteArray cairoDocument(double width, double height, bool eps, const std::function<void(cairo_t *)> &draw)
{
    QByteArray data;
    cairo_surface_t *surface = eps ? cairo_ps_surface_create_for_stream(&appendTo, &data, width, height)
                                   : cairo_pdf_surface_create_for_stream(&appendTo, &data, width, height);
    // Cairo requires the EPS flag to be set before anything is drawn on the page, so it comes
    // before the context exists.
    if (eps)
        cairo_ps_surface_set_eps(surface, 1);
    cairo_t *cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    // Finishing makes cairo emit the rest of the file through appendTo, before data is returned.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return data;
}

} // namespace

// Creates the stream with its data, then copies each key of the parsed dictionary text onto the
// stream's own dictionary. For example, "<< /Subtype /Image /Width 1 >>" gives the stream /Subtype
// and /Width. A key the stream already has is replaced.
QPDFObjectHandle stream(QPDF &pdf, const std::string &dictionary, const std::string &data)
{
    QPDFObjectHandle s = QPDFObjectHandle::newStream(&pdf, data);
    QPDFObjectHandle entries = QPDFObjectHandle::parse(&pdf, dictionary);
    for (const std::string &key : entries.getKeys())
        s.getDict().replaceKey(key, entries.getKey(key));
    return s;
}

// Creates the category dictionary, such as /XObject or /Font, when it is absent or is not a
// dictionary, then sets the name inside it. A name already present is replaced.
void addResource(QPDFObjectHandle resources, const std::string &category, const std::string &name,
                 QPDFObjectHandle value)
{
    if (!resources.getKey(category).isDictionary())
        resources.replaceKey(category, QPDFObjectHandle::newDictionary());
    resources.getKey(category).replaceKey(name, value);
}

// Resources are built first so the builder creates its objects in the same QPDF. mediaBox is
// pasted into the page dictionary as PDF array text, and /Rotate is written only when it is
// nonzero. The page is made indirect before it is added. The file is written to memory and copied
// out of qpdf's buffer.
QByteArray onePage(const std::string &content, const ResourceBuilder &build, const std::string &mediaBox,
                   int rotate)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    if (build)
        build(pdf, resources);
    QPDFObjectHandle page = QPDFObjectHandle::parse(&pdf, "<< /Type /Page /MediaBox " + mediaBox + " >>");
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    if (rotate != 0)
        page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotate));
    // false adds the page last in the page tree of the empty document.
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// Objects are numbered from 1 in vector order. Each one's byte offset is recorded before it is
// appended, so its xref entry points at its "N 0 obj" line. The table opens with the free entry of
// object 0, so two objects give "0 3" and /Size 3. Each entry is exactly 20 bytes: a ten-digit
// offset, then " 00000 n ", then a newline.
QByteArray rawPdf(const std::vector<std::string> &objects)
{
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (size_t offset : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return QByteArray::fromStdString(out);
}

// Object 2 is the root Pages node, and level k points at object k + 3, so depth 2 gives the chain
// 2, 3, 4 with the page as object depth + 2. Every node says /Count 1. Depth 0 leaves the
// catalog's /Pages pointing straight at the page.
QByteArray deepPageTree(int depth)
{
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int level = 0; level < depth; ++level)
        objects.push_back("<< /Type /Pages /Kids [" + std::to_string(level + 3) + " 0 R] /Count 1 >>");
    objects.push_back("<< /Type /Page /MediaBox [0 0 10 10] >>");
    return rawPdf(objects);
}

// Object 2 lists object 3 `side` times, and object 3 lists the page, object 4, `side` times.
// Following every reference therefore reaches side × side leaves, though the file holds one page
// object. Object 5 is its 12-byte content stream.
QByteArray sharedPageTree(int side)
{
    std::string kids, pages;
    for (int i = 0; i < side; ++i) {
        kids += "3 0 R ";
        pages += "4 0 R ";
    }
    // The counts say one page: poppler refuses a count larger than the
    // file's objects before it walks anything.
    return rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [" + kids + "] /Count 1 >>",
                   "<< /Type /Pages /Kids [" + pages + "] /Count 1 >>",
                   "<< /Type /Page /MediaBox [0 0 10 10] /Contents 5 0 R >>",
                   "<< /Length 12 >>\nstream\n0 0 5 5 re f\nendstream"});
}

QByteArray cairoPdf(double width, double height, const std::function<void(cairo_t *)> &draw)
{
    return cairoDocument(width, height, false, draw);
}

// The EPS variant differs only in the flag passed to cairoDocument.
QByteArray cairoEps(double width, double height, const std::function<void(cairo_t *)> &draw)
{
    return cairoDocument(width, height, true, draw);
}

} // namespace scrivane::pdftest
