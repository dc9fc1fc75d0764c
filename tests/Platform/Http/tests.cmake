# The Http layer's curl back end for the programs that test against a server
# of their own on 127.0.0.1: the real layer where the real back ends are built,
# else (the sanitizer builds) the same source built here, so the threaded
# transfers also run under ThreadSanitizer.
set(QUILL_HTTP_CURL)
if(TARGET platform_http_real)
  set(QUILL_HTTP_CURL platform_http_real)
else()
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(QUILL_TEST_CURL QUIET IMPORTED_TARGET libcurl)
  endif()
  if(QUILL_TEST_CURL_FOUND)
    add_library(http_curl_for_tests STATIC ${PROJECT_SOURCE_DIR}/src/Platform/Http/curl/Http.cpp)
    target_include_directories(http_curl_for_tests PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(http_curl_for_tests PRIVATE PkgConfig::QUILL_TEST_CURL Threads::Threads)
    set(QUILL_HTTP_CURL http_curl_for_tests)
  endif()
endif()

# quill_add_curl_test(NAME LABEL <label> SOURCES <files...> [LIBS <libs...>] [TSAN])
# As quill_add_test, with the curl back end in place of the Http layer's test
# back end. Proxies from the environment are kept away from 127.0.0.1.
function(quill_add_curl_test name)
  cmake_parse_arguments(T "TSAN" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT QUILL_HTTP_CURL OR (QUILL_TSAN AND NOT T_TSAN))
    return()
  endif()
  set(layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM layers platform_http_test)
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock quill ${QUILL_HTTP_CURL} ${layers}
                        Threads::Threads)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT} DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT}
    PROPERTIES LABELS ${T_LABEL} TIMEOUT 120
      ENVIRONMENT "QUILL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};NO_PROXY=127.0.0.1,localhost;no_proxy=127.0.0.1,localhost"
      ENVIRONMENT_MODIFICATION "ALSOFT_DRIVERS=set:null"
    TEST_PREFIX "${name}.")
endfunction()

# The curl back end on its own: URL cracking, what goes on the wire, the
# response as the receiver is handed it, cancelling.
quill_add_curl_test(test_http_curl LABEL platform TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Http_Curl.cpp)
