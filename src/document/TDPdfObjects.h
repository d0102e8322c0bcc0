#pragma once

#include "platform/Outcome.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

class QPDF;
class QPDFObjectHandle;

namespace scrivane {

// Checked reading of PDF objects for the page importer: every value comes
// from a stranger's file, so each accessor checks the object's kind (and
// a stream's decoded size) before it reads, and answers nothing otherwise.
class TDPdfObjects {
public:
    // A number (integer or real) that is finite.
    static std::optional<double> number(QPDFObjectHandle object);
    // An integer within the range of int.
    static std::optional<int> integer(QPDFObjectHandle object);
    // A name without its slash; empty when the object is no name.
    static std::string name(QPDFObjectHandle object);
    // The numbers of an array of at most `maximum` numbers; nothing when
    // it is no such array.
    static std::optional<std::vector<double>> numbers(QPDFObjectHandle array, size_t maximum);
    // A stream's data with its filters undone (`lossy`: JPEG too), when it
    // decodes to at most `limit` bytes; Unreadable when it is no stream or
    // a filter fails, Unsupported for a filter this importer does not
    // undo, Refused when the data is longer.
    static Outcome<std::string> streamData(QPDFObjectHandle stream, size_t limit, bool lossy);

    // Page trees nested deeper than this are refused: real ones are a few
    // levels deep, and a hostile one 100,000 levels deep overflows the
    // stack of any reader that walks it recursively (qpdf's getAllPages).
    static constexpr int MaximumPageTreeDepth = 256;
    // Page tree nodes looked at in search of the first page.
    static constexpr int MaximumPageTreeNodes = 100'000;
    // The document's first page, found by a walk down the page tree that
    // is bounded in depth and in nodes, and visits no page but the first
    // (asking qpdf for all pages costs as many copies of a page as the tree
    // has references to it).  Refused when the tree passes a bound,
    // Unreadable when it leads to no page.  May throw what qpdf throws.
    static Outcome<QPDFObjectHandle> firstPage(QPDF &pdf);
    // The first filter of a stream that qpdf does not undo (JBIG2, JPEG
    // 2000, CCITT fax and unknown ones); nothing when it has none.
    static std::optional<std::string> unreadableFilter(QPDFObjectHandle stream);
};

} // namespace scrivane
