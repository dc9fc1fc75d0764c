# The store layer's pump with one statistic changed per step, beside the same
# upsert straight through sqlite3.
find_package(SQLite3 REQUIRED)
quill_add_bench(bench_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_store.cpp LIBS quill assetwriter SQLite::SQLite3)
