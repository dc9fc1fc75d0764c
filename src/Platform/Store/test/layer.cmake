# The service itself, linked in.
list(APPEND LAYER_SOURCES ${base}/test/Store.cpp ${base}/local/StoreService.cpp ${base}/local/StoreDatabase.cpp
  ${base}/local/StoreLeaderboards.cpp ${base}/local/StoreFriends.cpp ${base}/local/StoreCloud.cpp
  ${base}/local/StoreWorkshop.cpp ${base}/local/StorePurchases.cpp)
