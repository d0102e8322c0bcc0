# Every third-party library Scrivane builds against, found once here.
find_package(PkgConfig REQUIRED)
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
get_filename_component(crypto_library_file "${OPENSSL_CRYPTO_LIBRARY}" REALPATH)
get_filename_component(crypto_library_file "${crypto_library_file}" NAME)
string(REGEX MATCH "^libcrypto\\.so\\.[0-9]+" SCRIVANE_CRYPTO_SONAME "${crypto_library_file}")
if(NOT SCRIVANE_CRYPTO_SONAME)
  message(FATAL_ERROR "Cannot tell the run-time name of libcrypto from ${OPENSSL_CRYPTO_LIBRARY}")
endif()
find_package(qpdf 11 CONFIG REQUIRED)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2>=2.14)
# PDF and EPS pictures in image fills are drawn by poppler.
pkg_check_modules(POPPLER REQUIRED IMPORTED_TARGET poppler-glib>=22)
# Loaded when the first such picture is drawn (see TDPdfPicture), by the
# name its run-time loader knows it by.
foreach(poppler_library IN LISTS POPPLER_LINK_LIBRARIES)
  if(poppler_library MATCHES "libpoppler-glib\\.so")
    get_filename_component(poppler_library_file "${poppler_library}" REALPATH)
    get_filename_component(poppler_library_file "${poppler_library_file}" NAME)
    string(REGEX MATCH "^libpoppler-glib\\.so\\.[0-9]+" SCRIVANE_POPPLER_GLIB_SONAME "${poppler_library_file}")
  endif()
endforeach()
if(NOT SCRIVANE_POPPLER_GLIB_SONAME)
  message(FATAL_ERROR "Cannot tell the run-time name of libpoppler-glib from ${POPPLER_LINK_LIBRARIES}")
endif()
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0>=2.2)
find_package(yaml-cpp REQUIRED)
if(NOT TARGET yaml-cpp::yaml-cpp)
  add_library(yaml-cpp::yaml-cpp ALIAS yaml-cpp)
endif()
find_package(GIF 5 REQUIRED)
find_package(pugixml 1.13 CONFIG REQUIRED)
find_package(Threads REQUIRED)
# Hyphenation patterns for text in shapes (libhyphen ships no pkg-config file).
find_path(HYPHEN_INCLUDE_DIR hyphen.h REQUIRED)
find_library(HYPHEN_LIBRARY hyphen REQUIRED)
if(NOT TARGET Hyphen::Hyphen)
  add_library(Hyphen::Hyphen UNKNOWN IMPORTED)
  set_target_properties(Hyphen::Hyphen PROPERTIES IMPORTED_LOCATION "${HYPHEN_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${HYPHEN_INCLUDE_DIR}")
endif()

if(SCRIVANE_TESTS)
  find_package(GTest 1.12 CONFIG REQUIRED)
  include(GoogleTest)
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
