#pragma once

#include <lcms2.h>

namespace scrivane {

// Little CMS, loaded the first time a colour profile is used: most
// drawings use none, and a process that only draws one (the thumbnailer)
// would spend more on loading the library than on the drawing.  Errors it
// reports are counted and logged from the moment it is loaded.
struct LcmsLibrary {
    decltype(&cmsBuildGamma) buildGamma = nullptr;
    decltype(&cmsCloseProfile) closeProfile = nullptr;
    decltype(&cmsCreateProofingTransform) createProofingTransform = nullptr;
    decltype(&cmsCreateRGBProfile) createRGBProfile = nullptr;
    decltype(&cmsCreateTransform) createTransform = nullptr;
    decltype(&cmsCreate_sRGBProfile) createSRGBProfile = nullptr;
    decltype(&cmsDeleteTransform) deleteTransform = nullptr;
    decltype(&cmsDoTransform) doTransform = nullptr;
    decltype(&cmsFreeToneCurve) freeToneCurve = nullptr;
    decltype(&cmsGetColorSpace) getColorSpace = nullptr;
    decltype(&cmsGetDeviceClass) getDeviceClass = nullptr;
    decltype(&cmsGetProfileInfo) getProfileInfo = nullptr;
    decltype(&cmsMLUalloc) mluAlloc = nullptr;
    decltype(&cmsMLUfree) mluFree = nullptr;
    decltype(&cmsMLUsetASCII) mluSetASCII = nullptr;
    decltype(&cmsOpenProfileFromMem) openProfileFromMem = nullptr;
    decltype(&cmsSaveProfileToMem) saveProfileToMem = nullptr;
    decltype(&cmsSetProfileVersion) setProfileVersion = nullptr;
    decltype(&cmsWriteTag) writeTag = nullptr;

    // The library's functions; null, once warned about, where it cannot be
    // had (profiles then cannot be read or made).  Whoever holds an object
    // the library made may take it as loaded.
    static const LcmsLibrary *shared();
    // The errors the library reported so far.
    static int errorCount();
};

} // namespace scrivane
