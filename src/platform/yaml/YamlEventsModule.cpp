/*
 * Bridges yaml-cpp's event parser to a plain C table of callbacks. Forwarder receives each parser
 * event and calls the matching function pointer with the caller's context and a 1-based line,
 * throwing Stop as soon as a handler answers 0. scrivane_yaml_read_first_document parses only the
 * first document from a copy of the given bytes. It turns a Stop, any exception and any other
 * throw into a status code, with a truncated message for errors, so that nothing unwinds past the
 * C boundary.
 */
#include "YamlEventsModule.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <sstream>
#include <string>

namespace {

// Thrown through the parser when a handler answers 0: yaml-cpp has no
// other way to stop reading.
struct Stop {};

size_t lineOf(const YAML::Mark &mark)
{
    return mark.line < 0 ? 0 : size_t(mark.line) + 1;
}

// Keeps a reference to the caller's table, so it is only used inside
// scrivane_yaml_read_first_document, while that table is alive; document start and end are ignored
// because only one document is read.
class Forwarder : public YAML::EventHandler {
public:
    Forwarder(const scrivane_yaml_events &events, void *context) : m_events(events), m_context(context) {}

    void OnDocumentStart(const YAML::Mark &) override {}
    void OnDocumentEnd() override {}

    void OnNull(const YAML::Mark &mark, YAML::anchor_t anchor) override
    {
        check(m_events.null_value(m_context, lineOf(mark), anchor));
    }
    void OnAlias(const YAML::Mark &mark, YAML::anchor_t anchor) override
    {
        check(m_events.alias(m_context, lineOf(mark), anchor));
    }
    void OnScalar(const YAML::Mark &mark, const std::string &tag, YAML::anchor_t anchor,
                  const std::string &value) override
    {
        // The tag and value go out as pointer and size into strings the parser hands this call, so
        // a handler must copy whatever it keeps.
        check(m_events.scalar(m_context, lineOf(mark), tag.c_str(), tag.size(), anchor, value.data(),
                              value.size()));
    }
    // The tag and emitter style of a collection are dropped; handlers only learn where it starts
    // and its anchor.
    void OnSequenceStart(const YAML::Mark &mark, const std::string &, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override
    {
        check(m_events.sequence_start(m_context, lineOf(mark), anchor));
    }
    void OnSequenceEnd() override { check(m_events.sequence_end(m_context)); }
    void OnMapStart(const YAML::Mark &mark, const std::string &, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override
    {
        check(m_events.mapping_start(m_context, lineOf(mark), anchor));
    }
    void OnMapEnd() override { check(m_events.mapping_end(m_context)); }

private:
    // The exception unwinds through the parser and is caught as Stop in
    // scrivane_yaml_read_first_document.
    static void check(int goOn)
    {
        if (!goOn)
            throw Stop();
    }

    const scrivane_yaml_events &m_events;
    void *m_context;
};

// Truncates to fit and always terminates: with errorSize 4, "abcdef" is stored as "abc" followed
// by '\0'.
void copyMessage(const char *message, char *error, size_t errorSize)
{
    if (!error || !errorSize)
        return;
    const size_t n = std::min(std::strlen(message), errorSize - 1);
    std::memcpy(error, message, n);
    error[n] = '\0';
}

} // namespace

// Nothing may unwind into the program that called.
int scrivane_yaml_read_first_document(const char *text, size_t size, const scrivane_yaml_events *events,
                                      void *context, char *error, size_t errorSize)
{
    // A null text is accepted only with size 0, where it reads as an empty text.
    if (!events || (!text && size)) {
        copyMessage("no YAML text", error, errorSize);
        return scrivane_yaml_malformed;
    }
    try {
        // Copies exactly `size` bytes, so the text needs no terminator and embedded zero bytes are
        // kept.
        std::istringstream stream(std::string(text ? text : "", size));
        YAML::Parser parser(stream);
        Forwarder forwarder(*events, context);
        // Only the first document is handled; its result is ignored, so a text with no document
        // still returns scrivane_yaml_read.
        parser.HandleNextDocument(forwarder);
        return scrivane_yaml_read;
    } catch (const Stop &) {
        return scrivane_yaml_stopped;
    } catch (const std::exception &exception) {
        // yaml-cpp's parse errors derive from std::exception, so their what() text becomes the
        // error message.
        copyMessage(exception.what(), error, errorSize);
        return scrivane_yaml_malformed;
    } catch (...) {
        copyMessage("the YAML reader failed", error, errorSize);
        return scrivane_yaml_malformed;
    }
}
