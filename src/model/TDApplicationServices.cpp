/*
 * Supplies one shared empty set of services, which the base document returns and servicesOf
 * returns for a null document.
 */
#include "model/TDApplicationServices.h"

#include "model/TDDocumentInterface.h"

namespace scrivane {

const TDApplicationServices &TDApplicationServices::none()
{
    // A constant: nothing is ever installed in it.
    static const TDApplicationServices empty;
    return empty;
}

const TDApplicationServices &TDDocumentInterface::services() const
{
    return TDApplicationServices::none();
}

const TDApplicationServices &servicesOf(const TDDocumentInterface *document)
{
    return document ? document->services() : TDApplicationServices::none();
}

} // namespace scrivane
