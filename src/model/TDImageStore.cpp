#include "model/TDImageStore.h"

namespace scrivane {

namespace {
// Images are kept once per process, whichever document, pasteboard or
// brush uses them: the store is the process's, installed by the document
// layer, and image fills reach it here.  Main thread only, like the store.
struct SharedStore {
    TDImageStore *store = nullptr;
    int savingImageData = 0;
};

SharedStore &sharedStore()
{
    static SharedStore shared;
    return shared;
}
} // namespace

TDImageStore *TDImageStore::shared()
{
    return sharedStore().store;
}

void TDImageStore::setShared(TDImageStore *store)
{
    sharedStore().store = store;
}

bool TDImageStore::saveImageData()
{
    return sharedStore().savingImageData > 0;
}

TDImageStore::SaveImageDataScope::SaveImageDataScope()
{
    ++sharedStore().savingImageData;
}

TDImageStore::SaveImageDataScope::~SaveImageDataScope()
{
    --sharedStore().savingImageData;
}

} // namespace scrivane
