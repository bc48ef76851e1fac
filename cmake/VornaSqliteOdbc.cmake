# The SQLite ODBC driver (Debian's libsqliteodbc) the tests and benchmarks
# reach their SQLite files through. Found once for the whole tree; a target
# that needs it gets it as the compile definition VORNA_SQLITE_ODBC_DRIVER.
find_file(VORNA_SQLITE_ODBC_DRIVER libsqlite3odbc.so
  PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/odbc /usr/lib/odbc /usr/lib64/odbc
  NO_DEFAULT_PATH
  DOC "The SQLite ODBC driver the tests and benchmarks reach their databases through")
if(NOT VORNA_SQLITE_ODBC_DRIVER)
  message(WARNING "The SQLite ODBC driver (libsqlite3odbc.so, package libsqliteodbc) was not found: "
                  "every test and benchmark that goes through ODBC will fail to connect. "
                  "Install it (scripts/install-deps.sh) or set VORNA_SQLITE_ODBC_DRIVER to its path.")
endif()
