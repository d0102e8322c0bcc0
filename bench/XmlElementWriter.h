#pragma once

// What the libxml2 peers of the SVG writers share: elements and attributes
// written through one xmlTextWriter, numbers in their shortest form and
// colours as the export writes them.  A peer derives from it, opens
// `m_out` its own way and frees it.

#ifdef SCRIVANE_HAVE_LIBXML2

#include "platform/Color.h"
#include "platform/Numbers.h"
#include "platform/SvgValues.h"

#include <libxml/xmlwriter.h>

#include <string>

namespace scrivane::bench {

class XmlElementWriter {
protected:
    void start(const char *name) { xmlTextWriterStartElement(m_out, BAD_CAST name); }
    void end() { xmlTextWriterEndElement(m_out); }
    void attribute(const char *name, const char *value)
    {
        xmlTextWriterWriteAttribute(m_out, BAD_CAST name, BAD_CAST value);
    }
    void number(const char *name, float value)
    {
        m_scratch.clear();
        Numbers::appendShortest(m_scratch, value);
        attribute(name, m_scratch.c_str());
    }
    void color(const char *name, const Color &value)
    {
        m_scratch.clear();
        SvgValues::appendSvgColor(m_scratch, value);
        attribute(name, m_scratch.c_str());
    }

    xmlTextWriterPtr m_out = nullptr;

private:
    std::string m_scratch;
};

} // namespace scrivane::bench

#endif
