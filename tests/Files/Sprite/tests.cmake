quill_add_test(test_sprite_table LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Table.cpp
  LIBS assetwriter)
quill_add_test(test_sprite_collision LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Collision.cpp)
# Image files made by PIL, loaded through the table (sprite_files_oracle.py).
quill_add_test(test_sprite_files LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Files.cpp)
# The precise tests against a numpy model of their mappings, and a booted
# world of turned rings (sprite_collision_model.py).
quill_add_test(test_sprite_model LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Model.cpp
  LIBS assetwriter)
if(TARGET test_sprite_model)
  target_include_directories(test_sprite_model PRIVATE ${PROJECT_SOURCE_DIR}/tests
                             ${PROJECT_SOURCE_DIR}/tests/Files/Code)
endif()
quill_add_test(test_sprite_draw LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Draw.cpp)
if(TARGET test_sprite_draw)
  target_include_directories(test_sprite_draw PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

# The sprite drawing operations on the real gl back end under a private Xvfb.
find_package(PNG REQUIRED)
quill_add_gl_test(test_sprite_draw_gl LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Draw_GL.cpp
  LIBS assetwriter PNG::PNG)

# URL sprites over the real curl back end of the Http layer (in place of its
# test back end) against python's http.server on 127.0.0.1. The program's
# start-up is booted; worker threads, so also under ThreadSanitizer, where the
# real back ends are not built and the curl back end is built here.
set(_url_layers ${QUILL_TEST_LAYERS})
list(REMOVE_ITEM _url_layers platform_http_test)
set(_url_http)
if(TARGET platform_http_real)
  set(_url_http platform_http_real)
elseif(QUILL_TSAN)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SPRITE_URL_CURL REQUIRED IMPORTED_TARGET libcurl)
  add_library(sprite_url_http_curl STATIC ${PROJECT_SOURCE_DIR}/src/Platform/Http/curl/Http.cpp)
  target_include_directories(sprite_url_http_curl PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(sprite_url_http_curl PRIVATE PkgConfig::SPRITE_URL_CURL Threads::Threads)
  set(_url_http sprite_url_http_curl)
endif()
if(_url_http)
  add_executable(test_sprite_url ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Url.cpp)
  target_include_directories(test_sprite_url PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_sprite_url PRIVATE GTest::gtest_main quill ${_url_http} ${_url_layers} assetwriter
                        Threads::Threads)
  gtest_discover_tests(test_sprite_url DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT} DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT}
    PROPERTIES LABELS sub5 ENVIRONMENT "QUILL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}" TIMEOUT 120
    TEST_PREFIX "test_sprite_url.")
endif()

# Sprite editing on a written block through the program's start-up on the
# recording device, against PIL and numpy (sprite_edit_oracle.py).
quill_add_test(test_sprite_edit LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Edit.cpp
  LIBS assetwriter PNG::PNG)
# The same on the real gl back end under a private Xvfb: copies drawn beside
# their sources, sprites from the screen and from surfaces.
quill_add_gl_test(test_sprite_edit_gl LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Edit_GL.cpp
  LIBS assetwriter PNG::PNG)

# Vector sprites: data from sprite_vector_oracle.py (struct from the layout
# table) parsed, drawn on the recording device against its model, and on
# the real gl back end against a numpy rasteriser; SPRT kind 1 and ".zzs"
# files through the program's start-up.
quill_add_test(test_sprite_vector LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Vector.cpp)
if(TARGET test_sprite_vector)
  target_include_directories(test_sprite_vector PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
quill_add_test(test_sprite_vector_boot LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Vector_Boot.cpp
  LIBS assetwriter)
if(TARGET test_sprite_vector_boot)
  target_include_directories(test_sprite_vector_boot PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
quill_add_gl_test(test_sprite_vector_gl LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Vector_GL.cpp
  LIBS PNG::PNG)
