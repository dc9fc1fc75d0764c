# The HTTP client on the curl back end against http_server.py on 127.0.0.1,
# beside libcurl driven directly over the same URLs in the same run.
if(QUILL_REAL_PLATFORM)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BENCH_HTTP_CURL REQUIRED IMPORTED_TARGET libcurl)
  set(layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM layers platform_http_test)
  add_executable(bench_http ${CMAKE_CURRENT_LIST_DIR}/bench_http.cpp)
  target_include_directories(bench_http PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(bench_http PRIVATE QUILL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(bench_http PRIVATE quill assetwriter platform_http_real ${layers} PkgConfig::BENCH_HTTP_CURL
                        benchmark::benchmark Threads::Threads)
  add_dependencies(bench bench_http)
  set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS bench_http)
endif()
