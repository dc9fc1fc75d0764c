# The in-app purchase bridge's records, its reply queue and its platform
# store over the local store service (the built-ins are Files/Function's
# Function_IAP).
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/IAPProduct_Class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IAP_Replies.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IAP_Store.cpp
)
