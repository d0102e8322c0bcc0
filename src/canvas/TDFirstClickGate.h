#pragma once

#include <utility>

namespace scrivane {

// Whether the application was in front before the press now handled: the
// press that brings it back to the front only activates the window and
// does not reach the tool, while a press into another of its windows, or
// any press after a key, does.  The application keeps one and shares it
// with its canvases; it goes to the background by clearing it.
class TDFirstClickGate {
public:
    bool applicationWasActive() const { return m_wasActive; }
    void setApplicationWasActive(bool active) { m_wasActive = active; }
    // Whether the press now handled reaches the tool; whatever the answer,
    // the application is in front afterwards.
    bool admitPress() { return std::exchange(m_wasActive, true); }

private:
    bool m_wasActive = true;
};

} // namespace scrivane
