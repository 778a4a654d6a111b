// Creation of a new shop: the shop database VekDB.db (schema/VekDB.sql, then
// schema/seed.sql) and the print database PrintDB.db (schema/PrintDB.sql) in a home folder.
#pragma once

#include <string>

// The folder of the schema scripts: the environment variable VEK_SCHEMA_DIR when set,
// else the folder the plug-in was built with.
std::string ShopSchemaDir();

// Creates whichever of the two databases is missing (an empty file counts as missing) in
// homeDir, which is created when absent. Existing databases are never touched. Each file
// is built under a temporary name and renamed when complete, so a failure leaves no half
// shop behind. False with msg on failure.
bool CreateShopDatabases(const std::string& homeDir, std::string& msg);
