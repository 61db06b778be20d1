# Every third-party dependency as an imported target named dep::<name>,
# so library CMake files only list what they link.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
find_package(SQLite3 REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(GLEW REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
# The web view's library (and the browser engine it loads) only for the game.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS webview core base)
set(qv_wx_webview_libraries ${wxWidgets_LIBRARIES})
find_package(wxWidgets 3.2 REQUIRED COMPONENTS gl core base)
find_package(OpenCV 4 REQUIRED COMPONENTS core imgproc imgcodecs videoio objdetect photo)

pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(THEORADEC REQUIRED IMPORTED_TARGET theoradec)
pkg_check_modules(THEORAENC REQUIRED IMPORTED_TARGET theoraenc)
pkg_check_modules(TREMOR REQUIRED IMPORTED_TARGET vorbisidec)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)

add_library(dep::wx INTERFACE IMPORTED)
target_include_directories(dep::wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(dep::wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(dep::wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(dep::wx INTERFACE ${wxWidgets_LIBRARIES})
add_library(dep::wxwebview INTERFACE IMPORTED)
target_link_libraries(dep::wxwebview INTERFACE dep::wx ${qv_wx_webview_libraries})
# The browser engine under the toolkit's web view, for the web-view module only (it answers the
# engine's certificate refusals against the program's authority file).
pkg_check_modules(WEBKIT2GTK REQUIRED webkit2gtk-4.0)
add_library(dep::webkitgtk INTERFACE IMPORTED)
target_include_directories(dep::webkitgtk SYSTEM INTERFACE ${WEBKIT2GTK_INCLUDE_DIRS})
target_compile_options(dep::webkitgtk INTERFACE ${WEBKIT2GTK_CFLAGS_OTHER})
target_link_libraries(dep::webkitgtk INTERFACE ${WEBKIT2GTK_LINK_LIBRARIES})

# The picture library by what each part needs of it, since every module loads its own dependencies at
# start: the program the pixel operations and filters; the camera module (kren_capture) the video input
# and the face cascade; the tests the file codecs, to make their pictures. The program decodes and
# encodes pictures without the library's codecs.
add_library(dep::opencv INTERFACE IMPORTED)
target_include_directories(dep::opencv SYSTEM INTERFACE ${OpenCV_INCLUDE_DIRS})
target_link_libraries(dep::opencv INTERFACE opencv_core opencv_imgproc opencv_photo)
add_library(dep::opencv_capture INTERFACE IMPORTED)
target_link_libraries(dep::opencv_capture INTERFACE dep::opencv opencv_videoio opencv_objdetect)
add_library(dep::opencv_codecs INTERFACE IMPORTED)
target_link_libraries(dep::opencv_codecs INTERFACE dep::opencv opencv_imgcodecs)

add_library(dep::gl INTERFACE IMPORTED)
target_link_libraries(dep::gl INTERFACE GLEW::GLEW OpenGL::GL OpenGL::GLX)

add_library(dep::glm INTERFACE IMPORTED)
target_compile_definitions(dep::glm INTERFACE GLM_FORCE_CXX17)

find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
add_library(dep::stb INTERFACE IMPORTED)
target_include_directories(dep::stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})

add_library(dep::crypto ALIAS OpenSSL::Crypto)
add_library(dep::sqlite ALIAS SQLite::SQLite3)
add_library(dep::curl ALIAS CURL::libcurl)
add_library(dep::json ALIAS nlohmann_json::nlohmann_json)
add_library(dep::ogg ALIAS PkgConfig::OGG)
add_library(dep::theoradec ALIAS PkgConfig::THEORADEC)
add_library(dep::theoraenc ALIAS PkgConfig::THEORAENC)
add_library(dep::tremor ALIAS PkgConfig::TREMOR)
add_library(dep::vorbisenc ALIAS PkgConfig::VORBISENC)
add_library(dep::alsa ALIAS PkgConfig::ALSA)

if(QV_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(QV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
