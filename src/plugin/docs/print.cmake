# Printing engine: templates, print data, rendering with Qt's print support, barcodes through
# libzint. Shipped templates live in schema/templates (installed by docs/template_install.h).
find_package(Qt6 REQUIRED COMPONENTS PrintSupport)
find_library(ZINT_LIBRARY zint REQUIRED)
find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)

list(APPEND VEK_PLUGIN_SOURCES
  docs/print_template.cpp
  docs/print_render.cpp
  docs/vek_print.cpp
  docs/glasses_print.cpp
)
if(NOT TARGET Vek::zint)
  add_library(Vek::zint UNKNOWN IMPORTED)
  set_target_properties(Vek::zint PROPERTIES IMPORTED_LOCATION ${ZINT_LIBRARY}
                        INTERFACE_INCLUDE_DIRECTORIES ${ZINT_INCLUDE_DIR})
endif()
list(APPEND VEK_PLUGIN_LIBS Qt6::PrintSupport Vek::zint)

list(APPEND VEK_PLUGIN_TESTS docs_print_test)
set(docs_print_test_SOURCES docs/print_template_test.cpp docs/vek_print_test.cpp)
set(docs_print_test_LIBS Qt6::PrintSupport)
