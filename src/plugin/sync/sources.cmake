# Data synchronisation: change files for the server and the mobile shop.
list(APPEND VEK_PLUGIN_SOURCES
  sync/ordered_json.cpp
  sync/change_files.cpp
  sync/mob_files.cpp
  sync/outbox.cpp
  sync/notices.cpp
)

list(APPEND VEK_PLUGIN_TESTS sync_change_files_test)
set(sync_change_files_test_SOURCES sync/change_files_test.cpp sync/mob_files_test.cpp
    sync/outbox_test.cpp
    sync/sync_test_support.cpp)
