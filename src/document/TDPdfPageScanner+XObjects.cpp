/*
 * Reads a page's or form's content streams and runs their operators, and handles the operators
 * that draw forms, image XObjects and inline images. scanContent decodes the streams under a
 * shared byte limit, lexes them into operands and operators, and passes each operator its operands
 * through dispatch. drawForm pushes a state and a group, then calls scanContent again on the form,
 * guarded against self-reference and excessive depth. An inline image passes through three
 * operators in turn. BI marks the start, ID builds the image dictionary from the operands seen so
 * far while scanContent reads the raw bytes, and EI joins both into a stream that drawImage
 * decodes. Decoded images become rectangles filled with PNG data.
 */
#include "document/TDPdfPageScanner.h"

#include "document/TDPdfImage.h"
#include "document/TDPdfObjects.h"
#include "document/TDPdfPicture.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"

#include <QBuffer>

#include <algorithm>
#include <set>
#include <string>

namespace scrivane {

bool TDPdfPageScanner::scanContent(QPDFObjectHandle content)
{
    // The content is read, up to the limit, before it is parsed: qpdf
    // would inflate it whole.
    std::vector<QPDFObjectHandle> streams;
    if (content.isArray()) {
        // At most 4096 entries of a content array are taken, and entries that are not streams are
        // skipped below.
        for (int i = 0; i < content.getArrayNItems() && i < 4096; ++i)
            streams.push_back(content.getArrayItem(i));
    } else {
        streams.push_back(content);
    }
    std::string data;
    for (QPDFObjectHandle &stream : streams) {
        if (!stream.isStream())
            continue;
        // Each stream is allowed only what remains of the byte limit. With a 256 MiB limit and 200
        // MiB already read, the next stream may decode to about 56 MiB. A stream that fails or
        // passes its allowance fails the whole page.
        auto part = TDPdfObjects::streamData(stream, m_limits.streamBytes - data.size(), false);
        if (!part) {
            fail(QStringLiteral("The page's content cannot be read: %1.").arg(part.message()));
            return false;
        }
        data += *part;
        // Streams of one page are separate tokens.
        data += '\n';
    }
    // A page with no content, or with only non-stream entries, succeeds with nothing drawn.
    if (data.empty())
        return true;
    TDPdfContentLexer lexer(data);
    Operand operand;
    std::string_view op;
    // The operands an operator runs on; their storage passes back and
    // forth with m_operands, so that no operator allocates it anew.
    Operands operands;
    while (!m_stopped) {
        const TDPdfContentLexer::Token token = lexer.next(operand, op);
        if (token == TDPdfContentLexer::Token::End)
            break;
        if (token == TDPdfContentLexer::Token::Operand) {
            // No operator takes more operands than a colour space has
            // components (or an inline image has keys and values): a
            // longer run is junk, and only its end can count.
            const size_t most = m_readingInlineImage ? 64 : size_t(TDPdfColorSpace::MaximumComponents) + 4;
            // Once the run reaches most, each new operand pushes out the oldest, so the operator
            // sees the last most operands.
            if (m_operands.size() >= most)
                m_operands.erase(m_operands.begin());
            m_operands.push_back(std::move(operand));
            continue;
        }
        // Every operator counts toward the limit, known or not. m_operatorCount is a member that
        // is not reset here, so operators inside forms count too.
        if (++m_operatorCount > m_limits.operators) {
            fail(QStringLiteral("The page holds more than %1 operators.").arg(m_limits.operators));
            break;
        }
        // The operands are taken before the operator runs: a form it draws
        // starts with none.
        operands.swap(m_operands);
        // After the swap, m_operands holds the previous operator's storage, emptied so that its
        // capacity is reused.
        m_operands.clear();
        dispatch(op, operands);
        // ID is dispatched first, which builds the image dictionary from its operands. The lexer
        // then reads the raw bytes after ID, and they wait in m_operands as the only operand for
        // the EI that follows. If the bytes cannot be read, EI finds no image operand.
        if (op == "ID") {
            operand = Operand();
            if (lexer.readInlineImage(operand.bytes)) {
                operand.kind = Operand::Kind::InlineImage;
                m_operands.clear();
                m_operands.push_back(std::move(operand));
            }
        }
    }
    if (!lexer.damage().isEmpty()) {
        // What was read up to the damage is kept.
        note(QStringLiteral("The rest of a content stream cannot be read: %1").arg(lexer.damage()));
        m_report.addRemark(
            QStringLiteral("Part of the page is damaged: what it draws after the damage was left out."));
    }
    // Operands left at the end of a content stream belong to no operator.
    m_operands.clear();
    return !m_stopped;
}

void TDPdfPageScanner::opXObject(Operands &o)
{
    // Looks the name up in the current resources. A missing or non-stream object is only noted.
    QPDFObjectHandle object = resource("/XObject", o[0].name());
    if (!object.isStream()) {
        note(QStringLiteral("An object that is not among the resources was skipped."));
        return;
    }
    const std::string subtype = TDPdfObjects::name(object.getDict().getKey("/Subtype"));
    if (subtype.empty())
        note(QStringLiteral("No subtype in xobject!"));
    else if (subtype == "Form")
        drawForm(object);
    else if (subtype == "Image")
        drawImage(object);
}

void TDPdfPageScanner::drawForm(QPDFObjectHandle form)
{
    const QPDFObjGen id = form.getObjGen();
    // A form already on the stack of forms being drawn would recurse without end. An object number
    // of 0 gives no identity to compare, so such forms are not checked.
    if (std::find(m_forms.begin(), m_forms.end(), id) != m_forms.end() && id.getObj() != 0) {
        note(QStringLiteral("A form that draws itself was drawn once."));
        return;
    }
    // m_forms.size() is the current nesting depth. A form at formDepth is left out and counted.
    if (int(m_forms.size()) >= m_limits.formDepth) {
        note(QStringLiteral("Forms nested more than %1 deep were skipped.").arg(m_limits.formDepth));
        leftOut(QStringLiteral("%1 drawing nested too deep in others was left out."),
                QStringLiteral("%1 drawings nested too deep in others were left out."));
        return;
    }
    if (!countGraphic())
        return;
    QPDFObjectHandle dictionary = form.getDict();
    pushState();
    State &s = state();
    // The alpha in force at Do is set once on the form's group at the end, so it is cleared here
    // and not applied again to each graphic inside.
    s.fillAlpha.reset();
    s.strokeAlpha.reset();
    // The form's own space.
    if (const auto m = TDPdfObjects::numbers(dictionary.getKey("/Matrix"), 6); m && m->size() == 6) {
        // /Matrix maps form space into the space current at Do. A non-finite product is ignored,
        // and the form is drawn in the current space.
        const Matrix matrix = Matrix{(*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]}.then(s.ctm);
        if (matrix.isFinite())
            s.ctm = matrix;
    }
    // Patterns named inside the form are laid out in the form's space.
    s.patternSpace = s.ctm;
    // A form without its own resources uses the ones in force at Do.
    if (QPDFObjectHandle resources = dictionary.getKey("/Resources"); resources.isDictionary())
        s.resources = resources;
    const auto group = std::make_shared<TDGroup>();
    importGraphic(group);
    // New graphics go into the form's group until the state pushed above is popped.
    state().layer = newNode(group, state().layer, false);

    // The floor becomes the current state count while the form is scanned. The outer floor is
    // saved so that it can be restored for enclosing forms.
    const size_t floor = m_stateFloor;
    m_stateFloor = m_states.size();
    m_forms.push_back(id);
    scanContent(form);
    m_forms.pop_back();
    // When the scan was stopped, states are left as they are and nothing more is drawn.
    if (m_stopped)
        return;
    // Saves the form left open end with it.
    while (m_states.size() > m_stateFloor)
        popState();
    m_stateFloor = floor;
    // Pops the state pushed at the start, which takes the layer back out of the form's group.
    popState();
    // The group takes the fill alpha of the state where Do was called.
    if (const auto alpha = state().fillAlpha)
        group->compositing().setAlphaValue(*alpha);
}

void TDPdfPageScanner::opBeginInlineImage(Operands &)
{
    // Clears any earlier dictionary and raises the operand cap in scanContent to 64 for the keys
    // and values.
    m_readingInlineImage = true;
    m_inlineImage = QPDFObjectHandle::newNull();
}

void TDPdfPageScanner::opInlineImageData(Operands &o)
{
    m_readingInlineImage = false;
    // The keys and values may be abbreviated: the names an image XObject
    // has, and the abbreviated colour spaces and filters.
    static const std::map<std::string, std::string, std::less<>> keys{
        {"/W", "/Width"},       {"/H", "/Height"},     {"/BPC", "/BitsPerComponent"},
        {"/CS", "/ColorSpace"}, {"/D", "/Decode"},     {"/DP", "/DecodeParms"},
        {"/F", "/Filter"},      {"/IM", "/ImageMask"}, {"/I", "/Interpolate"},
        {"/L", "/Length"}};
    static const std::map<std::string, std::string, std::less<>> names{
        {"/G", "/DeviceGray"},       {"/RGB", "/DeviceRGB"},      {"/CMYK", "/DeviceCMYK"},
        {"/I", "/Indexed"},          {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"},
        {"/LZW", "/LZWDecode"},      {"/Fl", "/FlateDecode"},     {"/RL", "/RunLengthDecode"},
        {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"}};
    // Arrays are expanded item by item, which covers filter lists and indexed colour spaces such
    // as [/I /RGB 255 ...]. Other values pass unchanged.
    const auto expand = [](QPDFObjectHandle value) {
        if (value.isName()) {
            const auto found = names.find(value.getName());
            return found == names.end() ? value : QPDFObjectHandle::newName(found->second);
        }
        if (value.isArray()) {
            std::vector<QPDFObjectHandle> items = value.getArrayAsVector();
            for (QPDFObjectHandle &item : items)
                if (item.isName())
                    if (const auto found = names.find(item.getName()); found != names.end())
                        item = QPDFObjectHandle::newName(found->second);
            return QPDFObjectHandle::newArray(items);
        }
        return value;
    };
    QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
    // Operands come in key and value pairs, and an odd last operand is dropped. For example, /W 4
    // /H 2 /CS /G gives /Width 4, /Height 2 and /ColorSpace /DeviceGray. A pair whose key is no
    // name is skipped.
    for (size_t i = 0; i + 1 < o.size(); i += 2) {
        if (!o[i].isName())
            continue;
        // The operand's bytes hold the name without its slash.
        const std::string name = "/" + o[i].bytes;
        const auto key = keys.find(name);
        dictionary.replaceKey(key == keys.end() ? name : key->second, expand(o[i + 1].object()));
    }
    m_inlineImage = dictionary;
}

void TDPdfPageScanner::opEndInlineImage(Operands &o)
{
    // The dictionary is taken and cleared at once, so a later EI cannot draw it a second time.
    QPDFObjectHandle dictionary = m_inlineImage;
    m_inlineImage = QPDFObjectHandle::newNull();
    // The last operand must be the data read after ID.
    if (o.empty() || o.back().kind != Operand::Kind::InlineImage || !dictionary.isDictionary()) {
        note(QStringLiteral("An inline image without its data was skipped."));
        return;
    }
    // Its data as a stream of its own, which the images' decoding reads.
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&m_pdf, o.back().bytes);
    for (const std::string &key : dictionary.getKeys())
        if (key != "/Length")
            image.getDict().replaceKey(key, dictionary.getKey(key));
    image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    drawImage(image);
}

void TDPdfPageScanner::drawImage(QPDFObjectHandle image)
{
    TDPdfImage::Options options;
    options.maximumPixels = m_limits.imagePixels;
    options.stencilColor = state().fillColor;
    options.resolveColorSpace = [this](QPDFObjectHandle space) { return colorSpaceNamed(space, true); };
    if (QPDFObjectHandle resources = state().resources; resources.isDictionary())
        options.colorSpaces = resources.getKey("/ColorSpace");
    QString why;
    std::optional<QImage> decoded = TDPdfImage::decode(image, options, &why);
    // Filters qpdf does not undo but poppler does. Only these lead to the TDPdfPicture fallback.
    static const std::set<std::string, std::less<>> popplerReads{"CCITTFaxDecode", "CCF", "JBIG2Decode",
                                                                 "JPXDecode"};
    // unreadableFilter gives only the first unread filter of the chain, so the fallback depends on
    // that filter alone.
    if (const auto filter = TDPdfObjects::unreadableFilter(image);
        !decoded && filter && popplerReads.count(*filter)) {
        // What qpdf does not decode, poppler does.
        QString reason;
        decoded = TDPdfPicture::imageOf(image, options.colorSpaces, options.stencilColor,
                                        m_limits.imagePixels, &reason);
        if (decoded)
            why.clear();
        else
            why += QStringLiteral("; poppler: ") + reason;
    }
    if (!decoded) {
        note(QStringLiteral("An image was left out: %1.").arg(why));
        // Images in an unread encoding and images that failed otherwise are counted separately in
        // the report.
        if (TDPdfObjects::unreadableFilter(image))
            leftOut(QStringLiteral("%1 image in an encoding Scrivane does not read was left out."),
                    QStringLiteral("%1 images in encodings Scrivane does not read were left out."));
        else
            leftOut(QStringLiteral("%1 image that cannot be read was left out."),
                    QStringLiteral("%1 images that cannot be read were left out."));
        return;
    }
    // A decoded image with a reason left over was read only in part.
    if (!why.isEmpty())
        note(QStringLiteral("An image was read without part of it: %1.").arg(why));
    // Counted only after decoding succeeds, so failed images do not use up the graphics limit.
    if (!countGraphic())
        return;
    // PDF places the image's top row at the top of the unit square, where
    // the page's y axis points up; the fill's rows run the other way.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // mirrored(false, true) flips the rows top to bottom. If PNG encoding fails, nothing is drawn.
    if (!decoded->mirrored(false, true).save(&buffer, "PNG")) {
        note(QStringLiteral("An image could not be kept."));
        return;
    }
    const auto rectangle = std::make_shared<TDRectangle>();
    rectangle->strokeStyle()->setStyle(TDStrokeStyle::None);
    rectangle->fillStyle()->setStyle(TDFillStyle::ImageFill);
    rectangle->fillStyle()->setImageData(png, QStringLiteral("png"));
    // The fill alpha is set on the image fill itself.
    if (const auto alpha = state().fillAlpha)
        rectangle->fillStyle()->setImageAlpha(*alpha);
    importGraphic(rectangle);
}

} // namespace scrivane
