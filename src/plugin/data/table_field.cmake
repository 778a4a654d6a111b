# Data store: single-column updates of a table by a key column.
list(APPEND VEK_PLUGIN_SOURCES data/table_field.cpp)
