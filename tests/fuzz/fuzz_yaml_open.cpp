// Feeds arbitrary bytes to the document reader as the "data.yaml" file of
// an older package.

#include "PackageOpenFuzzing.h"

#include "platform/PropertyList.h"

// Where YAML texts cannot be read (the YAML module not found), every input
// would be refused the same way: a run would fuzz nothing but that.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QString error;
    scrivane::fuzzing::check(scrivane::PropertyList::fromYaml("a: 1", &error).has_value(), "fuzz_yaml_open",
                             "YAML texts cannot be read here");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    scrivane::fuzzing::openAndReopen("fuzz_yaml_open", QStringLiteral("data.yaml"),
                                     scrivane::TDDocument::VerdaneType, data, size);
    return 0;
}
