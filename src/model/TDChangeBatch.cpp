#include "TDChangeBatch.h"

#include "model/TDGraphic.h"

namespace scrivane {

namespace {

// The outermost batch open on this thread; inner ones only count.
thread_local TDChangeBatch *outermost = nullptr;

} // namespace

TDChangeBatch::TDChangeBatch()
{
    if (!outermost)
        outermost = this;
}

TDChangeBatch::~TDChangeBatch()
{
    if (outermost != this)
        return;
    // Graphics whose changes end here may open new ones (a stroke that
    // follows its graphic): those are no longer held.
    outermost = nullptr;
    const std::vector<std::shared_ptr<TDGraphic>> held = std::move(m_held);
    for (const std::shared_ptr<TDGraphic> &graphic : held)
        graphic->didChange();
}

bool TDChangeBatch::active()
{
    return outermost != nullptr;
}

void TDChangeBatch::hold(std::shared_ptr<TDGraphic> graphic)
{
    if (outermost && graphic)
        outermost->m_held.push_back(std::move(graphic));
}

} // namespace scrivane
