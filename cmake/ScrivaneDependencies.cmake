# Every third-party library Scrivane builds against, found once here.
find_package(PkgConfig REQUIRED)

# scrivane_soname(<variable> <stem> <files...>)
# The name the run-time loader knows the library <stem> by ("libgif.so.7"),
# read from the one of <files> that is it: for the libraries Scrivane
# compiles against but loads only when first needed (see LoadedLibrary).
# The name is the library's own record, since its numbering is not always
# the file's ("libgif.so.7" for libgif.so.7.2.0).
function(scrivane_soname variable stem)
  if(NOT CMAKE_READELF)
    message(FATAL_ERROR "readelf (binutils) is needed to tell the run-time name of ${stem}")
  endif()
  foreach(library IN LISTS ARGN)
    get_filename_component(file "${library}" REALPATH)
    get_filename_component(name "${file}" NAME)
    if(NOT name MATCHES "^${stem}\\.so")
      continue()
    endif()
    execute_process(COMMAND "${CMAKE_READELF}" --dynamic "${file}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
    string(REGEX MATCH "soname: \\[([^]]+)\\]" soname "${dynamic}")
    if(NOT failed AND CMAKE_MATCH_1)
      set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "Cannot tell the run-time name of ${stem} from ${ARGN}")
endfunction()
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Test DBus Network)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo>=1.16 cairo-pdf cairo-ps cairo-svg cairo-png cairo-ft fontconfig)
# Thumbnails and the package's picture are written as PNG at faster
# settings than cairo's or Qt's writers offer: neither lets the caller
# choose the row filter, and both try every filter on every row.
pkg_check_modules(PNG16 REQUIRED IMPORTED_TARGET libpng16>=1.6)
find_package(OpenSSL 3.0 REQUIRED)
# Only its headers are compiled against: the library is loaded when a
# digest first needs it (see DataHash), by the name its run-time loader
# knows it by.
scrivane_soname(SCRIVANE_CRYPTO_SONAME libcrypto "${OPENSSL_CRYPTO_LIBRARY}")
find_package(qpdf 11 CONFIG REQUIRED)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2>=2.14)
# Loaded the first time a colour profile is used (see LcmsLibrary).
scrivane_soname(SCRIVANE_LCMS2_SONAME liblcms2 "${LCMS2_LINK_LIBRARIES}")
# PDF and EPS pictures in image fills are drawn by poppler.
pkg_check_modules(POPPLER REQUIRED IMPORTED_TARGET poppler-glib>=22)
# Loaded when the first such picture is drawn (see TDPdfPicture), by the
# name its run-time loader knows it by.
scrivane_soname(SCRIVANE_POPPLER_GLIB_SONAME libpoppler-glib "${POPPLER_LINK_LIBRARIES}")
# Loaded the first time a property list in XML is read or written (see
# PlistBridge): the packages Scrivane writes need none.
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0>=2.2)
scrivane_soname(SCRIVANE_PLIST_SONAME libplist-2.0 "${PLIST_LINK_LIBRARIES}")
# Linked into the YAML module only (ScrivaneYaml, beside the plug-ins),
# which is loaded the first time a YAML text is read.
find_package(yaml-cpp REQUIRED)
if(NOT TARGET yaml-cpp::yaml-cpp)
  add_library(yaml-cpp::yaml-cpp ALIAS yaml-cpp)
endif()
find_package(GIF 5 REQUIRED)
# Only GIF export uses it: loaded when the first GIF is written.
scrivane_soname(SCRIVANE_GIF_SONAME libgif "${GIF_LIBRARIES}")
find_package(pugixml 1.13 CONFIG REQUIRED)
find_package(Threads REQUIRED)
# Hyphenation patterns for text in shapes (libhyphen ships no pkg-config file).
find_path(HYPHEN_INCLUDE_DIR hyphen.h REQUIRED)
find_library(HYPHEN_LIBRARY hyphen REQUIRED)
# Loaded the first time a text is hyphenated.
scrivane_soname(SCRIVANE_HYPHEN_SONAME libhyphen "${HYPHEN_LIBRARY}")

if(SCRIVANE_TESTS)
  find_package(GTest 1.12 CONFIG REQUIRED)
endif()
if(SCRIVANE_BENCH)
  find_package(benchmark 1.7 CONFIG REQUIRED)
endif()
if(SCRIVANE_TESTS OR SCRIVANE_BENCH)
  # Test oracles and benchmark peers only: never linked into the application.
  pkg_check_modules(CLIPPER IMPORTED_TARGET polyclipping)
  pkg_check_modules(PIXMAN IMPORTED_TARGET pixman-1)
  find_package(GEOS CONFIG)
  find_package(Boost 1.74)
endif()
