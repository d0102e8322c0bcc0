/*
 * Loads lcms2 on first use through LoadedLibrary::functions, filling the LcmsLibrary table with
 * each needed entry point, and installs a log handler that counts and prints the library's errors.
 * The count is process-wide and only ever grows, so errorCount() answers a running total rather
 * than the errors of one call.
 */
#include "platform/LcmsLibrary.h"

#include "platform/LoadedLibrary.h"

#include <QtGlobal>

#include <atomic>

namespace scrivane {

namespace {

// lcms2's log handler is a plain function with no place for state of ours:
// the count lives here, for the one handler the process installs.
std::atomic<int> &errorsLogged()
{
    static std::atomic<int> errors{0};
    return errors;
}

void logError(cmsContext, cmsUInt32Number code, const char *text)
{
    // The counter is atomic, so errors logged by lcms2 calls on several threads are each counted.
    ++errorsLogged();
    // A null message prints as empty text, not through a null pointer.
    qWarning("lcms2 error %u: %s", unsigned(code), text ? text : "");
}

} // namespace

const LcmsLibrary *LcmsLibrary::shared()
{
    return LoadedLibrary::functions<LcmsLibrary>(
        SCRIVANE_LCMS2_LIBRARY, "Colour profiles cannot be used", [](LoadedLibrary &library, LcmsLibrary &f) {
            // Needed only to install the handler below, so it stays local instead of in the table.
            decltype(&cmsSetLogErrorHandler) setLogErrorHandler = nullptr;
            // The && chain stops at the first name not found and answers false, so the log handler
            // is installed only when every function resolved.
            if (!(library.resolve(f.buildGamma, "cmsBuildGamma") &&
                  library.resolve(f.closeProfile, "cmsCloseProfile") &&
                  library.resolve(f.createProofingTransform, "cmsCreateProofingTransform") &&
                  library.resolve(f.createRGBProfile, "cmsCreateRGBProfile") &&
                  library.resolve(f.createTransform, "cmsCreateTransform") &&
                  library.resolve(f.createSRGBProfile, "cmsCreate_sRGBProfile") &&
                  library.resolve(f.deleteTransform, "cmsDeleteTransform") &&
                  library.resolve(f.doTransform, "cmsDoTransform") &&
                  library.resolve(f.freeToneCurve, "cmsFreeToneCurve") &&
                  library.resolve(f.getColorSpace, "cmsGetColorSpace") &&
                  library.resolve(f.getDeviceClass, "cmsGetDeviceClass") &&
                  library.resolve(f.getProfileInfo, "cmsGetProfileInfo") &&
                  library.resolve(f.mluAlloc, "cmsMLUalloc") && library.resolve(f.mluFree, "cmsMLUfree") &&
                  library.resolve(f.mluSetASCII, "cmsMLUsetASCII") &&
                  library.resolve(f.openProfileFromMem, "cmsOpenProfileFromMem") &&
                  library.resolve(f.saveProfileToMem, "cmsSaveProfileToMem") &&
                  library.resolve(f.setProfileVersion, "cmsSetProfileVersion") &&
                  library.resolve(f.writeTag, "cmsWriteTag") &&
                  library.resolve(setLogErrorHandler, "cmsSetLogErrorHandler")))
                return false;
            // A corrupt profile is reported, not printed by the library.
            setLogErrorHandler(logError);
            return true;
        });
}

int LcmsLibrary::errorCount()
{
    // Two reads taken before and after a call differ when lcms2 logged an error in between.
    return errorsLogged().load();
}

} // namespace scrivane
